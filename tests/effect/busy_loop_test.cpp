#include <gtest/gtest.h>

#include <cstdint>

#include "BusyLoop.h"
#include "LoadArithmetic.h"

namespace {

std::int64_t CountSteps(std::int64_t bound) {
  std::int64_t steps = 0;
  BusyLoop(bound, [&] { ++steps; });
  return steps;
}

TEST(BusyLoopTest, MakesTheComputedNumberOfSteps) {
  for (const std::int32_t load : {-2, 0, 1, 3}) {
    EXPECT_EQ(CountSteps(BusyLoopBound(load)), BusyLoopSteps(load)) << "load " << load;
  }
  EXPECT_EQ(CountSteps(BusyLoopBound(1)), 999'998);
}

TEST(BusyLoopTest, BoundOfOneOrLessMakesNoStep) {
  for (const std::int64_t bound : {std::int64_t{-1}, std::int64_t{0}, std::int64_t{1}}) {
    EXPECT_EQ(CountSteps(bound), 0) << bound;
  }
  EXPECT_EQ(CountSteps(2), 1);
}

}  // namespace
