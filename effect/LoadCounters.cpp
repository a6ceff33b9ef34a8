/*
 * Keeps the test build's load counts in one record guarded by a mutex. Each Add call updates its
 * fields under the lock, Read returns a copy and Reset clears the record.
 */
#include "effect/LoadCounters.h"

#include <malloc.h>

#include <cstddef>

#include "sdk/ThreadSafety.h"

namespace load_counters {
namespace {

Mutex gMutex;
Counts gCounts GUARDED_BY(gMutex);

}  // namespace

void AddBusyLoop(std::int64_t steps) {
  const MutexLock lock(gMutex);
  ++gCounts.busyLoops;
  gCounts.busyLoopSteps += static_cast<std::uint64_t>(steps);
}

void AddRenderBlock(const double* block, std::int64_t elements) {
  // Measured before the lock is taken; the allocator may report more bytes than elements x 8.
  const std::size_t bytes = malloc_usable_size(const_cast<double*>(block));
  const MutexLock lock(gMutex);
  ++gCounts.renderBlocks;
  gCounts.lastRenderBlockElements = elements;
  gCounts.lastRenderBlockBytes = bytes;
}

void AddLeakBlock(const double* block, std::int64_t elements) {
  const MutexLock lock(gMutex);
  ++gCounts.leakBlocks;
  gCounts.lastLeakBlock = block;
  gCounts.lastLeakBlockElements = elements;
}

Counts Read() {
  const MutexLock lock(gMutex);
  return gCounts;
}

void Reset() {
  const MutexLock lock(gMutex);
  gCounts = Counts{};
}

}  // namespace load_counters
