#include "tests/support/own_process/OwnProcess.h"

#include <gtest/gtest-spi.h>

#include <cstdio>
#include <cstdlib>

namespace own_process {

void RunAndExit(const std::function<void()>& body) {
  // In the child, gtest forwards no result to its printers: the failures
  // are caught here and written to standard error, which the parent shows
  // when the case fails.
  ::testing::TestPartResultArray results;
  {
    const ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &results);
    body();
  }
  int failures = 0;
  for (int i = 0; i < results.size(); ++i) {
    const ::testing::TestPartResult& result = results.GetTestPartResult(i);
    if (!result.failed()) continue;
    ++failures;
    std::fprintf(stderr, "%s:%d: Failure\n%s\n", result.file_name() ? result.file_name() : "?",
                 result.line_number(), result.message());
  }
  std::fflush(nullptr);
  // As gtest's own death tests end theirs: the case's fixture is still
  // alive here (a host, its threads, a loaded module), so no static
  // destructor may run after it.
  std::_Exit(failures == 0 ? 0 : 1);
}

void UseFreshProcesses() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }

}  // namespace own_process
