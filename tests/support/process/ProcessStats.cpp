/*
 * Reads the process's memory figures from the kernel's /proc files and its processor time from
 * getrusage, afresh on each call; ResetPeakResident lowers the peak that PeakResidentBytes reports
 * afterwards.
 */
#include "tests/support/process/ProcessStats.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace process_stats {

std::int64_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  std::int64_t sizePages = 0;
  std::int64_t residentPages = 0;
  // The second field counts resident pages; when the file cannot be read both stay 0, so the
  // result is 0.
  statm >> sizePages >> residentPages;
  return residentPages * sysconf(_SC_PAGESIZE);
}

std::int64_t PeakResidentBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    long long kib = 0;
    // Every line other than VmHWM fails the match; a file without one gives 0.
    if (std::sscanf(line.c_str(), "VmHWM: %lld kB", &kib) == 1) return kib * 1024;
  }
  return 0;
}

bool ResetPeakResident() {
  // "5" resets the peak resident size to the current one (Linux 4.0 on).
  std::ofstream clearRefs("/proc/self/clear_refs");
  clearRefs << "5";
  clearRefs.flush();
  return static_cast<bool>(clearRefs);
}

double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) * 1e-6;
  };
  // User and system time are added, e.g. 1.5 s plus 0.25 s gives 1.75 s.
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

bool ResidentMemoryMeaningful() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  return false;
#else
  return true;
#endif
}

}  // namespace process_stats
