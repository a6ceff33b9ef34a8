// Faults, the records' teardown in order, ActivateContext and the
// current-context guard, on real contexts.
#include "gl/GL_base.h"

#include <glbinding/Binding.h>
#include <glbinding/gl/gl.h>
#include <gtest/gtest.h>

#include <climits>
#include <memory>

#include "gl/GL_context.h"
#include "gl/PendingWindows.h"
#include "platform/PlatformTestHooks.h"
#include "tests/support/gl_calls/GlCallRecorder.h"

using namespace FXGL;

namespace {

struct TextCase {
  std::int32_t code;
  const char* text;
};

class FaultTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(FaultTextTest, GivesTheCodesText) {
  EXPECT_EQ(FXGL_FaultText(static_cast<FXGL_FaultCode>(GetParam().code)), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, FaultTextTest,
    ::testing::Values(TextCase{0, "OK"}, TextCase{1, "OS specific calls failed!"},
                      TextCase{2, "OS specific unloading error!"},
                      TextCase{3, "OpenGL resources failed to load!"},
                      TextCase{4, "OpenGL resources failed to un-load!"},
                      TextCase{5, "Appropriate OpenGL extensions not found!"},
                      TextCase{6, "Shader Error!"}, TextCase{7, "Unknown FXGL error!"},
                      TextCase{8, "Unknown Error Code!"}, TextCase{-1, "Unknown Error Code!"},
                      TextCase{INT_MIN, "Unknown Error Code!"}));

TEST(RaiseFault, NoneThrowsNothingAndEveryOtherCodeThrowsItself) {
  EXPECT_NO_THROW(FXGL_RaiseFault(FaultNone));
  for (std::int32_t code : {1, 2, 3, 4, 5, 6, 7, 8, -1}) {
    try {
      FXGL_RaiseFault(static_cast<FXGL_FaultCode>(code));
      ADD_FAILURE() << "nothing thrown for " << code;
    } catch (const FXGL_Fault& fault) {
      EXPECT_EQ(fault.faultCode, code);
    }
  }
}

TEST(Records, StartEmpty) {
  FXGL_EffectRenderData record;
  EXPECT_FALSE(record.contextReady);
  EXPECT_TRUE(record.contextExtensions.empty());
  EXPECT_EQ(record.hiddenWindow, nullptr);
  EXPECT_EQ(record.deviceContext, nullptr);
  EXPECT_EQ(record.renderContext, nullptr);
  EXPECT_EQ(record.windowClassName, "");
  for (gl::GLuint name :
       {record.framebufferId, record.renderbufferId, record.inputProgramId, record.blurProgramId,
        record.targetTextureId, record.vertexArrayId, record.quadBufferId}) {
    EXPECT_EQ(name, 0u);
  }
  EXPECT_EQ(record.targetWidth, 0);
  EXPECT_EQ(record.targetHeight, 0);
}

// Opens records on real contexts and records GL calls beside the platform's
// own call log.
class RecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform_hooks::Reset();
    common_ = Open(std::make_unique<FXGL_EffectCommonData>(), nullptr);
  }
  void TearDown() override {
    recorder_.reset();
    common_.reset();
    platform_hooks::Reset();
    wglMakeCurrent(nullptr, nullptr);
    EXPECT_EQ(platform_hooks::CountLiveObjects(), before_);
  }
  template <typename Record>
  std::unique_ptr<Record> Open(std::unique_ptr<Record> record, FXGL_EffectCommonData* share) {
    ::testing::internal::CaptureStdout();
    FXGL_OpenContext(record.get(), share);
    ::testing::internal::GetCapturedStdout();
    return record;
  }
  // A render data sharing with the common record, with one of each GL object
  // it holds; its context is left current.
  std::unique_ptr<FXGL_EffectRenderData> OpenWithEveryObject() {
    auto render = Open(std::make_unique<FXGL_EffectRenderData>(), common_.get());
    using namespace gl;
    glGenTextures(1, &render->targetTextureId);
    render->inputProgramId = glCreateProgram();
    render->blurProgramId = glCreateProgram();
    glGenFramebuffers(1, &render->framebufferId);
    glGenRenderbuffers(1, &render->renderbufferId);
    glGenVertexArrays(1, &render->vertexArrayId);
    glGenBuffers(1, &render->quadBufferId);
    return render;
  }
  // From now on: GL calls, and for each how many platform calls preceded it.
  void StartRecording() {
    platform_hooks::Reset();
    platform_hooks::RecordCalls(true);
    platformCallsBefore_.clear();
    recorder_ = std::make_unique<GlCallRecorder>();
    recorder_->setHook([this](const GlCall&) {
      platformCallsBefore_.push_back(platform_hooks::RecordedCalls().size());
    });
  }
  // The GL calls recorded, as "name", or "name(program)" for the program
  // deletions.
  std::vector<std::string> GlCalls() const {
    std::vector<std::string> calls;
    for (const GlCall& call : recorder_->calls()) {
      calls.push_back(call.name == "glDeleteProgram" ? call.name + "(" + call.arguments.at(0) + ")"
                                                     : call.name);
    }
    return calls;
  }

