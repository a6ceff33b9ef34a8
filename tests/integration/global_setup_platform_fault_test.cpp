// Global set-up on a platform that refuses a step of context creation, one
// case per step. The module's platform reads its faults from the
// environment at its first call, once per process, so each case runs in a
// process of its own: a child that sets the fault before it loads the
// module.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ostream>

#include "tests/integration/global_setup_fixture.h"

namespace {

using namespace global_setup;

struct PlatformFaultCase {
  const char* name;
  const char* faults;  // SNOOZLE_PLATFORM_FAULTS
  PlatformFailure expected;
};

std::ostream& operator<<(std::ostream& out, const PlatformFaultCase& c) { return out << c.name; }

const PlatformFaultCase kCases[] = {
    // The legacy context of set-up cannot be created: the rendering thread
    // then makes its context by the legacy path itself (there is no common
    // context to share with) and renders; a second set-up opens the common
    // context.
    {"ContextCreation", "wglCreateContext@1", {FX_Err_NONE, FX_Err_NONE}},
    // No pixel format at all: nothing is made, and the render's GPU stage
    // fails on the same step (4, with the copy of the input already in the
    // output).
    {"PixelFormat", "ChoosePixelFormat@1+", {FX_Err_OUT_OF_MEMORY, FX_Err_OUT_OF_MEMORY}},
};

class PlatformFaultTest : public GlobalSetupTest,
                          public ::testing::WithParamInterface<PlatformFaultCase> {};

TEST_P(PlatformFaultTest, FailsWith4AndTheHostsNextCommandsGetWhatTheFaultLeaves) {
  // The child runs this program again for this case alone, so its module
  // is loaded, and its platform set, for the first time there.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ::testing::TestPartResultArray failures;
        {
          ::testing::ScopedFakeTestPartResultReporter reporter(
              ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &failures);
          if (setenv("SNOOZLE_PLATFORM_FAULTS", GetParam().faults, 1) == 0) {
            ExpectPlatformFailureHandled(GetParam().expected);
          } else {
            ADD_FAILURE() << "the fault could not be set";
          }
        }
        for (int i = 0; i < failures.size(); ++i) {
          const ::testing::TestPartResult& failure = failures.GetTestPartResult(i);
          std::fprintf(stderr, "%s:%d: %s\n", failure.file_name() ? failure.file_name() : "?",
                       failure.line_number(), failure.message());
        }
        std::fflush(stderr);
        std::_Exit(failures.size() == 0 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Steps, PlatformFaultTest, ::testing::ValuesIn(kCases),
                         [](const auto& step) { return std::string(step.param.name); });

}  // namespace
