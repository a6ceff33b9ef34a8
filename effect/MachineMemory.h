// What the machine has and can give a new block. The query is replaceable
// so that tests can play a machine of any size: in process through
// SetMachineMemoryQuery, and in a loaded test build of the module through
// the probe it exports (TestProbe.h), which sets the same query.
#pragma once

#include <cstdint>

struct MachineMemory {
  // What the machine can give now: available physical memory plus free swap.
  std::uint64_t availableBytes = 0;
  // The machine's physical memory, of which the safety margin is a part.
  std::uint64_t totalBytes = 0;
};

using MachineMemoryQuery = MachineMemory (*)();

// The machine now, through the current query.
MachineMemory QueryMachineMemory();

// Reads MemAvailable, SwapFree and MemTotal from /proc/meminfo; all zero when
// it cannot be read, so that no block is risked on a machine we cannot see.
MachineMemory ReadMachineMemoryFromSystem();

#if SNOOZLE_TEST_HOOKS
// Replaces the query; null restores the system query. The test build only:
// the shipped one always asks the system.
void SetMachineMemoryQuery(MachineMemoryQuery query);
#endif
