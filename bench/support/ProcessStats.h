// The process's resident memory and processor time as the kernel reports
// them.
#pragma once

#include <cstdint>

namespace bench {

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

inline constexpr double kMiB = 1024.0 * 1024.0;

}  // namespace bench
