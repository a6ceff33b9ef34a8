#include "effect/GpuStage.h"

#include <glbinding/gl/gl.h>

#include <memory>

#include "effect/EffectLifetime.h"
#include "gl/BindingStates.h"
#include "gl/GL_base.h"
#include "gl/GL_context.h"
#include "gl/GL_registry.h"
#include "gl/GL_targets.h"
#include "gl/InputUpload.h"
#include "gl/Passes.h"
#include "sdk/HostErrorCode.h"
#include "sdk/SuiteHandler.h"

using namespace gl;

namespace {

// The frame's uploaded input texture. Going out of scope unbinds the
// framebuffer and the texture and deletes it, after the last round and
// also when a failure ends the rounds early, so a failing frame leaves
// nothing behind on the thread's context.
class InputTextureScope {
 public:
  explicit InputTextureScope(GLuint texture) : texture_(texture) {}
  ~InputTextureScope() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &texture_);
  }
  InputTextureScope(const InputTextureScope&) = delete;
  InputTextureScope& operator=(const InputTextureScope&) = delete;

  GLuint get() const { return texture_; }

 private:
  GLuint texture_;
};

constexpr const char* kNoCommonContextMessage =
    "No OpenGL context to share: global set-up has not opened one, or global set-down has "
    "closed it.";

// Opens the calling thread's context, sharing with the common one, which
// the opening holds alive whatever set-down or set-up do meanwhile. Without
// a common record the frame fails with a message for the user.
void OpenThreadContext(FX_InData* in_data, FX_OutData* out_data,
                       FXGL::FXGL_EffectRenderData& renderData) {
  const std::shared_ptr<FXGL::FXGL_EffectCommonData> common = FXGL::FXGL_CommonData();
  if (!common) {
    ThrowHostErrorWithMessage(FX_Err_OUT_OF_MEMORY, in_data, out_data, "%s",
                              kNoCommonContextMessage);
  }
  FXGL::FXGL_OpenContext(&renderData, common.get());
  renderData.contextReady = true;
}

// A frame wider or taller than the implementation's largest texture cannot
// be uploaded or drawn into: the frame fails with 4 and a message naming
// the limit, before any texture is made.
void RefuseFrameBeyondTextureLimit(FX_InData* in_data, FX_OutData* out_data, std::int32_t width,
                                   std::int32_t height) {
  GLint largest = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
  if (width <= largest && height <= largest) {
    return;
  }
  ThrowHostErrorWithMessage(
      FX_Err_OUT_OF_MEMORY, in_data, out_data,
      "The %d x %d frame is larger than this OpenGL implementation's largest texture, %d pixels "
      "a side (GL_MAX_TEXTURE_SIZE): GPU Load needs a smaller frame.",
      static_cast<int>(width), static_cast<int>(height), static_cast<int>(largest));
}

}  // namespace

void RunGpuStage(FX_InData* in_data, FX_OutData* out_data, FX_EffectWorld* input,
                 FX_EffectWorld* output, std::int32_t gpuLoad, HostSuiteHandler& suites) {
  // Declared in the reverse of the order they are undone: the input texture
  // and the hold on OpenGL go first, then the host's context is made
  // current again, then the render data's pointer goes, then the first
  // guard restores what a teardown here changed, then the suite is
  // released.
  ScopedHostSuite<FX_WorldSuite2> worldSuite(in_data, out_data, kFXWorldSuite,
                                             kFXWorldSuiteVersion2);
  FX_PixelFormat pixelFormat = FX_PixelFormat_INVALID;
  const double sliderValue = 0.0;
  FXGL::CurrentContextGuard guard;
  std::shared_ptr<FXGL::FXGL_EffectRenderData> renderData = FXGL::AcquireThreadRenderData();
  // Gives the thread its previous context back before the render data is
  // let go: the registry may then hold its last reference, and a set-down
  // on another thread destroys it there at once, which needs its context
  // current on no other thread. Should this thread be the last holder,
  // the first guard restores once more after the record's teardown.
  FXGL::CurrentContextGuard releaseBeforeLettingGo;

  if (!renderData->contextReady) {
    OpenThreadContext(in_data, out_data, *renderData);
  }
  // Drawing on whatever else the thread has current would draw into the
  // host's context.
  if (!renderData->ActivateContext()) {
    FXGL::FXGL_RaiseFault(FXGL::FaultPlatformCall);
  }
  // From here to the end of the stage this thread calls OpenGL.
  const FXGL::BindingUseScope insideOpenGl;

  const std::int32_t width = input->width;
  const std::int32_t height = input->height;
  if (gpuLoad > 0) {
    RefuseFrameBeyondTextureLimit(in_data, out_data, width, height);
  }
  FXGL::FXGL_PrepareTargets(*renderData, static_cast<std::uint16_t>(width),
                            static_cast<std::uint16_t>(height), ModuleFolder());
  if (gpuLoad <= 0) {
    return;
  }

  if (const FX_Err err = worldSuite->FX_GetPixelFormat(input, &pixelFormat); err != FX_Err_NONE) {
    ThrowHostError(err);
  }
  std::uint64_t bytesPerPixel = 0;
  GLenum glType = GL_NONE;
  float multiplier = 1.0f;
  const InputTextureScope inputTexture(UploadInputTexture(
      suites, pixelFormat, input, output, in_data, out_data, bytesPerPixel, glType, multiplier));

  for (std::int32_t round = 0; round < gpuLoad; ++round) {
    FXGL::FXGL_AttachColorTexture(*renderData, renderData->targetTextureId);
    ReportFramebufferStatus(in_data, out_data);
    glViewport(0, 0, width, height);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    DrawInputPass(renderData, width, height, inputTexture.get(), sliderValue, multiplier);

    FXGL::FXGL_AttachColorTexture(*renderData, inputTexture.get());
    ReportFramebufferStatus(in_data, out_data);
    glClear(GL_COLOR_BUFFER_BIT);
    DrawBlurPass(renderData, width, height, renderData->targetTextureId, multiplier);
  }
}
