// Global set-up and set-down on real contexts: the words reported, the
// common context, the registry cleared, sequence data disposed and the
// caller's context given back.
#include <gtest/gtest.h>

#include <future>
#include <thread>
#include <vector>

#include "effect/EffectLifetime.h"
#include "effect/Handlers.h"
#include "effect/ModuleFolder.h"
#include "gl/GL_base.h"
#include "gl/GL_context.h"
#include "gl/GL_registry.h"
#include "gl/RegistryTestView.h"
#include "platform/PlatformTestHooks.h"
#include "tests/support/headless_gl/HeadlessGlContext.h"

using namespace FXGL;

namespace {

// A minimal host: a basic suite that is never asked for anything here, the
// module path and handle disposal.
int gSuiteCalls = 0;
// Every handle the dispose callback received, in order; SetUp clears it so each test sees only its
// own disposals.
std::vector<FX_Handle> gDisposed;

// Counts each call and refuses every suite, so a nonzero gSuiteCalls would show that a command
// asked the host for a suite.
FX_Err AcquireSuite(const char*, int32_t, const void**) {
  ++gSuiteCalls;
  return FX_Err_BAD_CALLBACK_PARAM;
}
FX_Err ReleaseSuite(const char*, int32_t) {
  ++gSuiteCalls;
  return FX_Err_NONE;
}
// Copies a fixed UTF-16 module path, terminator included, into the buffer the command hands in;
// the first test expects the folder /opt/effects/ to be recorded from it.
FX_Err ReportPath(FX_ProgPtr, int32_t, void* data) {
  const std::u16string path = u"/opt/effects/RurozeraSnoozle.fxm";
  std::char_traits<char16_t>::copy(static_cast<char16_t*>(data), path.c_str(), path.size() + 1);
  return FX_Err_NONE;
}
FX_Err DisposeHandle(FX_Handle handle) {
  gDisposed.push_back(handle);
  return FX_Err_NONE;
}

const FX_BasicSuite kBasicSuite{AcquireSuite, ReleaseSuite};

class GlobalSetupTest : public ::testing::Test {
 protected:
  // Reset drops call failures armed by an earlier test; utils_ is a fixture member, so the
  // callbacks in_data_ points to live as long as every command run here.
  void SetUp() override {
    platform_hooks::Reset();
    gSuiteCalls = 0;
    gDisposed.clear();
    utils_.get_platform_data = ReportPath;
    utils_.host_dispose_handle = DisposeHandle;
    in_data_.utils = &utils_;
    in_data_.basic_suiteP = &kBasicSuite;
  }
  // Set-down on empty records runs after every test so no common data, registry entry or folder
  // passes on to the next. Live objects must then equal the count taken when the fixture was
  // built.
  void TearDown() override {
    platform_hooks::Reset();
    FX_InData plain{};
    FX_OutData out{};
    EXPECT_EQ(GlobalSetdown(&plain, &out, nullptr, nullptr), FX_Err_NONE);
    EXPECT_EQ(platform_hooks::CountLiveObjects(), before_);
  }
  // Captures standard output around set-up so report_ holds what it printed, such as its renderer
  // line.
  FX_Err RunSetup() {
    ::testing::internal::CaptureStdout();
    const FX_Err err = GlobalSetup(&in_data_, &out_data_, nullptr, nullptr);
    report_ = ::testing::internal::GetCapturedStdout();
    return err;
  }
  FX_Err RunSetdown() { return GlobalSetdown(&in_data_, &out_data_, nullptr, nullptr); }
  void ExpectWordsWritten() const {
    // Set-up writes these words whether or not it succeeds, as the failing tests below also check.
    EXPECT_EQ(out_data_.my_version, 0x80001u);
    EXPECT_EQ(out_data_.out_flags, 0x6000004);
    EXPECT_EQ(out_data_.out_flags2, 0x1400);
  }

  // Initialised when the fixture is built, before SetUp runs; this is the baseline every test
  // compares live platform objects with.
  platform_hooks::LiveObjects before_ = platform_hooks::CountLiveObjects();
  FX_UtilCallbacks utils_{};
  FX_InData in_data_{};
  FX_OutData out_data_{};
  std::string report_;
};

TEST_F(GlobalSetupTest, OpensTheCommonContextAndRecordsTheFolder) {
  ASSERT_EQ(RunSetup(), FX_Err_NONE);
  ExpectWordsWritten();
  ASSERT_TRUE(FXGL_CommonData());
  EXPECT_NE(FXGL_CommonData()->renderContext, nullptr);
  // The context exists after set-up but is not yet marked ready.
  EXPECT_FALSE(FXGL_CommonData()->contextReady);
  EXPECT_EQ(ModuleFolder(), "/opt/effects/");
  EXPECT_NE(report_.find("OpenGL Renderer: "), std::string::npos);
  EXPECT_EQ(gSuiteCalls, 0);
  EXPECT_EQ(out_data_.return_msg[0], '\0');
  // Nothing was current before, so nothing is now.
  EXPECT_EQ(wglGetCurrentContext(), nullptr);
  EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);
}

