// Global set-up whose legacy context cannot be created: the platform refuses
// the process's first wglCreateContext. The module's platform reads the
// setting from the environment at its first call, so it is made before any
// module is loaded.
#include <gtest/gtest.h>

#include <cstdlib>

#include "global_setup_fixture.h"

namespace {

using namespace global_setup;

const bool kPlatformFaultsSet = setenv("SNOOZLE_PLATFORM_FAULTS", "wglCreateContext@1", 1) == 0;

// The rendering thread then makes its context by the legacy path itself
// (there is no common context to share with) and renders; a second set-up
// opens the common context.
TEST_F(GlobalSetupTest, FailsWith4AndTheNextRenderMakesItsOwnContext) {
  ASSERT_TRUE(kPlatformFaultsSet);
  ExpectPlatformFailureHandled({FX_Err_NONE, FX_Err_NONE});
}

}  // namespace
