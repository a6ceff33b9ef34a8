#include "BusyLoop.h"

#include "LoadArithmetic.h"
#include "LoadCounters.h"

void RunBusyLoop(std::int32_t cpuLoad) {
#if SNOOZLE_TEST_HOOKS
  std::int64_t steps = 0;
  BusyLoop(BusyLoopBound(cpuLoad), [&steps] { ++steps; });
  load_counters::AddBusyLoop(steps);
#else
  BusyLoop(BusyLoopBound(cpuLoad), [] {});
#endif
}
