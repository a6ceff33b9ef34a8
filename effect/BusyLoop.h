// The processor load: a loop of divisions whose results are stored and
// never read. The accumulator is volatile, so every step loads it, divides
// and stores the remainder back; nothing can be removed or merged.
#pragma once

#include <cstdint>

// Runs the loop for a load and returns nothing; see BusyLoopSteps for the
// number of steps it makes.
void RunBusyLoop(std::int32_t cpuLoad);

// The loop itself, with a hook called once per step. RunBusyLoop's hook
// counts the steps in both builds, and the test build hands the count to
// its load counters; tests and benchmarks run the loop with hooks of their
// own.
template <typename OnStep>
void BusyLoop(std::int64_t bound, OnStep&& onStep) {
  volatile std::int32_t accumulator = 1;
  std::int64_t counter = 1;
  // While the counter fits in 32 bits: the 32-bit signed remainder.
  for (; counter < bound && counter <= INT32_MAX; ++counter) {
    accumulator = accumulator % static_cast<std::int32_t>(counter);
    onStep();
  }
  // Beyond that the remainder is taken in 64 bits.
  volatile std::int64_t wide = accumulator;
  for (; counter < bound; ++counter) {
    wide = wide % counter;
    onStep();
  }
}
