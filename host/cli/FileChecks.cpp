#include "host/cli/FileChecks.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "host/ReplacedFile.h"
#include "host/cli/ExitCodes.h"

namespace fxcli {

namespace {

bool is_folder(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_directory(path, error);
}

// The folder a file of this path goes into, as the user would name it.
std::string folder_of(const std::string& path) {
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  return parent.empty() ? std::string(".") : parent.string();
}

// The nearest part of `folder` that is there: the file standing where a
// folder should be.
std::string file_above(const std::string& folder) {
  std::filesystem::path part(folder);
  std::error_code error;
  while (!part.empty() && !std::filesystem::exists(part, error)) part = part.parent_path();
  return part.empty() ? folder : part.string();
}

}  // namespace

bool input_readable(const std::string& path) {
  if (is_folder(path)) {
    fmt::print(stderr, "error: --input {}: a folder, not a PNG file\n", path);
    return false;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    fmt::print(stderr, "error: --input {}: {}\n", path, std::strerror(errno));
    return false;
  }
  ::close(fd);
  return true;
}

int output_writable(const std::string& path) {
  if (is_folder(path)) {
    fmt::print(stderr, "error: --output {}: a folder, not a file\n", path);
    return kExitFailed;
  }
  // The file is replaced whole (a link's target in the link's place), so
  // what counts is that it is a regular file, if there, and that its
  // folder takes a new file.
  const std::string target = fxhost::replaced_path(path);
  struct stat existing {};
  if (::stat(target.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
    fmt::print(stderr,
               "error: --output {}: not a regular file (a device, a pipe or a socket); fxhost "
               "writes a PNG file it can replace whole: name a file\n",
               path);
    return kExitUsage;
  }
  const std::string folder = folder_of(target);
  std::string trial = (std::filesystem::path(folder) / ".fxhost-trial.XXXXXX").string();
  const int fd = ::mkostemp(trial.data(), O_CLOEXEC);
  if (fd >= 0) {
    ::close(fd);
    ::unlink(trial.c_str());
    return kExitOk;
  }
  const int error = errno;
  if (error == ENOENT) {
    fmt::print(stderr, "error: --output {}: the folder {} does not exist\n", path, folder);
  } else if (error == ENOTDIR) {
    fmt::print(stderr, "error: --output {}: {} is a file, not a folder\n", path,
               file_above(folder));
  } else {
    fmt::print(stderr, "error: --output {}: cannot write there: {}\n", path, std::strerror(error));
  }
  return kExitFailed;
}

}  // namespace fxcli
