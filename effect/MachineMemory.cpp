#include "MachineMemory.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#if SNOOZLE_TEST_HOOKS
#include <unistd.h>
#endif

namespace {

std::atomic<MachineMemoryQuery> gMachineMemoryQuery{nullptr};

#if SNOOZLE_TEST_HOOKS
// The test build can play a machine of SNOOZLE_TEST_MACHINE_BYTES bytes on
// which this process runs alone: what it has resident is what is missing
// from the available memory, so blocks the module holds count as they do on
// a real machine.
constexpr const char* kFakeMachineVariable = "SNOOZLE_TEST_MACHINE_BYTES";

std::uint64_t ResidentBytesOfThisProcess() {
  std::FILE* file = std::fopen("/proc/self/statm", "r");
  if (file == nullptr) {
    return 0;
  }
  unsigned long long pages = 0;
  unsigned long long resident = 0;
  const int read = std::fscanf(file, "%llu %llu", &pages, &resident);
  std::fclose(file);
  const long pageSize = sysconf(_SC_PAGESIZE);
  return read == 2 && pageSize > 0 ? resident * static_cast<std::uint64_t>(pageSize) : 0;
}

bool ReadFakeMachine(MachineMemory& machine) {
  const char* text = std::getenv(kFakeMachineVariable);
  if (text == nullptr || *text == '\0') {
    return false;
  }
  const std::uint64_t total = std::strtoull(text, nullptr, 10);
  const std::uint64_t resident = ResidentBytesOfThisProcess();
  machine.totalBytes = total;
  machine.availableBytes = total > resident ? total - resident : 0;
  return true;
}
#endif

}  // namespace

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
  if (!haveAvailable || !haveTotal) {
    return MachineMemory{};
  }
  return MachineMemory{(availableKiB + swapFreeKiB) * 1024u, totalKiB * 1024u};
}

MachineMemory QueryMachineMemory() {
  if (const MachineMemoryQuery query = gMachineMemoryQuery.load(); query != nullptr) {
    return query();
  }
#if SNOOZLE_TEST_HOOKS
  if (MachineMemory fake; ReadFakeMachine(fake)) {
    return fake;
  }
#endif
  return ReadMachineMemoryFromSystem();
}

void SetMachineMemoryQuery(MachineMemoryQuery query) { gMachineMemoryQuery.store(query); }
