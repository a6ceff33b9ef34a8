// Global set-up on a platform that refuses every pixel format: nothing is
// made, and no render can make a context either. The module's platform reads
// the setting from the environment at its first call, so it is made before
// any module is loaded.
#include <gtest/gtest.h>

#include <cstdlib>

#include "global_setup_fixture.h"

namespace {

using namespace global_setup;

const bool kPlatformFaultsSet = setenv("SNOOZLE_PLATFORM_FAULTS", "ChoosePixelFormat@1+", 1) == 0;

// The render's GPU stage fails on the same step: 4, with the copy of the
// input already in the output.
TEST_F(GlobalSetupTest, FailsWith4AndRendersStillHandBackTheirInput) {
  ASSERT_TRUE(kPlatformFaultsSet);
  ExpectPlatformFailureHandled({FX_Err_OUT_OF_MEMORY, FX_Err_OUT_OF_MEMORY});
}

}  // namespace
