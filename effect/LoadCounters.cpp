#include "LoadCounters.h"

#include <malloc.h>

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

void AddRenderBlock(const double* block, std::int64_t elements) {
  const std::size_t bytes = malloc_usable_size(const_cast<double*>(block));
  const std::lock_guard lock(gMutex);
  ++gCounts.renderBlocks;
  gCounts.lastRenderBlockElements = elements;
  gCounts.lastRenderBlockBytes = bytes;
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
