// Opening offscreen contexts on real EGL contexts: the two kinds, the
// report, every platform step failing, class names, extension strings and
// concurrent openings.
#include <glbinding/Meta.h>
#include <glbinding/gl/gl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <thread>
#include <vector>

#include "BindingStates.h"
#include "GL_base.h"
#include "PlatformTestHooks.h"

using namespace FXGL;

namespace {

constexpr unsigned kGlContextProfileMask = 0x9126;

int ProfileMask() {
  const auto getIntegerv =
      reinterpret_cast<void (*)(unsigned, int*)>(eglGetProcAddress("glGetIntegerv"));
  int value = 0;
  getIntegerv(kGlContextProfileMask, &value);
  return value;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) {
    lines.push_back(line);
  }
  return lines;
}

class OpenContextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform_hooks::Reset();
    // Each case starts as a fresh process would: no entry points yet.
    gGetExtensionsStringARB = nullptr;
    gCreateContextAttribsARB = nullptr;
  }
  void TearDown() override {
    platform_hooks::Reset();
    wglMakeCurrent(nullptr, nullptr);
    EXPECT_EQ(platform_hooks::CountLiveObjects(), before_);
  }
  // Opens a common record as global set-up does; stdout is kept in report_.
  std::unique_ptr<FXGL_EffectCommonData> OpenCommon() {
    auto record = std::make_unique<FXGL_EffectCommonData>();
    ::testing::internal::CaptureStdout();
    FXGL_OpenContext(record.get(), nullptr);
    report_ = ::testing::internal::GetCapturedStdout();
    return record;
  }

  platform_hooks::LiveObjects before_ = platform_hooks::CountLiveObjects();
  std::string report_;
};

TEST_F(OpenContextTest, CommonRecordGetsACurrentLegacyContextAndTheReport) {
  const std::int32_t number = gWindowClassCounter.load();
  auto common = OpenCommon();
  EXPECT_EQ(common->windowClassName, "FXGL_Win_Class" + std::to_string(number));
  EXPECT_NE(common->hiddenWindow, nullptr);
  EXPECT_NE(common->deviceContext, nullptr);
  ASSERT_NE(common->renderContext, nullptr);
  EXPECT_FALSE(common->contextReady);
  EXPECT_FALSE(common->contextExtensions.empty());
  EXPECT_EQ(wglGetCurrentContext(), common->renderContext);
  EXPECT_EQ(wglGetCurrentDC(), common->deviceContext);
  EXPECT_EQ(ProfileMask() & 0x2, 0x2);
  EXPECT_NE(gGetExtensionsStringARB, nullptr);
  EXPECT_NE(gCreateContextAttribsARB, nullptr);

  const auto lines = Lines(report_);
  ASSERT_EQ(lines.size(), 6u) << report_;
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1].rfind("OpenGL Version:  ", 0), 0u);
  EXPECT_NE(lines[1].find('.'), std::string::npos);
  EXPECT_EQ(lines[2].rfind("OpenGL Vendor:   ", 0), 0u);
  EXPECT_EQ(lines[3].rfind("OpenGL Renderer: ", 0), 0u);
  EXPECT_GT(lines[3].size(), 17u);
  EXPECT_EQ(lines[4],
            "OpenGL Revision: " + std::to_string(glbinding::Meta::glRevision()) + " (gl.xml)");
  EXPECT_EQ(lines[5], "");
}

TEST_F(OpenContextTest, RenderRecordGetsACoreContextSharingWithTheCommonOne) {
  auto common = OpenCommon();
  const auto genTextures =
      reinterpret_cast<void (*)(int, unsigned*)>(eglGetProcAddress("glGenTextures"));
  const auto bindTexture =
      reinterpret_cast<void (*)(unsigned, unsigned)>(eglGetProcAddress("glBindTexture"));
  const auto isTexture =
      reinterpret_cast<unsigned char (*)(unsigned)>(eglGetProcAddress("glIsTexture"));
  unsigned texture = 0;
  genTextures(1, &texture);
  bindTexture(0x0DE1, texture);

  FXGL_EffectRenderData render;
  ::testing::internal::CaptureStdout();
  FXGL_OpenContext(&render, common.get());
  EXPECT_EQ(Lines(::testing::internal::GetCapturedStdout()).size(), 6u);
  ASSERT_NE(render.renderContext, nullptr);
  EXPECT_EQ(wglGetCurrentContext(), render.renderContext);
  EXPECT_EQ(ProfileMask(), 0x1);
  EXPECT_TRUE(isTexture(texture));
  EXPECT_EQ(platform_hooks::CallCount("wglShareLists"), 1);
  EXPECT_EQ(platform_hooks::CallCount("wglCreateContextAttribsARB"), 1);
  EXPECT_NE(render.windowClassName, common->windowClassName);
}

