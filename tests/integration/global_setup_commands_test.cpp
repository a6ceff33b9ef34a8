// Global set-up and set-down through the headless host: the words and calls
// a host sees, the context report, the host's context given back, repeated
// and empty commands, sequence data, and every context released at set-down
// after renders on several threads.
#include <gtest/gtest.h>

#include <functional>

#include "tests/integration/global_setup_fixture.h"

namespace {

using namespace global_setup;
namespace call = fxhost::call;

fxhost::HostOptions WithOwnContext(bool own = true) {
  fxhost::HostOptions options;
  options.own_gl_context = own;
  return options;
}

TEST_F(GlobalSetupTest, SetupReportsTheWordsAndTakesTheModuleFolderThroughItem7) {
  Load(WithOwnContext());
  std::string printed;
  const fxhost::CommandResult setup = SendGlobalSetup(printed);
  ASSERT_EQ(setup.err, FX_Err_NONE);
  ExpectWordsReported(setup);
  ExpectNoMessage(setup);
  EXPECT_EQ(host().setup_out().my_version, kVersion) << "the host keeps what it was told";

  const std::vector<fxhost::CallRecord> folder = host().log().records_of(call::kGetPlatformData);
  ASSERT_EQ(folder.size(), 1u);
  EXPECT_EQ(folder[0].arg("which"), FX_PlatData_EXE_FILE_PATH_W);
  EXPECT_EQ(folder[0].command, FX_Cmd_GLOBAL_SETUP);
  EXPECT_EQ(folder[0].result, FX_Err_NONE);
  // The basic suite is looked at, never asked for a suite.
  EXPECT_EQ(host().log().count(call::kAcquireSuite), 0u);
  EXPECT_EQ(host().log().size(), 2u) << "item 7 and the entry point, nothing else";

  ExpectLiveContexts(1, "after set-up: the common context");
  const fxhost::CommandResult setdown = host().global_setdown();
  EXPECT_EQ(setdown.err, FX_Err_NONE);
  ExpectNoMessage(setdown);
  ExpectLiveContexts(0, "after set-down");
}

TEST_F(GlobalSetupTest, SetupPrintsTheContextReportNamingTheRenderer) {
  Load(WithOwnContext());
  std::string printed;
  ASSERT_TRUE(SendGlobalSetup(printed).ok());
  // The host's own context is current again; it runs on the same driver.
  const std::string vendor = CurrentGlString(kGlVendor);
  const std::string renderer = CurrentGlString(kGlRenderer);
  ASSERT_NE(renderer, "");

  const std::vector<std::string> lines = LinesOf(printed);
  ASSERT_EQ(lines.size(), 6u) << printed;
  EXPECT_EQ(printed.back(), '\n');
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(DigitsAsHash(lines[1]), "OpenGL Version:  #.#") << lines[1];
  EXPECT_EQ(lines[2], "OpenGL Vendor:   " + vendor);
  EXPECT_EQ(lines[3], "OpenGL Renderer: " + renderer);
  EXPECT_EQ(DigitsAsHash(lines[4]), "OpenGL Revision: # (gl.xml)") << lines[4];
  EXPECT_EQ(lines[5], "");

  ::testing::internal::CaptureStdout();
  EXPECT_TRUE(host().global_setdown().ok());
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << "set-down prints nothing";
}

TEST_F(GlobalSetupTest, SetupWithoutABasicSuiteGives516AndMakesNothing) {
  fxhost::HostOptions options = WithOwnContext();
  options.basic_suite = false;
  Load(options);
  std::string printed;
  const fxhost::CommandResult setup = SendGlobalSetup(printed);
  EXPECT_EQ(setup.err, FX_Err_MISSING_SUITE);
  ExpectWordsReported(setup);
  ExpectNoMessage(setup);
  EXPECT_EQ(printed, "");
  EXPECT_EQ(host().log().count(call::kGetPlatformData), 0u);
  ExpectLiveContexts(0, "after the refused set-up");

  // Nothing was set up, so set-down has nothing to do; a set-up with the
  // suite then works as a first one.
  EXPECT_EQ(host().global_setdown().err, FX_Err_NONE);
  host().options().basic_suite = true;
  EXPECT_TRUE(SendGlobalSetup(printed).ok());
  EXPECT_EQ(ReportCount(printed), 1u);
  ExpectLiveContexts(1, "after the set-up with the suite");
}

// The OpenGL context current on the calling thread after each command is
// the one that was current before it: the host's own, or none.
class ContextGivenBackTest : public GlobalSetupTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ContextGivenBackTest, AfterSetupRenderSecondSetupAndSetdown) {
  const bool own = GetParam();
  Load(WithOwnContext(own));
  // The module works with the OpenGL API; read what is current for it. An
  // earlier test's host may have left its context current on this thread.
  ASSERT_EQ(eglBindAPI(EGL_OPENGL_API), EGL_TRUE);
  if (eglGetCurrentContext() != EGL_NO_CONTEXT) {
    ASSERT_EQ(
        eglMakeCurrent(eglGetCurrentDisplay(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT),
        EGL_TRUE);
  }
  // Parameter set-up does no OpenGL work: the host's context, if any, is
  // current after it.
  DeclareParams();
  const EGLContext before = eglGetCurrentContext();
  ASSERT_EQ(before != EGL_NO_CONTEXT, own);

  struct Step {
    const char* name;
    std::function<bool()> run;
  };
  const Step steps[] = {
      {"set-up", [&] { return host().global_setup().ok(); }},
      {"render", [&] { return Render().result.ok(); }},
      {"second set-up", [&] { return host().global_setup().ok(); }},
      {"render after it", [&] { return Render().result.ok(); }},
      {"set-down", [&] { return host().global_setdown().ok(); }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    ::testing::internal::CaptureStdout();  // the context reports
    const bool ok = step.run();
    ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(ok);
    EXPECT_EQ(eglGetCurrentContext(), before);
    EXPECT_EQ(host().findings(), std::vector<std::string>{});
  }
}

INSTANTIATE_TEST_SUITE_P(HostContext, ContextGivenBackTest, ::testing::Bool(),
                         [](const auto& testInfo) {
                           return std::string(testInfo.param ? "HostsOwn" : "None");
                         });

TEST_F(GlobalSetupTest, SecondSetupReplacesTheFirstCommonContextAndRenderingStillWorks) {
  Load(WithOwnContext());
  std::string printed;
  ASSERT_TRUE(SendGlobalSetup(printed).ok());
  const std::set<EGLContext> first = LiveContexts();
  const std::size_t mark = Events().size();

  const fxhost::CommandResult again = SendGlobalSetup(printed);
  ASSERT_EQ(again.err, FX_Err_NONE);
  ExpectWordsReported(again);
  EXPECT_EQ(ReportCount(printed), 1u);
  if (Watching()) {
    // The first common context goes before the new one is made.
    const std::vector<ContextEvent> events = Events();
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(events.size(), mark + 2);
    EXPECT_FALSE(events[mark].made);
    EXPECT_EQ(events[mark].context, *first.begin());
    EXPECT_TRUE(events[mark + 1].made);
    ExpectLiveContexts(1, "after the second set-up");
  }

  DeclareParams();
  ::testing::internal::CaptureStdout();
  const Frame frame = Render();
  printed = ::testing::internal::GetCapturedStdout();
  ASSERT_TRUE(frame.result.ok()) << frame.result.failed_or_last().return_msg;
  EXPECT_TRUE(frame.outputEqualsInput);
  EXPECT_EQ(ReportCount(printed), 1u) << "the rendering thread's own context";
  ExpectLiveContexts(2, "after the render");

  EXPECT_TRUE(host().global_setdown().ok());
  ExpectLiveContexts(0, "after set-down");
}

// Set-down disposes sequence data the host hands in, once, and clears the
// out-data's pointer to it, whether or not anything was set up.
struct SetdownCase {
  const char* name;
  bool setUpFirst;
  bool sequenceData;
};

void PrintTo(const SetdownCase& c, std::ostream* os) { *os << c.name; }

class SetdownTest : public GlobalSetupTest, public ::testing::WithParamInterface<SetdownCase> {};

TEST_P(SetdownTest, ReturnsZeroAndDisposesWhatItIsHanded) {
  const SetdownCase& c = GetParam();
  Load(WithOwnContext());
  if (c.setUpFirst) {
    std::string printed;
    ASSERT_TRUE(SendGlobalSetup(printed).ok());
  }
  const FX_Handle handle = c.sequenceData ? host().new_handle(64) : nullptr;
  host().log().clear();

  const fxhost::CommandResult setdown = host().global_setdown(handle);
  EXPECT_EQ(setdown.err, FX_Err_NONE);
  ExpectNoMessage(setdown);
  EXPECT_EQ(setdown.out.sequence_data, nullptr);
  const std::vector<fxhost::CallRecord> disposals =
      host().log().records_of(call::kHostDisposeHandle);
  ASSERT_EQ(disposals.size(), c.sequenceData ? 1u : 0u);
  if (c.sequenceData) {
    EXPECT_FALSE(host().handle_alive(handle));
    EXPECT_EQ(disposals[0].command, FX_Cmd_GLOBAL_SETDOWN);
  }
  EXPECT_EQ(host().log().size(), disposals.size() + 1) << "no other call than the entry point";
  ExpectLiveContexts(0, "after set-down");
}

INSTANTIATE_TEST_SUITE_P(Cases, SetdownTest,
                         ::testing::Values(SetdownCase{"NothingSetUpNoSequenceData", false, false},
                                           SetdownCase{"NothingSetUpWithSequenceData", false, true},
                                           SetdownCase{"SetUpNoSequenceData", true, false},
                                           SetdownCase{"SetUpWithSequenceData", true, true}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// Each host thread that renders gets a context of its own; set-down, sent
// on another thread, destroys them all there, together with the common
// context, and a later set-up starts afresh on the same threads.
TEST_F(GlobalSetupTest, SetdownReleasesTheContextsOfEveryRenderingThread) {
  constexpr int kThreads = 3;
  Load(WithOwnContext());
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::string printed;
    ASSERT_TRUE(SendGlobalSetup(printed).ok());
    if (round == 0) DeclareParams();
    std::vector<Frame> frames;
    ::testing::internal::CaptureStdout();
    for (int frame = 0; frame < 2; ++frame) {
      for (int thread = 0; thread < kThreads; ++thread) frames.push_back(Render(thread));
    }
    printed = ::testing::internal::GetCapturedStdout();
    for (const Frame& rendered : frames) {
      EXPECT_TRUE(rendered.result.ok()) << rendered.result.failed_or_last().return_msg;
      EXPECT_TRUE(rendered.outputEqualsInput);
    }
    EXPECT_EQ(ReportCount(printed), std::size_t{kThreads}) << "one context per thread, opened once";
    const std::set<EGLContext> live = LiveContexts();
    ExpectLiveContexts(kThreads + 1, "after the renders");

    const std::size_t mark = Events().size();
    const fxhost::CommandResult setdown = host().global_setdown();
    EXPECT_EQ(setdown.err, FX_Err_NONE);
    ExpectLiveContexts(0, "after set-down");
    if (Watching()) {
      const std::vector<ContextEvent> events = Events();
      std::set<EGLContext> destroyed;
      for (std::size_t i = mark; i < events.size(); ++i) {
        EXPECT_FALSE(events[i].made);
        EXPECT_EQ(events[i].thread, std::this_thread::get_id()) << "on the set-down thread";
        destroyed.insert(events[i].context);
      }
      EXPECT_EQ(destroyed, live);
    }
    EXPECT_EQ(host().findings(), std::vector<std::string>{});
  }
}

}  // namespace