  platform_hooks::LiveObjects before_ = platform_hooks::CountLiveObjects();
  std::unique_ptr<FXGL_EffectCommonData> common_;
  std::unique_ptr<GlCallRecorder> recorder_;
  std::vector<std::size_t> platformCallsBefore_;
};

TEST_F(RecordTest, FullRenderDataIsTornDownInOrder) {
  auto render = OpenWithEveryObject();
  const std::string input = std::to_string(render->inputProgramId);
  const std::string blur = std::to_string(render->blurProgramId);
  // Something else current on the destroying thread.
  wglMakeCurrent(common_->deviceContext, common_->renderContext);

  StartRecording();
  render.reset();
  const std::vector<std::string> glCalls = GlCalls();
  EXPECT_EQ(glCalls, (std::vector<std::string>{"glDeleteTextures", "glDeleteProgram(" + input + ")",
                                               "glDeleteProgram(" + blur + ")",
                                               "glDeleteFramebuffers", "glDeleteRenderbuffers",
                                               "glDeleteBuffers", "glDeleteVertexArrays"}));
  // Every GL deletion came after the record's context was made current and
  // before anything else.
  EXPECT_EQ(platformCallsBefore_, std::vector<std::size_t>(glCalls.size(), 1u));
  EXPECT_EQ(platform_hooks::RecordedCalls(),
            (std::vector<std::string>{"wglMakeCurrent", "wglMakeCurrent", "wglDeleteContext",
                                      "ReleaseDC", "DestroyWindow", "UnregisterClassA"}));
  EXPECT_EQ(wglGetCurrentContext(), nullptr);
}

TEST_F(RecordTest, EmptyRenderDataOnlyLeavesTheThreadWithoutAContext) {
  auto render = std::make_unique<FXGL_EffectRenderData>();
  ASSERT_EQ(wglGetCurrentContext(), common_->renderContext);
  StartRecording();
  render.reset();
  EXPECT_TRUE(GlCalls().empty());
  // No class was registered for it, so none is unregistered.
  EXPECT_EQ(platform_hooks::RecordedCalls(), std::vector<std::string>{"wglMakeCurrent"});
  EXPECT_EQ(wglGetCurrentContext(), nullptr);
}

TEST_F(RecordTest, QuadBufferGoesOnlyWithTheVertexArray) {
  auto render = Open(std::make_unique<FXGL_EffectRenderData>(), common_.get());
  gl::glGenBuffers(1, &render->quadBufferId);
  StartRecording();
  render.reset();
  EXPECT_TRUE(GlCalls().empty());
}

TEST_F(RecordTest, TeardownGoesOnPastPlatformFailures) {
  for (const char* step : {"wglMakeCurrent", "wglDeleteContext", "ReleaseDC"}) {
    platform_hooks::Reset();
    auto record = Open(std::make_unique<FXGL_EffectCommonData>(), nullptr);
    const HGLRC context = record->renderContext;
    const HWND window = record->hiddenWindow;
    const HDC deviceContext = record->deviceContext;
    StartRecording();
    platform_hooks::FailCall(step, 1);
    record.reset();
    EXPECT_EQ(platform_hooks::RecordedCalls(),
              (std::vector<std::string>{"wglMakeCurrent", "wglDeleteContext", "ReleaseDC",
                                        "DestroyWindow", "UnregisterClassA"}))
        << step;
    // What the failed step left is released here, so that the fixture's
    // leak check sees only what the teardown itself left.
    platform_hooks::Reset();
    wglDeleteContext(context);
    ReleaseDC(window, deviceContext);
  }
}

// A window or class the platform refuses to release at teardown waits,
// and the thread's next release of waiting windows releases it.
TEST_F(RecordTest, WindowOrClassRefusedAtTeardownIsReleasedLater) {
  for (const char* step : {"DestroyWindow", "UnregisterClassA"}) {
    platform_hooks::Reset();
    const platform_hooks::LiveObjects before = platform_hooks::CountLiveObjects();
    auto record = Open(std::make_unique<FXGL_EffectCommonData>(), nullptr);
    platform_hooks::FailCall(step, 1);
    record.reset();
    EXPECT_EQ(platform_hooks::CountLiveObjects().classes, before.classes + 1) << step;
    FXGL_ReleasePendingWindows();
    EXPECT_EQ(platform_hooks::CountLiveObjects(), before) << step;
  }
}

