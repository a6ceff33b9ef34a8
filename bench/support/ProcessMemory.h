// The process's resident memory as the kernel reports it.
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

inline constexpr double kMiB = 1024.0 * 1024.0;

}  // namespace bench
