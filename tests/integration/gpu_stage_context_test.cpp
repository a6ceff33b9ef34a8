// A rendering thread whose context cannot be made: the frame returns 4 and
// the thread's next frame tries again. The module's platform reads the calls
// it is to fail from the environment at its first call, so the setting is
// made before any module is loaded, and the case runs in a process of its
// own, whose first module loading sees it. Global set-up makes the common context
// by the legacy path; only a rendering thread calls
// wglCreateContextAttribsARB and wglShareLists.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/integration/gpu_stage_fixture.h"
#include "tests/support/own_process/OwnProcess.h"

namespace {

using namespace gpu_stage;
namespace call = fxhost::call;

// The first attempt fails at the creation, the second at the sharing, after
// the context was made; the third succeeds.
const bool kPlatformFaultsSet =
    setenv("SNOOZLE_PLATFORM_FAULTS", "wglCreateContextAttribsARB@1,wglShareLists@1", 1) == 0;

TEST_F(GpuStageTest, ContextThatCannotBeMadeIsTriedAgainAtTheNextFrame) {
  EXPECT_PASSES_IN_OWN_PROCESS([&] {
    ASSERT_TRUE(kPlatformFaultsSet);
    const fxhost::World input = Pattern(32, 18);

    for (const char* failing : {"the creation fails", "the sharing fails"}) {
      SCOPED_TRACE(failing);
      const Frame frame = Render(0, input, 1);
      EXPECT_EQ(frame.result.render.err, FX_Err_OUT_OF_MEMORY);
      EXPECT_TRUE(frame.outputEqualsInput);
      EXPECT_EQ(frame.calls.size(), 0u) << "no GL call without the thread's context";
      EXPECT_EQ(gl().contextsOn(ThreadId(0)).size(), 0u);
      EXPECT_EQ(HostCalls(call::kGetPixelFormat), 0u);
      EXPECT_EQ(HostCalls(call::kAbort), 0u) << "a failing stage skips the abort check";
      EXPECT_EQ(host().findings(), std::vector<std::string>{})
          << "the host's context current again";
    }

    const Frame opened = Render(0, input, 1);
    ASSERT_TRUE(opened.result.ok()) << opened.result.render.return_msg;
    EXPECT_TRUE(opened.outputEqualsInput);
    EXPECT_EQ(gl().contextsOn(ThreadId(0)).size(), 1u);
    EXPECT_EQ(CountOf(opened.calls, "glCreateProgram"), 2u);
    EXPECT_EQ(CountOf(opened.calls, "glDrawArrays"), 2u);

    const Frame kept = Render(0, input, 1);
    ASSERT_TRUE(kept.result.ok());
    EXPECT_EQ(gl().contextsOn(ThreadId(0)).size(), 1u) << "the context is opened once";
    EXPECT_EQ(CountOf(kept.calls, "glCreateProgram"), 0u);
    EXPECT_EQ(CountOf(kept.calls, "glDrawArrays"), 2u);
  });
}

}  // namespace
