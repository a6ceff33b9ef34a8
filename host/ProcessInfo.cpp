/*
 * Reads facts about the running process from the Linux /proc/self files, scanning text lines or
 * following a link, with a fixed fallback when the entry is absent.
 */
#include "host/ProcessInfo.h"

#include <unistd.h>

#include <fstream>
#include <string>

namespace fxhost {

uint64_t peak_resident_bytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // The value is in kB, hence the factor 1024; stoull skips the spaces after the label.
    if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6)) * 1024;  // kB
  }
  return 0;
}

mode_t file_creation_mask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0)
      return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
  }
  return 022;
}

std::string executable_path() {
  std::string path(4096, '\0');
  const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
  if (n <= 0) return {};
  path.resize(static_cast<size_t>(n));
  return path;
}

}  // namespace fxhost
