#include "host/cli/Interrupt.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "host/ReplacedFile.h"
#include "host/cli/ExitCodes.h"

namespace fxcli {

namespace {

// Written by the handler, read by the render threads: lock-free, so safe
// in a signal handler.
std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// write(2) only: the handler may run in the middle of any other output.
void say(const char* text) {
  const ssize_t written = ::write(STDERR_FILENO, text, std::strlen(text));
  (void)written;  // nothing to be done about a lost message here
}

extern "C" void on_interrupt(int) {
  interrupted.store(true);
  // A frame may last long: the Ctrl-C is acknowledged now, not at its end.
  say("\ninterrupt (Ctrl-C): stopping after the frames under way; Ctrl-C again to quit now\n");
}

extern "C" void on_signal_while_writing(int signal) {
  fxhost::ReplacedFile::discard_pending();
  if (signal == SIGINT) {
    say("\ninterrupted (Ctrl-C) while writing the output: it is not written\n");
    ::_exit(kExitInterrupted);
  }
  // The signal, sent again, ends the process as it would have without
  // fxhost's handler once this returns.
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

}  // namespace

InterruptScope::InterruptScope() {
  interrupted.store(false);
  struct sigaction action {};
  action.sa_handler = on_interrupt;
  sigemptyset(&action.sa_mask);
  // The handler is taken away as it runs: a second Ctrl-C ends the process.
  action.sa_flags = SA_RESTART | SA_RESETHAND;
  sigaction(SIGINT, &action, &previous_);
}

InterruptScope::~InterruptScope() { sigaction(SIGINT, &previous_, nullptr); }

bool InterruptScope::requested() { return interrupted.load(); }

WriteInterruptScope::WriteInterruptScope() {
  struct sigaction action {};
  action.sa_handler = on_signal_while_writing;
  sigemptyset(&action.sa_mask);
  for (const int signal : kSignals) sigaddset(&action.sa_mask, signal);
  // Not reset as it runs: a second signal, delivered to another thread
  // while the first one's handler has not yet removed the temporary file,
  // must not end the process before it has.
  action.sa_flags = SA_RESTART;
  for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &action, &previous_[i]);
}

WriteInterruptScope::~WriteInterruptScope() {
  for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &previous_[i], nullptr);
}

}  // namespace fxcli
