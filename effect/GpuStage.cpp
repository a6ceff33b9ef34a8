#include "GpuStage.h"

#include <glbinding/gl/gl.h>

#include <memory>

#include "GL_base.h"
#include "InputUpload.h"
#include "ModuleFolder.h"
#include "Passes.h"
#include "SuiteHandler.h"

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

}  // namespace

void RunGpuStage(FX_InData* in_data, FX_OutData* out_data, FX_EffectWorld* input,
                 FX_EffectWorld* output, std::int32_t gpuLoad, HostSuiteHandler& suites) {
  // Declared in the reverse of the order they are undone: the render data's
  // pointer goes first, then the guard restores the host's context, then the
  // suite is released.
  ScopedHostSuite<FX_WorldSuite2> worldSuite(in_data, out_data, kFXWorldSuite,
                                             kFXWorldSuiteVersion2);
  FX_PixelFormat pixelFormat = FX_PixelFormat_INVALID;
  const double sliderValue = 0.0;
  FXGL::CurrentContextGuard guard;
  std::shared_ptr<FXGL::FXGL_EffectRenderData> renderData = FXGL::AcquireThreadRenderData();

  if (!renderData->contextReady) {
    FXGL::FXGL_OpenContext(renderData.get(), FXGL::gCommonData.get());
    renderData->contextReady = true;
  }
  renderData->ActivateContext();

  const std::int32_t width = input->width;
  const std::int32_t height = input->height;
  FXGL::FXGL_PrepareTargets(*renderData, static_cast<std::uint16_t>(width),
                            static_cast<std::uint16_t>(height), gModuleFolder);
  if (gpuLoad <= 0) {
    return;
  }

  if (const FX_Err err = worldSuite->FX_GetPixelFormat(input, &pixelFormat); err != FX_Err_NONE) {
    throw err;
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
