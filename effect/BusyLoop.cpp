#include "effect/BusyLoop.h"

#include "effect/LoadArithmetic.h"
#include "effect/LoadCounters.h"

void RunBusyLoop(std::int32_t cpuLoad) {
  // One loop for both builds; only the test build reads the count.
  std::int64_t steps = 0;
  BusyLoop(BusyLoopBound(cpuLoad), [&steps] { ++steps; });
#if SNOOZLE_TEST_HOOKS
  load_counters::AddBusyLoop(steps);
#else
  static_cast<void>(steps);
#endif
}
