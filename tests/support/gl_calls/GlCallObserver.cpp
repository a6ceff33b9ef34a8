#include "tests/support/gl_calls/GlCallObserver.h"

#include <dlfcn.h>
#include <glbinding/AbstractFunction.h>
#include <glbinding/Binding.h>
#include <glbinding/CallbackMask.h>
#include <glbinding/callbacks.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <vector>

namespace gl_calls {
namespace {

using Listeners = std::vector<std::shared_ptr<GlCallListener>>;

struct Observer {
  std::mutex mutex;
  Listeners listeners;
};

// Never destroyed: a module may still call GL while this process's static
// objects are being destroyed.
Observer& TheObserver() {
  static Observer* const observer = new Observer;
  return *observer;
}

thread_local glbinding::ContextHandle tContext = 0;

Listeners Snapshot() {
  Observer& observer = TheObserver();
  std::lock_guard lock(observer.mutex);
  return observer.listeners;
}

// Whether glbinding has a state for the calling thread now: its per-context
// state (mask, addresses) can only be set then. glbinding's own query of it
// compares the wrong way round, and a thread's switches do not tell (the
// module gives a thread back what it had, no state included): the position
// glbinding 2.1 keeps, first in its library's thread-local block (-1 when
// none, and the block not made until the thread first uses it), does.
struct StateCount : glbinding::AbstractFunction {
  static int Last() { return s_maxpos; }
};

bool ThreadHasState() {
  static void* const library = [] {
    Dl_info info{};
    const auto inGlbinding = reinterpret_cast<std::uintptr_t>(&glbinding::Binding::useContext);
    if (dladdr(reinterpret_cast<void*>(inGlbinding), &info) == 0)
      return static_cast<void*>(nullptr);
    return dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
  }();
  void* block = nullptr;
  if (library == nullptr || dlinfo(library, RTLD_DI_TLS_DATA, &block) != 0 || block == nullptr) {
    return false;
  }
  const int position = *static_cast<const int*>(block);
  return position > -1 && position <= StateCount::Last();
}

void SetMaskOfThreadContext(bool listening) {
  if (!ThreadHasState()) return;
  glbinding::setCallbackMask(listening ? glbinding::CallbackMask::After |
                                             glbinding::CallbackMask::ParametersAndReturnValue
                                       : glbinding::CallbackMask::None);
}

void OnCall(const glbinding::FunctionCall& call) {
  for (const auto& listener : Snapshot()) listener->OnCall(call);
}

// Called by glbinding, under its own lock, on the thread that switches; ours
// is taken inside it and let go before anything calls back into glbinding,
// so the two are always taken in one order.
void OnContextSwitch(glbinding::ContextHandle context) {
  tContext = context;
  const Listeners listeners = Snapshot();
  SetMaskOfThreadContext(!listeners.empty());
  for (const auto& listener : listeners) listener->OnContextSwitch(context);
}

void InstallOnce() {
  static std::once_flag installed;
  std::call_once(installed, [] {
    glbinding::setAfterCallback(OnCall);
    glbinding::Binding::addContextSwitchCallback(OnContextSwitch);
  });
}

// Installed before main, so that every switch of every thread is seen.
const bool kInstalled = (InstallOnce(), true);

}  // namespace

GlCallSubscription::GlCallSubscription(std::shared_ptr<GlCallListener> listener)
    : listener_(std::move(listener)) {
  static_cast<void>(kInstalled);
  {
    Observer& observer = TheObserver();
    std::lock_guard lock(observer.mutex);
    observer.listeners.push_back(listener_);
  }
  SetMaskOfThreadContext(true);
}

GlCallSubscription::~GlCallSubscription() {
  bool anyLeft = false;
  {
    Observer& observer = TheObserver();
    std::lock_guard lock(observer.mutex);
    auto& listeners = observer.listeners;
    listeners.erase(std::remove(listeners.begin(), listeners.end(), listener_), listeners.end());
    anyLeft = !listeners.empty();
  }
  SetMaskOfThreadContext(anyLeft);
}

glbinding::ContextHandle CurrentContextOfThread() { return tContext; }

}  // namespace gl_calls
