/*
 * Estimates the bytes a new block can get as MemAvailable plus SwapFree from /proc/meminfo. The
 * estimate comes through a replaceable query that tests can set to play a small machine. The query
 * pointer is atomic, so replacing it and reading it on different threads needs no lock.
 */
#include "AvailableMemory.h"

#include <atomic>
#include <cstdio>
#include <cstring>

namespace {

std::atomic<AvailableMemoryQuery> gAvailableMemoryQuery{nullptr};

}  // namespace

std::uint64_t ReadAvailableMemoryFromSystem() {
  std::FILE* file = std::fopen("/proc/meminfo", "r");
  if (file == nullptr) {
    return 0;
  }
  std::uint64_t availableKiB = 0;
  std::uint64_t swapFreeKiB = 0;
  bool haveAvailable = false;
  char line[256];
  while (std::fgets(line, sizeof(line), file) != nullptr) {
    unsigned long long kib = 0;
    if (std::sscanf(line, "MemAvailable: %llu kB", &kib) == 1) {
      availableKiB = kib;
      haveAvailable = true;
    } else if (std::sscanf(line, "SwapFree: %llu kB", &kib) == 1) {
      swapFreeKiB = kib;
    }
  }
  std::fclose(file);
  // Without MemAvailable the figure is 0, even when SwapFree was read.
  if (!haveAvailable) {
    return 0;
  }
  // For example, 2,000,000 kB available plus 500,000 kB of swap gives 2,560,000,000 bytes.
  return (availableKiB + swapFreeKiB) * 1024u;
}

std::uint64_t AvailableMemoryBytes() {
  const AvailableMemoryQuery query = gAvailableMemoryQuery.load();
  return query != nullptr ? query() : ReadAvailableMemoryFromSystem();
}

void SetAvailableMemoryQuery(AvailableMemoryQuery query) { gAvailableMemoryQuery.store(query); }
