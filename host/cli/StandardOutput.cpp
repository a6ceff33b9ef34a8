/*
 * Writes to standard output until the first failure; after that, print_out refuses every write,
 * and standard_output_error returns the first failure's errno.
 */
#include "host/cli/StandardOutput.h"

#include <atomic>
#include <cerrno>
#include <cstdio>

namespace fxcli {

namespace {

std::atomic<int> lost_errno{0};

}  // namespace

bool print_out(std::string_view text) {
  if (lost_errno.load() != 0) return false;
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0)
    return true;
  // EIO stands in when the write failed without setting errno, so the stored value is never 0.
  const int error = errno != 0 ? errno : EIO;
  int expected = 0;
  // Only the first error is kept, even when several threads fail at once.
  lost_errno.compare_exchange_strong(expected, error);
  return false;
}

int standard_output_error() { return lost_errno.load(); }

}  // namespace fxcli
