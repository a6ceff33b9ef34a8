// A file replaced in one step: the new content goes to a temporary file of
// its own beside the target, is flushed to the disk, and is renamed over the
// target only when complete. Whatever fails, the target is either the old
// file, whole, or the new one, whole; nothing is removed but the temporary
// file this object created.
#pragma once

#include <cstdio>
#include <string>

namespace fxhost {

// The path a write to `path` replaces: a symbolic link's final target (so
// that the link stays a link), else the path itself.
std::string replaced_path(const std::string& path);

class ReplacedFile {
 public:
  // Creates the temporary file in the target's folder, with the permissions
  // a new file gets there. Throws HostError (the cause named) when it
  // cannot, or when the target is there but is not a regular file (a
  // device, a pipe, a folder), which is never replaced.
  explicit ReplacedFile(const std::string& target);
  // Removes the temporary file unless commit() put it in place.
  ~ReplacedFile();
  ReplacedFile(const ReplacedFile&) = delete;
  ReplacedFile& operator=(const ReplacedFile&) = delete;

  std::FILE* file() const { return file_; }

  // Flushes the content to the disk and renames it over the target. Throws
  // HostError naming the cause (e.g. "No space left on device"); the
  // temporary file is then removed and the target is as it was.
  void commit();

  // For a signal handler ending the process during a write: removes the
  // temporary file being written, if any. Async-signal-safe.
  static void discard_pending() noexcept;

 private:
  std::string shown_;  // as the user named it
  std::string target_;
  std::string temporary_;
  std::FILE* file_ = nullptr;
};

}  // namespace fxhost
