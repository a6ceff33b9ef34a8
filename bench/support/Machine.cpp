/*
 * Builds the Markdown machine description from Linux /proc files, uname and a bare GL context's
 * renderer text. A missing field reads "unknown" and a failed uname gives "unknown".
 */
#include "bench/support/Machine.h"

#include <sys/utsname.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/headless_gl/HeadlessGlContext.h"

namespace bench {
namespace {

// The value after the colon of the first line that starts with key.
std::string ProcField(const char* path, const std::string& key) {
  std::ifstream file(path);
  std::string line;
  while (std::getline(file, line)) {
    // rfind(key, 0) matches only at the line's start; the caller's "model\t" key keeps the "model
    // name" line from matching "model".
    if (line.rfind(key, 0) == 0) {
      const auto colon = line.find(':');
      if (colon == std::string::npos) continue;
      const auto start = line.find_first_not_of(" \t", colon + 1);
      // Empty when nothing follows the colon.
      return start == std::string::npos ? std::string() : line.substr(start);
    }
  }
  return "unknown";
}

std::string KernelText() {
  utsname name{};
  if (uname(&name) != 0) return "unknown";
  return std::string(name.sysname) + " " + name.release;
}

std::string MemoryText() {
  // MemTotal is in kB: 16384000 / 1048576 prints as 15.6 GiB. If the field is "unknown" the read
  // fails and the value stays 0.
  std::istringstream kib(ProcField("/proc/meminfo", "MemTotal"));
  double value = 0;
  kib >> value;
  std::ostringstream out;
  out.precision(3);
  out << value / (1024.0 * 1024.0) << " GiB";
  return out.str();
}

}  // namespace

std::string LoadAverage() {
  std::ifstream file("/proc/loadavg");
  std::string oneMinute;
  // The first whitespace-separated field, or empty if the file cannot be read.
  file >> oneMinute;
  return oneMinute;
}

std::string MachineDescription() {
  std::ostringstream out;
  out << "- CPU: " << ProcField("/proc/cpuinfo", "model name") << " (family "
      << ProcField("/proc/cpuinfo", "cpu family") << ", model "
      << ProcField("/proc/cpuinfo", "model\t") << "), " << std::thread::hardware_concurrency()
      << " cores\n"
      << "- memory: " << MemoryText() << "\n"
      << "- OpenGL: " << GlRendererText() << "\n"
      << "- kernel: " << KernelText() << "\n";
  return out.str();
}

}  // namespace bench
