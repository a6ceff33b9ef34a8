#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "WorldOps.h"
#include "effect_host_fixture.h"

namespace {

using fxhost::Depth;
using fxhost::World;

class DispatchTest : public EffectHostTest, public ::testing::WithParamInterface<FX_Cmd> {};

TEST_P(DispatchTest, SelectorWithoutHandlerReturnsZeroAndTouchesNothing) {
  World output = fxhost::make_test_pattern(8, 4, Depth::k8, 2);
  const World before = output;
  unsigned char extra[64];
  std::memset(extra, 0x5C, sizeof(extra));

  const fxhost::CommandResult result = host().run_command(GetParam(), extra, &output);

  EXPECT_EQ(result.err, FX_Err_NONE);
  const FX_OutData zero{};
  EXPECT_EQ(std::memcmp(&result.out, &zero, sizeof(zero)), 0) << "out-data untouched";
  EXPECT_TRUE(fxhost::same_pixels(output, before));
  EXPECT_TRUE(output.padding_intact());
  for (const unsigned char byte : extra) {
    ASSERT_EQ(byte, 0x5C) << "extra record untouched";
  }
  EXPECT_EQ(host().log().size(), Count(fxhost::call::kEntryPoint)) << "no callback or suite used";
}

INSTANTIATE_TEST_SUITE_P(Unhandled, DispatchTest,
                         ::testing::Values(2, 5, 6, 7, 8, 9, 10, 11, 12, 15, 16, 17, 18, 19, 20, 21,
                                           22, 25, 100, -1, INT32_MIN, INT32_MAX));

using HandlerCodeTest = EffectHostTest;

TEST_F(HandlerCodeTest, NonZeroCodeOfAHandlerIsReturnedExactly) {
  host().faults().fail_call(fxhost::call::kGetNewEffectForEffect, 1, 1234);
  EXPECT_EQ(host().update_params_ui().err, 1234);
}

TEST_F(HandlerCodeTest, ThrownSuiteRefusalComesBackAs516) {
  host().faults().refuse_suite(kFXANSISuite);
  EXPECT_EQ(host().about().err, FX_Err_MISSING_SUITE);
}

}  // namespace
