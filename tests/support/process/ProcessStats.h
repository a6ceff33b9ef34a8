// The process's resident memory and processor time as the kernel reports
// them: a loaded module's allocations count, since it runs in the process.
#pragma once

#include <cstdint>

namespace process_stats {

// Resident set size now, in bytes (/proc/self/statm).
std::int64_t ResidentBytes();
// Peak resident set size since start or the last ResetPeakResident, in
// bytes (VmHWM of /proc/self/status).
std::int64_t PeakResidentBytes();
// Sets the peak back to the current resident size; false when the kernel
// does not allow it.
bool ResetPeakResident();

// Processor time of every thread of the process so far (user and system),
// in seconds.
double ProcessCpuSeconds();

// Whether resident memory follows the heap: not under the address checker,
// whose quarantine keeps freed blocks resident for a while and whose shadow
// memory grows with every block, nor under the thread checker, whose shadow
// memory grows with every address touched.
bool ResidentMemoryMeaningful();

inline constexpr double kMiB = 1024.0 * 1024.0;

}  // namespace process_stats