TEST_F(OpenContextTest, ShareSourceWithoutAContextYieldsALegacyContext) {
  auto common = OpenCommon();
  FXGL_EffectCommonData empty;
  FXGL_EffectRenderData render;
  platform_hooks::Reset();
  ::testing::internal::CaptureStdout();
  FXGL_OpenContext(&render, &empty);
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(ProfileMask() & 0x2, 0x2);
  EXPECT_EQ(platform_hooks::CallCount("wglCreateContext"), 1);
  EXPECT_EQ(platform_hooks::CallCount("wglGetProcAddress"), 2);
  EXPECT_EQ(platform_hooks::CallCount("wglShareLists"), 0);
}

struct StepFailure {
  const char* function;
  int nth;
  bool sharing;  // the step belongs to the 3.3 path
  bool windowMade;
};

class StepFailureTest : public OpenContextTest,
                        public ::testing::WithParamInterface<StepFailure> {};

TEST_P(StepFailureTest, ThrowsAndLeavesWhatTheAttemptMade) {
  const StepFailure& step = GetParam();
  std::unique_ptr<FXGL_EffectCommonData> common;
  if (step.sharing) {
    common = OpenCommon();
  }
  const HGLRC commonContext = common ? common->renderContext : nullptr;
  const std::int32_t number = gWindowClassCounter.load();
  {
    FXGL_EffectRenderData record;
    platform_hooks::FailCall(step.function, step.nth);
    ::testing::internal::CaptureStdout();
    try {
      FXGL_OpenContext(&record, common.get());
      ADD_FAILURE() << "no fault";
    } catch (const FXGL_Fault& fault) {
      EXPECT_EQ(fault.faultCode, FaultPlatformCall);
    }
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(record.windowClassName, "FXGL_Win_Class" + std::to_string(number));
    EXPECT_EQ(record.hiddenWindow != nullptr, step.windowMade);
    EXPECT_EQ(record.deviceContext != nullptr, step.windowMade);
    EXPECT_EQ(record.renderContext, nullptr);
    EXPECT_TRUE(record.contextExtensions.empty());
    EXPECT_FALSE(record.contextReady);
    // The next opening takes the next number.
    EXPECT_EQ(gWindowClassCounter.load(), number + 1);
  }
  if (common) {
    // A context made by the failing attempt is not left behind.
    EXPECT_EQ(platform_hooks::CountLiveObjects().contexts, before_.contexts + 1);
    EXPECT_NE(commonContext, nullptr);
  }
}

INSTANTIATE_TEST_SUITE_P(EachStep, StepFailureTest,
                         ::testing::Values(StepFailure{"RegisterClassExA", 1, false, false},
                                           StepFailure{"CreateWindowExA", 1, false, false},
                                           StepFailure{"ChoosePixelFormat", 1, false, true},
                                           StepFailure{"SetPixelFormat", 1, false, true},
                                           StepFailure{"wglCreateContext", 1, false, true},
                                           StepFailure{"wglMakeCurrent", 1, false, true},
                                           StepFailure{"wglGetProcAddress", 1, false, true},
                                           StepFailure{"wglGetProcAddress", 2, false, true},
                                           StepFailure{"wglCreateContextAttribsARB", 1, true, true},
                                           StepFailure{"wglMakeCurrent", 1, true, true},
                                           StepFailure{"wglShareLists", 1, true, true}),
                         [](const auto& testInfo) {
                           return std::string(testInfo.param.function) +
                                  std::to_string(testInfo.param.nth) +
                                  (testInfo.param.sharing ? "Sharing" : "Legacy");
                         });

struct ExtensionCase {
  const char* name;
  const char* extensions;
  bool pointerFetchedBefore;
  bool opens;
};