TEST_F(GlobalSetupTest, WithoutABasicSuiteReports516AndMakesNothing) {
  in_data_.basic_suiteP = nullptr;
  // A folder set beforehand must survive, showing that set-up failed before recording a folder.
  ModuleFolder() = "kept";
  EXPECT_EQ(RunSetup(), FX_Err_MISSING_SUITE);
  ExpectWordsWritten();
  EXPECT_FALSE(FXGL_CommonData());
  EXPECT_EQ(ModuleFolder(), "kept");
  EXPECT_EQ(platform_hooks::CountLiveObjects(), before_);
  // No window class was registered, so the opening never began.
  EXPECT_EQ(platform_hooks::CallCount("RegisterClassExA"), 0);
}

TEST_F(GlobalSetupTest, ASecondSetupDestroysTheFirstCommonDataBeforeOpening) {
  ASSERT_EQ(RunSetup(), FX_Err_NONE);
  const HGLRC first = FXGL_CommonData()->renderContext;
  // The second opening fails at its first step, yet the first context is
  // already gone: it was destroyed before the opening began.
  platform_hooks::FailCall("RegisterClassExA", 1);
  // The first RegisterClassExA call fails, and the set-up returns FX_Err_OUT_OF_MEMORY.
  EXPECT_EQ(RunSetup(), FX_Err_OUT_OF_MEMORY);
  EXPECT_EQ(platform_hooks::EglContextOf(first), EGL_NO_CONTEXT);
  ASSERT_TRUE(FXGL_CommonData());
  EXPECT_EQ(FXGL_CommonData()->renderContext, nullptr);
  EXPECT_EQ(platform_hooks::CountLiveObjects(), before_) << "the failed opening left nothing";

  // With the failure disarmed, a third set-up succeeds with one context over the baseline, so
  // earlier openings did not pile up.
  platform_hooks::Reset();
  ASSERT_EQ(RunSetup(), FX_Err_NONE);
  EXPECT_EQ(platform_hooks::CountLiveObjects().contexts, before_.contexts + 1);
}

// The opening releases what it made; the empty common data stays for
// set-down.
TEST_F(GlobalSetupTest, FailedOpeningLeavesAnEmptyCommonDataForSetdown) {
  ModuleFolder() = "kept";
  // SetPixelFormat needs a device context, so this failure comes after the window and its device
  // context were made; the checks below show both released.
  platform_hooks::FailCall("SetPixelFormat", 1);
  EXPECT_EQ(RunSetup(), FX_Err_OUT_OF_MEMORY);
  ExpectWordsWritten();
  ASSERT_TRUE(FXGL_CommonData());
  EXPECT_EQ(FXGL_CommonData()->hiddenWindow, nullptr);
  EXPECT_EQ(FXGL_CommonData()->deviceContext, nullptr);
  EXPECT_EQ(FXGL_CommonData()->renderContext, nullptr);
  EXPECT_EQ(platform_hooks::CountLiveObjects(), before_);
  EXPECT_EQ(ModuleFolder(), "kept");
  // No renderer line is printed when the opening fails.
  EXPECT_EQ(report_, "");
  // Set-down still destroys the empty common data and clears the folder.
  EXPECT_EQ(RunSetdown(), FX_Err_NONE);
  EXPECT_FALSE(FXGL_CommonData());
  EXPECT_EQ(ModuleFolder(), "");
}

TEST_F(GlobalSetupTest, HostContextIsCurrentAgainAfterEachCommand) {
  // A context of the host's own, on a surface of its own.
  HeadlessGlContext host(HeadlessGlContext::Kind::kPbuffer);
  host.MakeCurrent();
  ASSERT_TRUE(host.IsCurrent());
  ASSERT_EQ(RunSetup(), FX_Err_NONE);
  EXPECT_TRUE(host.IsCurrent());
  EXPECT_EQ(RunSetdown(), FX_Err_NONE);
  EXPECT_TRUE(host.IsCurrent());
  // With a sharing failure armed and no basic suite, the failing set-up must still leave the
  // host's context current.
  platform_hooks::FailCall("wglShareLists", 1);
  in_data_.basic_suiteP = nullptr;
  EXPECT_EQ(RunSetup(), FX_Err_MISSING_SUITE);
  EXPECT_TRUE(host.IsCurrent());
}