// A context of the host's own, made with EGL directly, current on the
// calling thread while it lives.
class HostContext {
 public:
  HostContext() : display_(platform_hooks::Display()) {
    const EGLint wanted[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
                             EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    eglChooseConfig(display_, wanted, &config, 1, &count);
    eglBindAPI(EGL_OPENGL_API);
    context_ = eglCreateContext(display_, config, EGL_NO_CONTEXT, nullptr);
    MakeCurrent();
  }
  ~HostContext() {
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display_, context_);
  }
  HostContext(const HostContext&) = delete;
  HostContext& operator=(const HostContext&) = delete;
  bool MakeCurrent() {
    return eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_) == EGL_TRUE;
  }

 private:
  EGLDisplay display_;
  EGLContext context_ = EGL_NO_CONTEXT;
};

// GL entry points straight from the driver, outside glbinding, for looking
// at the host's objects.
template <typename Function>
Function DriverFunction(const char* name) {
  return reinterpret_cast<Function>(eglGetProcAddress(name));
}

// A render data whose context cannot be made current on the destroying
// thread deletes none of its objects by name: the names would hit the
// context the thread has current, here the host's, which holds objects of
// the same names. The context, device context, window and class are still
// released.
TEST_F(RecordTest, TeardownThatCannotMakeItsContextCurrentDeletesNoObjectByName) {
  auto render = OpenWithEveryObject();
  wglMakeCurrent(nullptr, nullptr);

  HostContext host;
  const auto genTextures = DriverFunction<void (*)(int, unsigned*)>("glGenTextures");
  const auto bindTexture = DriverFunction<void (*)(unsigned, unsigned)>("glBindTexture");
  const auto isTexture = DriverFunction<unsigned char (*)(unsigned)>("glIsTexture");
  const auto createProgram = DriverFunction<unsigned (*)()>("glCreateProgram");
  const auto isProgram = DriverFunction<unsigned char (*)(unsigned)>("glIsProgram");
  const auto genBuffers = DriverFunction<void (*)(int, unsigned*)>("glGenBuffers");
  const auto bindBuffer = DriverFunction<void (*)(unsigned, unsigned)>("glBindBuffer");
  const auto isBuffer = DriverFunction<unsigned char (*)(unsigned)>("glIsBuffer");
  // The host's objects take the same names as the render data's.
  std::vector<unsigned> textures(render->targetTextureId);
  genTextures(static_cast<int>(textures.size()), textures.data());
  for (unsigned texture : textures) bindTexture(0x0DE1, texture);
  std::vector<unsigned> programs;
  while (programs.empty() || programs.back() < render->blurProgramId) {
    programs.push_back(createProgram());
  }
  std::vector<unsigned> buffers(render->quadBufferId);
  genBuffers(static_cast<int>(buffers.size()), buffers.data());
  for (unsigned buffer : buffers) bindBuffer(0x8892, buffer);
  ASSERT_TRUE(isTexture(render->targetTextureId));
  ASSERT_TRUE(isProgram(render->inputProgramId));
  ASSERT_TRUE(isProgram(render->blurProgramId));
  ASSERT_TRUE(isBuffer(render->quadBufferId));

  StartRecording();
  platform_hooks::FailCall("wglMakeCurrent", 1);
  const unsigned texture = render->targetTextureId;
  const unsigned inputProgram = render->inputProgramId;
  const unsigned blurProgram = render->blurProgramId;
  const unsigned quadBuffer = render->quadBufferId;
  render.reset();
  EXPECT_EQ(GlCalls(), std::vector<std::string>{}) << "no GL object deleted by name";
  // The thread is left without a context as after every teardown; the
  // caller's guard gives the host its context back.
  ASSERT_TRUE(host.MakeCurrent());
  EXPECT_TRUE(isTexture(texture));
  EXPECT_TRUE(isProgram(inputProgram));
  EXPECT_TRUE(isProgram(blurProgram));
  EXPECT_TRUE(isBuffer(quadBuffer));
  // Only the common record's context, window, class and device context
  // are left.
  const platform_hooks::LiveObjects live = platform_hooks::CountLiveObjects();
  EXPECT_EQ(live.contexts, before_.contexts + 1);
  EXPECT_EQ(live.windows, before_.windows + 1);
  EXPECT_EQ(live.classes, before_.classes + 1);
  EXPECT_EQ(live.deviceContexts, before_.deviceContexts + 1);
  eglMakeCurrent(platform_hooks::Display(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

// glbinding follows, for each context, a state the module registered for
// it ahead of need (under a stand-in handle of its own): one per context,
// the same each time, and another for "no context".
TEST_F(RecordTest, ActivateContextPointsWglAndGlbindingAtTheRecord) {
  auto render = Open(std::make_unique<FXGL_EffectRenderData>(), common_.get());
  wglMakeCurrent(nullptr, nullptr);
  // glbinding keeps its callbacks for the process's life.
  static std::vector<glbinding::ContextHandle> switches;
  static const bool registered = [] {
    glbinding::Binding::addContextSwitchCallback(
        [](glbinding::ContextHandle handle) { switches.push_back(handle); });
    return true;
  }();
  ASSERT_TRUE(registered);
  render->ActivateContext();
  EXPECT_EQ(wglGetCurrentContext(), render->renderContext);
  EXPECT_EQ(wglGetCurrentDC(), render->deviceContext);
  ASSERT_FALSE(switches.empty());
  const glbinding::ContextHandle renderState = switches.back();
  // The profile the GL functions report is the render context's (core).
  gl::GLint profile = 0;
  gl::glGetIntegerv(gl::GL_CONTEXT_PROFILE_MASK, &profile);
  EXPECT_EQ(profile, 1);

  common_->ActivateContext();
  const glbinding::ContextHandle commonState = switches.back();
  EXPECT_NE(commonState, renderState);
  render->ActivateContext();
  EXPECT_EQ(switches.back(), renderState);
  FXGL_EffectCommonData empty;
  empty.ActivateContext();
  EXPECT_EQ(wglGetCurrentContext(), nullptr);
  EXPECT_NE(switches.back(), renderState);
  EXPECT_NE(switches.back(), commonState);
}

class GuardTest : public RecordTest {
 protected:
  // A second device context of the common record's format, on a window of
  // its own.
  HDC SecondDeviceContext() {
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof(WNDCLASSEXA);
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.lpszClassName = "GuardTestClass";
    RegisterClassExA(&windowClass);
    window_ =
        CreateWindowExA(0, "GuardTestClass", "", 0, 0, 0, 8, 8, nullptr, nullptr, nullptr, nullptr);
    HDC deviceContext = GetDC(window_);
    PIXELFORMATDESCRIPTOR descriptor{};
    descriptor.nSize = sizeof(descriptor);
    descriptor.nVersion = 1;
    descriptor.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL;
    descriptor.cColorBits = 32;
    descriptor.cDepthBits = 8;
    SetPixelFormat(deviceContext, ChoosePixelFormat(deviceContext, &descriptor), &descriptor);
    secondDC_ = deviceContext;
    return deviceContext;
  }
  void TearDown() override {
    if (secondDC_ != nullptr) {
      ReleaseDC(window_, secondDC_);
      DestroyWindow(window_);
      UnregisterClassA("GuardTestClass", nullptr);
    }
    RecordTest::TearDown();
  }
  HWND window_ = nullptr;
  HDC secondDC_ = nullptr;
};

TEST_F(GuardTest, UnchangedScopeMakesNothingCurrent) {
  platform_hooks::Reset();
  { CurrentContextGuard guard; }
  EXPECT_EQ(platform_hooks::CallCount("wglMakeCurrent"), 0);
  EXPECT_EQ(platform_hooks::CallCount("wglGetCurrentContext"), 2);
}

TEST_F(GuardTest, SameContextOnAnotherDeviceContextIsRestored) {
  HDC other = SecondDeviceContext();
  {
    CurrentContextGuard guard;
    ASSERT_TRUE(wglMakeCurrent(other, common_->renderContext));
    platform_hooks::Reset();
  }
  EXPECT_EQ(platform_hooks::CallCount("wglMakeCurrent"), 1);
  EXPECT_EQ(wglGetCurrentDC(), common_->deviceContext);
  EXPECT_EQ(wglGetCurrentContext(), common_->renderContext);
}

TEST_F(GuardTest, ContextMadeInTheScopeIsReleasedWhenNothingWasCurrent) {
  wglMakeCurrent(nullptr, nullptr);
  {
    CurrentContextGuard guard;
    common_->ActivateContext();
  }
  EXPECT_EQ(wglGetCurrentContext(), nullptr);
  EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);
}

TEST_F(GuardTest, RestoresWhileAnExceptionPassesAndIgnoresAFailedRestore) {
  auto render = Open(std::make_unique<FXGL_EffectRenderData>(), common_.get());
  common_->ActivateContext();
  try {
    CurrentContextGuard guard;
    render->ActivateContext();
    FXGL_RaiseFault(FaultShader);
  } catch (const FXGL_Fault&) {
  }
  EXPECT_EQ(wglGetCurrentContext(), common_->renderContext);
  {
    CurrentContextGuard guard;
    render->ActivateContext();
    platform_hooks::FailCall("wglMakeCurrent", 1);
  }
  EXPECT_EQ(wglGetCurrentContext(), render->renderContext);
}

}  // namespace
