#include "FileChecks.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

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

bool output_writable(const std::string& path) {
  if (is_folder(path)) {
    fmt::print(stderr, "error: --output {}: a folder, not a file\n", path);
    return false;
  }
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd >= 0) {
    ::close(fd);
    ::unlink(path.c_str());
    return true;
  }
  if (errno == EEXIST) fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd >= 0) {
    ::close(fd);
    return true;
  }
  const int error = errno;
  if (error == ENOENT || error == ENOTDIR) {
    fmt::print(stderr, "error: --output {}: the folder {} does not exist\n", path, folder_of(path));
  } else {
    fmt::print(stderr, "error: --output {}: cannot write there: {}\n", path, std::strerror(error));
  }
  return false;
}

}  // namespace fxcli
