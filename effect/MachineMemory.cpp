/*
 * Gives the machine's memory as a MachineMemory. QueryMachineMemory returns the test hook's answer
 * when a hook is installed; otherwise it parses /proc/meminfo through ReadMachineMemoryFromSystem.
 */
#include "effect/MachineMemory.h"

#include <atomic>
#include <cstdio>

#if SNOOZLE_TEST_HOOKS
namespace {

// Atomic because a test may install or clear the hook while module threads are querying.
std::atomic<MachineMemoryQuery> gMachineMemoryQuery{nullptr};

}  // namespace
#endif

MachineMemory ReadMachineMemoryFromSystem() {
  std::FILE* file = std::fopen("/proc/meminfo", "r");
  if (file == nullptr) {
    return MachineMemory{};
  }
  std::uint64_t availableKiB = 0;
  std::uint64_t swapFreeKiB = 0;
  std::uint64_t totalKiB = 0;
  bool haveAvailable = false;
  bool haveTotal = false;
  char line[256];
  while (std::fgets(line, sizeof(line), file) != nullptr) {
    unsigned long long kib = 0;
    if (std::sscanf(line, "MemAvailable: %llu kB", &kib) == 1) {
      availableKiB = kib;
      haveAvailable = true;
    } else if (std::sscanf(line, "SwapFree: %llu kB", &kib) == 1) {
      swapFreeKiB = kib;
    } else if (std::sscanf(line, "MemTotal: %llu kB", &kib) == 1) {
      totalKiB = kib;
      haveTotal = true;
    }
  }
  std::fclose(file);
  // SwapFree may be absent, and then counts as 0; without MemAvailable or MemTotal the machine is
  // reported as all zero.
  if (!haveAvailable || !haveTotal) {
    return MachineMemory{};
  }
  // Example: MemAvailable 2000000 kB and SwapFree 1000000 kB give 3072000000 available bytes, and
  // MemTotal 8000000 kB gives 8192000000.
  return MachineMemory{(availableKiB + swapFreeKiB) * 1024u, totalKiB * 1024u};
}

MachineMemory QueryMachineMemory() {
#if SNOOZLE_TEST_HOOKS
  if (const MachineMemoryQuery query = gMachineMemoryQuery.load(); query != nullptr) {
    return query();
  }
#endif
  return ReadMachineMemoryFromSystem();
}

#if SNOOZLE_TEST_HOOKS
void SetMachineMemoryQuery(MachineMemoryQuery query) { gMachineMemoryQuery.store(query); }
#endif
