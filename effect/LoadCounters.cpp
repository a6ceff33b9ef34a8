#include "LoadCounters.h"

#include <mutex>

namespace load_counters {
namespace {

std::mutex gMutex;
SnoozleTestProbe gCounts{};

}  // namespace

void AddBusyLoop(std::int64_t steps) {
  const std::lock_guard lock(gMutex);
  ++gCounts.busyLoops;
  gCounts.busyLoopSteps += static_cast<std::uint64_t>(steps);
}

void AddRenderBlock(std::int64_t elements) {
  const std::lock_guard lock(gMutex);
  ++gCounts.renderBlocks;
  gCounts.lastRenderBlockElements = elements;
}

void AddLeakBlock(const double* block, std::int64_t elements) {
  const std::lock_guard lock(gMutex);
  ++gCounts.leakBlocks;
  gCounts.lastLeakBlock = block;
  gCounts.lastLeakBlockElements = elements;
}

SnoozleTestProbe Read() {
  const std::lock_guard lock(gMutex);
  return gCounts;
}

void Reset() {
  const std::lock_guard lock(gMutex);
  gCounts = SnoozleTestProbe{};
}

}  // namespace load_counters