class ExtensionStringTest : public OpenContextTest,
                            public ::testing::WithParamInterface<ExtensionCase> {};

TEST_P(ExtensionStringTest, DecidesWhetherTheLegacyCreationSucceeds) {
  const ExtensionCase& extensionCase = GetParam();
  if (extensionCase.pointerFetchedBefore) {
    OpenCommon();
  }
  platform_hooks::SetWglExtensions(extensionCase.extensions);
  FXGL_EffectCommonData record;
  ::testing::internal::CaptureStdout();
  bool opened = true;
  try {
    FXGL_OpenContext(&record, nullptr);
  } catch (const FXGL_Fault& fault) {
    EXPECT_EQ(fault.faultCode, FaultPlatformCall);
    opened = false;
  }
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(opened, extensionCase.opens);
  EXPECT_EQ(record.renderContext != nullptr, extensionCase.opens);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExtensionStringTest,
    ::testing::Values(
        ExtensionCase{"Missing", "WGL_ARB_extensions_string", false, false},
        ExtensionCase{"Empty", "", false, false},
        ExtensionCase{"MissingAfterAnEarlierFetch", "WGL_ARB_extensions_string", true, true},
        ExtensionCase{"OnlyALongerName", "WGL_ARB_create_context_profile", false, true},
        ExtensionCase{"AmongOthers", "WGL_A WGL_ARB_create_context WGL_B", false, true}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(OpenContextTest, TwoThreadsOpenTheirContextsAtOnce) {
  auto common = OpenCommon();
  wglMakeCurrent(nullptr, nullptr);
  FXGL_EffectRenderData first;
  FXGL_EffectRenderData second;
  ::testing::internal::CaptureStdout();
  std::vector<std::thread> threads;
  bool opened[2] = {false, false};
  FXGL_EffectRenderData* records[2] = {&first, &second};
  for (int index = 0; index < 2; ++index) {
    threads.emplace_back([&, index] {
      try {
        FXGL_OpenContext(records[index], common.get());
        opened[index] = true;
      } catch (const FXGL_Fault&) {
      }
      wglMakeCurrent(nullptr, nullptr);
    });
  }
  for (auto& thread : threads) {
    thread.join();
  }
  ::testing::internal::GetCapturedStdout();
  EXPECT_TRUE(opened[0]);
  EXPECT_TRUE(opened[1]);
  EXPECT_NE(first.windowClassName, second.windowClassName);
  EXPECT_NE(first.renderContext, second.renderContext);
}

// glbinding keeps a state per context in vectors it grows when it meets a
// context beyond their end, freeing the states other threads are calling
// through. The first context provides room for many, so opening more while
// another thread draws never grows them.
TEST_F(OpenContextTest, OpeningContextsWhileAnotherThreadDrawsGrowsNoBindingState) {
  auto common = OpenCommon();
  wglMakeCurrent(nullptr, nullptr);
  const int capacity = BindingStateCapacity();
  EXPECT_GE(capacity, ProvidedBindingContexts());
  std::atomic<bool> stop{false};
  std::atomic<bool> drawing{false};
  ::testing::internal::CaptureStdout();
  std::thread drawer([&] {
    FXGL_EffectRenderData record;
    FXGL_OpenContext(&record, common.get());
    record.ActivateContext();
    drawing = true;
    int errors = 0;
    while (!stop) {
      gl::glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
      if (gl::glGetError() != gl::GL_NO_ERROR) ++errors;
    }
    EXPECT_EQ(errors, 0);
    wglMakeCurrent(nullptr, nullptr);
  });
  while (!drawing) std::this_thread::yield();
  for (int opened = 0; opened < 8; ++opened) {
    FXGL_EffectRenderData record;
    FXGL_OpenContext(&record, common.get());
    wglMakeCurrent(nullptr, nullptr);
  }
  stop = true;
  drawer.join();
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(BindingStateCapacity(), capacity);
}

TEST_F(OpenContextTest, CloseContextChangesNothing) {
  auto common = OpenCommon();
  const HGLRC context = common->renderContext;
  FXGL_CloseContext(common.get());
  FXGL_CloseContext(nullptr);
  EXPECT_EQ(common->renderContext, context);
  EXPECT_EQ(wglGetCurrentContext(), context);
}

}  // namespace
