// The load counters of a test build of the module. In the shipped build
// (SNOOZLE_TEST_HOOKS 0) nothing here exists and the loads count nothing.
#pragma once

#include <cstdint>

#include "effect/TestProbe.h"

#if SNOOZLE_TEST_HOOKS
namespace load_counters {

void AddBusyLoop(std::int64_t steps);
// The render block is freed within its frame: its size as the allocator
// gave it is taken here, while it is still allocated.
void AddRenderBlock(const double* block, std::int64_t elements);
void AddLeakBlock(const double* block, std::int64_t elements);

SnoozleTestProbe Read();
void Reset();

}  // namespace load_counters
#endif
