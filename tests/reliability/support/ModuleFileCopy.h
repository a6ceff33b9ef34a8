// The module file copied under a name of its own, which the dynamic loader
// loads as a second copy of the module, beside the one loaded from the
// original file: two modules built on this code in one process.
#pragma once

#include <filesystem>
#include <string>

class ModuleFileCopy {
 public:
  // Copies the module file at `original` into the temporary folder, under
  // a name no other copy of this process has.
  explicit ModuleFileCopy(const std::string& original);
  // Removes the file; a copy still loaded stays mapped.
  ~ModuleFileCopy();
  ModuleFileCopy(const ModuleFileCopy&) = delete;
  ModuleFileCopy& operator=(const ModuleFileCopy&) = delete;

  std::string path() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};
