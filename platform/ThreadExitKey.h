// Clean-up at the end of a thread that its owner can withdraw: a POSIX
// thread key whose destructor runs on a thread that ends after Arm, until
// the key itself is deleted. Unlike a thread_local object with a
// destructor, it registers nothing with the C++ runtime, so it neither
// keeps a shared object mapped after its last unload nor calls into one
// that is gone.
#pragma once

#include <pthread.h>

class ThreadExitKey {
 public:
  // atEnd runs on each armed thread as it ends, after the thread's
  // thread_local objects are gone (its constant-initialised ones stay
  // readable); it may arm the key again, and then runs again.
  explicit ThreadExitKey(void (*atEnd)(void*)) noexcept;
  // Deletes the key: no thread's end runs atEnd any more.
  ~ThreadExitKey();
  ThreadExitKey(const ThreadExitKey&) = delete;
  ThreadExitKey& operator=(const ThreadExitKey&) = delete;

  // Makes the calling thread's end run atEnd. False when the key could not
  // be made (no clean-up then).
  bool Arm() noexcept;

 private:
  pthread_key_t key_{};
  bool made_ = false;
};