TEST_F(GlobalSetupTest, OwnContextCurrentBeforeIsCurrentAgainAfter) {
  ASSERT_EQ(RunSetup(), FX_Err_NONE);
  // A render data's context, current on this thread as the GPU stage
  // leaves it between its own guards.
  auto renderData = AcquireThreadRenderData();
  ::testing::internal::CaptureStdout();
  // Opening with the common data makes the render data's context current; capturing the output
  // keeps the report quiet.
  FXGL_OpenContext(renderData.get(), FXGL_CommonData().get());
  ::testing::internal::GetCapturedStdout();
  renderData.reset();
  FXGL_EffectCommonData mine;
  ::testing::internal::CaptureStdout();
  // Opened without a common data; its context is the one current when set-up and set-down run
  // below.
  FXGL_OpenContext(&mine, nullptr);
  ::testing::internal::GetCapturedStdout();
  ASSERT_EQ(wglGetCurrentContext(), mine.renderContext);
  EXPECT_EQ(RunSetup(), FX_Err_NONE);
  EXPECT_EQ(wglGetCurrentContext(), mine.renderContext);
  EXPECT_EQ(wglGetCurrentDC(), mine.deviceContext);
  EXPECT_EQ(RunSetdown(), FX_Err_NONE);
  EXPECT_EQ(wglGetCurrentContext(), mine.renderContext);
  EXPECT_EQ(wglGetCurrentDC(), mine.deviceContext);
}

TEST_F(GlobalSetupTest, SetdownWithNothingSetUpSucceedsAndCallsNothing) {
  EXPECT_EQ(RunSetdown(), FX_Err_NONE);
  EXPECT_FALSE(FXGL_CommonData());
  EXPECT_TRUE(FXGL::RegistryTestView().Entries().empty());
  EXPECT_EQ(ModuleFolder(), "");
  EXPECT_TRUE(gDisposed.empty());
  // With nothing set up, set-down never touches which context is current.
  EXPECT_EQ(platform_hooks::CallCount("wglMakeCurrent"), 0);
}

TEST_F(GlobalSetupTest, SetdownDisposesSequenceDataTheHostHandsIn) {
  // Set-down hands the sequence handle to the host's dispose callback once and clears the
  // out-data's copy.
  int sequence = 0;
  in_data_.sequence_data = &sequence;
  out_data_.sequence_data = &sequence;
  EXPECT_EQ(RunSetdown(), FX_Err_NONE);
  ASSERT_EQ(gDisposed.size(), 1u);
  EXPECT_EQ(gDisposed[0], &sequence);
  EXPECT_EQ(out_data_.sequence_data, nullptr);
}

TEST_F(GlobalSetupTest, SetdownDestroysEveryThreadsRenderDataAndTheCommonData) {
  ASSERT_EQ(RunSetup(), FX_Err_NONE);
  ::testing::internal::CaptureStdout();
  // Rendering threads that live on past the set-down, as a host's do.
  std::promise<void> setDown;
  // Shared so that both threads wait on the one set-down signal.
  std::shared_future<void> setDownShared = setDown.get_future().share();
  std::vector<std::thread> threads;
  for (int thread = 0; thread < 2; ++thread) {
    std::promise<void> opened;
    threads.emplace_back([&opened, setDownShared] {
      auto renderData = AcquireThreadRenderData();
      FXGL_OpenContext(renderData.get(), FXGL_CommonData().get());
      // Marked ready and made not current, leaving a registered render data that set-down must
      // destroy from another thread.
      renderData->contextReady = true;
      wglMakeCurrent(nullptr, nullptr);
      renderData.reset();
      opened.set_value();
      setDownShared.wait();
    });
    // Each thread has opened its context before the next starts, so the counts below are settled
    // when checked.
    opened.get_future().wait();
  }
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(FXGL::RegistryTestView().Entries().size(), 2u);
  // Three contexts: the common one and one for each thread.
  EXPECT_EQ(platform_hooks::CountLiveObjects().contexts, before_.contexts + 3);
  EXPECT_EQ(RunSetdown(), FX_Err_NONE);
  EXPECT_TRUE(FXGL::RegistryTestView().Entries().empty());
  EXPECT_FALSE(FXGL_CommonData());
  EXPECT_EQ(ModuleFolder(), "");
  // All three contexts are gone although their threads still run.
  EXPECT_EQ(platform_hooks::CountLiveObjects().contexts, before_.contexts);
  EXPECT_EQ(wglGetCurrentContext(), nullptr);
  // Their windows are theirs to destroy: at their end, with their classes.
  setDown.set_value();
  for (std::thread& thread : threads) {
    thread.join();
  }
  // Only after the threads end does every live-object count return to the baseline.
  EXPECT_EQ(platform_hooks::CountLiveObjects(), before_);
}

TEST_F(GlobalSetupTest, NullRecordsAreRefused) {
  // Either null record makes the command return FX_Err_BAD_CALLBACK_PARAM.
  EXPECT_EQ(GlobalSetup(nullptr, &out_data_, nullptr, nullptr), FX_Err_BAD_CALLBACK_PARAM);
  EXPECT_EQ(GlobalSetdown(&in_data_, nullptr, nullptr, nullptr), FX_Err_BAD_CALLBACK_PARAM);
}

}  // namespace
