#include "platform/ThreadExitKey.h"

ThreadExitKey::ThreadExitKey(void (*atEnd)(void*)) noexcept
    : made_(pthread_key_create(&key_, atEnd) == 0) {}

ThreadExitKey::~ThreadExitKey() {
  if (made_) {
    pthread_key_delete(key_);
  }
}

bool ThreadExitKey::Arm() noexcept {
  if (!made_) {
    return false;
  }
  // Any value but null makes the thread's end call atEnd.
  return pthread_getspecific(key_) != nullptr || pthread_setspecific(key_, this) == 0;
}
