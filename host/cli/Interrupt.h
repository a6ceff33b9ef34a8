// Ctrl-C during a render: the first SIGINT asks the render to start no
// further frame, so that the frames done so far are summed up, and says so
// at once on standard error; a second one ends the process as SIGINT does by
// default. While the output file is written, SIGINT, SIGTERM and SIGHUP
// remove the unfinished file and end the process, leaving the old file.
#pragma once

#include <csignal>

namespace fxcli {

class InterruptScope {
 public:
  // Catches SIGINT until the scope ends.
  InterruptScope();
  ~InterruptScope();
  InterruptScope(const InterruptScope&) = delete;
  InterruptScope& operator=(const InterruptScope&) = delete;

  // Whether SIGINT came since the scope began. Safe on any thread.
  static bool requested();

 private:
  struct sigaction previous_ {};
};

// For the time the output file is written: a SIGINT ends the process with
// the exit code 130, SIGTERM and SIGHUP as they do by default, each after
// removing the temporary file (fxhost::ReplacedFile) being written.
class WriteInterruptScope {
 public:
  WriteInterruptScope();
  ~WriteInterruptScope();
  WriteInterruptScope(const WriteInterruptScope&) = delete;
  WriteInterruptScope& operator=(const WriteInterruptScope&) = delete;

 private:
  static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
  struct sigaction previous_[3]{};
};

}  // namespace fxcli
