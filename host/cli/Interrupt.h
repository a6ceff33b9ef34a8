// Ctrl-C during a render: the first SIGINT asks the render to start no
// further frame, so that the frames done so far are summed up; a second one
// ends the process as SIGINT does by default.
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

}  // namespace fxcli
