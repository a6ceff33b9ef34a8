// The load counters of a test build of the module. In the shipped build
// (SNOOZLE_TEST_HOOKS 0) nothing here exists and the loads count nothing.
#pragma once

#include <cstdint>

#if SNOOZLE_TEST_HOOKS
namespace load_counters {

// What the loads did since the last reset; the probe (TestProbe.cpp) hands
// them out with the platform's live objects.
struct Counts {
  std::uint64_t busyLoops = 0;
  std::uint64_t busyLoopSteps = 0;
  std::uint64_t renderBlocks = 0;
  std::int64_t lastRenderBlockElements = 0;
  std::uint64_t lastRenderBlockBytes = 0;
  std::uint64_t leakBlocks = 0;
  const double* lastLeakBlock = nullptr;
  std::int64_t lastLeakBlockElements = 0;
};

void AddBusyLoop(std::int64_t steps);
// The render block is freed within its frame: its size as the allocator
// gave it is taken here, while it is still allocated.
void AddRenderBlock(const double* block, std::int64_t elements);
void AddLeakBlock(const double* block, std::int64_t elements);

Counts Read();
void Reset();

}  // namespace load_counters
#endif
