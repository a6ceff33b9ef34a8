#include "host/ReplacedFile.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>

#include "host/HostError.h"
#include "host/ProcessInfo.h"

namespace fxhost {

namespace {

// The temporary file being written, for discard_pending(): the path is
// written before `gPendingSet` is raised and not changed while it is up.
char gPending[PATH_MAX];
std::atomic<bool> gPendingSet{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// Blocks the signals that end a process for a scope, so that a handler
// never sees the pending path half changed or a renamed file as pending.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&held, signal);
    pthread_sigmask(SIG_BLOCK, &held, &previous_);
  }
  ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t previous_{};
};

std::string cannot_write(const std::string& target, int error) {
  return fmt::format("cannot write PNG file {}: {}", target, std::strerror(error));
}

}  // namespace

std::string replaced_path(const std::string& path) {
  namespace fs = std::filesystem;
  fs::path current(path);
  // As many links as the system follows.
  for (int links = 0; links < 40; ++links) {
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(current, error))) break;
    const fs::path next = fs::read_symlink(current, error);
    if (error) break;
    current = next.is_absolute() ? next : current.parent_path() / next;
  }
  return current.string();
}

ReplacedFile::ReplacedFile(const std::string& target)
    : shown_(target), target_(replaced_path(target)) {
  struct stat existing {};
  if (::stat(target_.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
    throw HostError(fmt::format(
        "cannot write PNG file {}: not a regular file (a device, a pipe or a folder)", target));
  }
  const std::filesystem::path folder = std::filesystem::path(target_).parent_path();
  const std::string name = std::filesystem::path(target_).filename().string();
  std::string pattern =
      ((folder.empty() ? std::filesystem::path(".") : folder) / ("." + name + ".XXXXXX")).string();
  if (pattern.size() >= sizeof gPending) throw HostError(cannot_write(target, ENAMETOOLONG));
  int fd = -1;
  {
    const SignalsHeld held;
    fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) throw HostError(cannot_write(target, errno));
    std::memcpy(gPending, pattern.c_str(), pattern.size() + 1);
    gPendingSet.store(true);
  }
  temporary_ = pattern;
  // mkstemp makes the file private; a new file gets what the mask allows.
  if (::fchmod(fd, 0666 & ~file_creation_mask()) != 0 || (file_ = ::fdopen(fd, "wb")) == nullptr) {
    const int error = errno;
    ::close(fd);
    const SignalsHeld held;
    gPendingSet.store(false);
    ::unlink(temporary_.c_str());
    throw HostError(cannot_write(target, error));
  }
}

ReplacedFile::~ReplacedFile() {
  if (file_ != nullptr) std::fclose(file_);
  if (temporary_.empty()) return;
  const SignalsHeld held;
  gPendingSet.store(false);
  ::unlink(temporary_.c_str());
}

void ReplacedFile::commit() {
  std::FILE* file = file_;
  file_ = nullptr;
  errno = 0;
  int error = 0;
  if (std::fflush(file) != 0 || std::ferror(file) != 0) error = errno != 0 ? errno : EIO;
  if (error == 0 && ::fsync(::fileno(file)) != 0) error = errno;
  if (std::fclose(file) != 0 && error == 0) error = errno;
  if (error != 0) throw HostError(cannot_write(shown_, error));
  // The rename is the moment the target changes: a signal that ends the
  // process waits until it is done and the temporary file is no longer
  // pending.
  const SignalsHeld held;
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
    throw HostError(cannot_write(shown_, errno));
  }
  gPendingSet.store(false);
  temporary_.clear();
}

void ReplacedFile::discard_pending() noexcept {
  if (gPendingSet.load()) ::unlink(gPending);
}

}  // namespace fxhost
