// The load counters of a test build of the module. In the shipped build
// (SNOOZLE_TEST_HOOKS 0) nothing here exists and the loads count nothing.
#pragma once

#include <cstdint>

#include "TestProbe.h"

#if SNOOZLE_TEST_HOOKS
namespace load_counters {

void AddBusyLoop(std::int64_t steps);
void AddRenderBlock(std::int64_t elements);
void AddLeakBlock(const double* block, std::int64_t elements);

SnoozleTestProbe Read();
void Reset();

}  // namespace load_counters
#endif
