// Global set-up on a platform whose WGL extension string lacks
// "WGL_ARB_create_context": the legacy context is made, the entry point for
// attribute-list creation is never fetched, and the context is given up. The
// module's platform reads the string from the environment at its first call,
// so it is set before any module is loaded.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/integration/global_setup_fixture.h"

namespace {

using namespace global_setup;

const bool kExtensionsSet =
    setenv("SNOOZLE_WGL_EXTENSIONS", "WGL_ARB_extensions_string WGL_ARB_pixel_format", 1) == 0;

// Without a common context a rendering thread takes the legacy path too and
// fails the same way; every context made on the way is destroyed again.
TEST_F(GlobalSetupTest, FailsWith4AndRendersStillHandBackTheirInput) {
  ASSERT_TRUE(kExtensionsSet);
  ExpectPlatformFailureHandled({FX_Err_OUT_OF_MEMORY, FX_Err_OUT_OF_MEMORY});
  if (Watching()) {
    // Set-up, the render and the second set-up each made one and gave it up.
    std::size_t made = 0;
    for (const ContextEvent& event : Events()) made += event.made ? 1 : 0;
    EXPECT_EQ(made, 3u);
  }
}

}  // namespace
