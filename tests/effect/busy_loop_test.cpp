/*
 * Counts the steps BusyLoop makes for a bound: one per value from one while below the bound. So
 * bound n gives n minus one steps, and bounds of one or less give none.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "effect/BusyLoop.h"

namespace {

std::int64_t CountSteps(std::int64_t bound) {
  std::int64_t steps = 0;
  BusyLoop(bound, [&] { ++steps; });
  return steps;
}

TEST(BusyLoopTest, CountsFromOneWhileBelowTheBound) {
  EXPECT_EQ(CountSteps(999'999), 999'998);
  EXPECT_EQ(CountSteps(2'999'997), 2'999'996);
}

TEST(BusyLoopTest, BoundOfOneOrLessMakesNoStep) {
  for (const std::int64_t bound : {std::int64_t{-1}, std::int64_t{0}, std::int64_t{1}}) {
    EXPECT_EQ(CountSteps(bound), 0) << bound;
  }
  EXPECT_EQ(CountSteps(2), 1);
}

}  // namespace
