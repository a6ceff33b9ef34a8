#include "BusyLoop.h"

#include "LoadArithmetic.h"

void RunBusyLoop(std::int32_t cpuLoad) {
  BusyLoop(BusyLoopBound(cpuLoad), [] {});
}
