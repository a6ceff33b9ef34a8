// Global set-up whose legacy context cannot be created: the platform refuses
// the process's first wglCreateContext. The module's platform reads the
// setting from the environment at its first call, so it is made before any
// module is loaded, and the case runs in a process of its own, whose first
// module loading sees it.
#include <gtest/gtest.h>

#include <cstdlib>

#include "OwnProcess.h"
#include "global_setup_fixture.h"

namespace {

using namespace global_setup;

const bool kPlatformFaultsSet = setenv("SNOOZLE_PLATFORM_FAULTS", "wglCreateContext@1", 1) == 0;

// The rendering thread then makes its context by the legacy path itself
// (there is no common context to share with) and renders; a second set-up
// opens the common context.
TEST_F(GlobalSetupTest, FailsWith4AndTheNextRenderMakesItsOwnContext) {
  EXPECT_PASSES_IN_OWN_PROCESS([&] {
    ASSERT_TRUE(kPlatformFaultsSet);
    ExpectPlatformFailureHandled({FX_Err_NONE, FX_Err_NONE});
  });
}

}  // namespace
