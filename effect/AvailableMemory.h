// What the machine can give a new block: available physical memory plus
// free swap. The query is replaceable so tests can play a small machine.
#pragma once

#include <cstdint>

using AvailableMemoryQuery = std::uint64_t (*)();

// Bytes the machine can give now, through the current query.
std::uint64_t AvailableMemoryBytes();

// Reads MemAvailable and SwapFree from /proc/meminfo; 0 when it cannot be
// read, so that no block is risked on a machine we cannot see.
std::uint64_t ReadAvailableMemoryFromSystem();

// Replaces the query; null restores the system query.
void SetAvailableMemoryQuery(AvailableMemoryQuery query);
