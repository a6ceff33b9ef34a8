/*
 * Copies a module file to its own temporary path for the copy's lifetime and removes that file on
 * destruction; a failed removal is ignored.
 */
#include "tests/reliability/support/ModuleFileCopy.h"

#include <unistd.h>

#include <atomic>
#include <system_error>

ModuleFileCopy::ModuleFileCopy(const std::string& original) {
  // Atomic, so copies made at once on several threads still get distinct numbers.
  static std::atomic<int> copies{0};
  path_ =
      std::filesystem::temp_directory_path() /
      ("RurozeraSnoozleCopy-" + std::to_string(getpid()) + "-" + std::to_string(++copies) + ".fxm");
  std::filesystem::copy_file(original, path_, std::filesystem::copy_options::overwrite_existing);
}

ModuleFileCopy::~ModuleFileCopy() {
  std::error_code ignored;
  std::filesystem::remove(path_, ignored);
}
