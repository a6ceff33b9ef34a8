// Hidden windows and their classes, released under the platform's rules: a
// window is destroyed only by the thread that created it, and its class
// is unregistered only once no window of it remains. A record released on
// another thread leaves its window and class here, for the creating
// thread's next command, or, once that thread has ended and its windows
// with it, for any thread's next command; the module's unload takes a last
// look.
#include <mutex>
#include <string>
#include <vector>

#include "GL_base.h"

namespace FXGL {

namespace {

struct PendingWindow {
  HWND window;  // null once destroyed
  std::string className;
  std::uint64_t creator;
};

// Unregisters a class; true when it is gone, also when it was gone before.
bool UnregisterWindowClass(const std::string& className) {
  SetLastError(0);
  return UnregisterClassA(className.c_str(), nullptr) != FALSE ||
         GetLastError() == ERROR_CLASS_DOES_NOT_EXIST;
}

// Does what the calling thread may for one window and its class; true
// when nothing of it is left.
bool Release(PendingWindow& pending, std::uint64_t self) {
  if (pending.window != nullptr && pending.creator == self) {
    SetLastError(0);
    if (DestroyWindow(pending.window) != FALSE || GetLastError() == ERROR_INVALID_WINDOW_HANDLE) {
      pending.window = nullptr;
    }
  }
  // A window of another thread that still exists keeps its class here:
  // the unregistration fails until that thread has destroyed it or ended.
  return pending.className.empty() || UnregisterWindowClass(pending.className);
}

class PendingWindows {
 public:
  PendingWindows() = default;
  PendingWindows(const PendingWindows&) = delete;
  PendingWindows& operator=(const PendingWindows&) = delete;
  // The module's unload: releases what it still can.
  ~PendingWindows() { ReleaseAll(); }

  void Add(PendingWindow pending) {
    std::lock_guard lock(mutex_);
    pending_.push_back(std::move(pending));
  }

  void ReleaseAll() {
    const std::uint64_t self = FXGL_ThreadToken();
    std::lock_guard lock(mutex_);
    std::erase_if(pending_, [self](PendingWindow& pending) { return Release(pending, self); });
  }

 private:
  std::mutex mutex_;
  std::vector<PendingWindow> pending_;
};

// Made before, and so destroyed after, the registry and the common data,
// whose records hand their windows in here; the platform's own state comes
// earlier still.
__attribute__((init_priority(102))) PendingWindows gPendingWindows;

std::atomic<std::uint64_t> gThreadTokenCounter{0};
thread_local constinit std::uint64_t tThreadToken = 0;

}  // namespace

std::uint64_t FXGL_ThreadToken() {
  if (tThreadToken == 0) {
    tThreadToken = ++gThreadTokenCounter;
  }
  return tThreadToken;
}

void FXGL_ReleaseWindow(HWND window, const std::string& className, std::uint64_t creator) {
  if (window == nullptr && className.empty()) {
    return;
  }
  PendingWindow pending{window, className, creator};
  if (!Release(pending, FXGL_ThreadToken())) {
    gPendingWindows.Add(std::move(pending));
  }
}

void FXGL_ReleasePendingWindows() { gPendingWindows.ReleaseAll(); }

}  // namespace FXGL
