// Hidden windows and their classes, released under the platform's rules: a
// window is destroyed only by the thread that created it, and its class
// is unregistered only once no window of it remains. A record released on
// another thread leaves its window and class here. The GL layer's own
// paths release them on a thread that may: the creating thread's next
// context opening, its next teardown of a record or its end, or, once that
// thread has ended and its windows with it, any thread's; the module's
// unload takes a last look.
#include "gl/PendingWindows.h"

#include <atomic>
#include <utility>
#include <vector>

#include "gl/internal/GlProcessState.h"
#include "sdk/ThreadSafety.h"

namespace FXGL {

// A hidden window and its class waiting for a thread that may release them.
struct PendingWindow {
  HWND window;  // null once destroyed
  std::string className;
  std::uint64_t creator;
};

// The windows and classes waiting, held by the GL layer's process state.
class PendingWindows {
 public:
  PendingWindows() = default;
  PendingWindows(const PendingWindows&) = delete;
  PendingWindows& operator=(const PendingWindows&) = delete;
  // The module's unload: releases what it still can.
  ~PendingWindows();

  void Add(PendingWindow pending) EXCLUDES(mutex_);
  // Destroys the waiting windows the calling thread created, and
  // unregisters the waiting classes whose windows are gone.
  void ReleaseAll() EXCLUDES(mutex_);

 private:
  Mutex mutex_;
  std::vector<PendingWindow> pending_ GUARDED_BY(mutex_);
};

void GlStatePartDeleter::operator()(PendingWindows* part) const { delete part; }

GlStatePart<PendingWindows> MakePendingWindows() {
  return GlStatePart<PendingWindows>(new PendingWindows());
}

namespace {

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

std::atomic<std::uint64_t> gThreadTokenCounter{0};
thread_local constinit std::uint64_t tThreadToken = 0;

}  // namespace

PendingWindows::~PendingWindows() { ReleaseAll(); }

void PendingWindows::Add(PendingWindow pending) {
  MutexLock lock(mutex_);
  pending_.push_back(std::move(pending));
}

void PendingWindows::ReleaseAll() {
  const std::uint64_t self = FXGL_ThreadToken();
  MutexLock lock(mutex_);
  std::erase_if(pending_, [self](PendingWindow& pending) { return Release(pending, self); });
}

std::uint64_t FXGL_ThreadToken() {
  if (tThreadToken == 0) {
    tThreadToken = ++gThreadTokenCounter;
  }
  return tThreadToken;
}

void FXGL_ReleaseWindow(HWND window, const std::string& className, std::uint64_t creator) {
  PendingWindows& pendingWindows = *GlState().pendingWindows;
  // What earlier teardowns left for this thread goes first.
  pendingWindows.ReleaseAll();
  if (window == nullptr && className.empty()) {
    return;
  }
  PendingWindow pending{window, className, creator};
  if (!Release(pending, FXGL_ThreadToken())) {
    pendingWindows.Add(std::move(pending));
  }
}

void FXGL_ReleasePendingWindows() { GlState().pendingWindows->ReleaseAll(); }

}  // namespace FXGL
