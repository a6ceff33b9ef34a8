// Where a layer of the module finds its process-wide state: the state its
// owner made and installed, or, in a program with no owner, one made at its
// first use and kept to the process's end.
//
// Each layer has one owner, named XxxLifetime (PlatformLifetime,
// FXGL::GlLifetime, EffectLifetime), which the module's owner
// (effect/ModuleLifetime.h) makes when the module file is loaded and
// destroys when it is unloaded; one state, XxxProcessState, whose member
// order is its teardown order; one slot for it, defined constinit in the
// owner's source file; and one accessor, XxxState(), through which all of
// the layer's code reaches the state. A program that links the layers
// without the module's owner (the layers' own tests) has no owner: each
// accessor then makes the layer's state at its first use and keeps it.
//
// It lives here, in the lowest layer that the others all include (the GL
// layer and the effect build on the platform, which depends on EGL only),
// beside ThreadExitKey.h, the other half of the lifetime machinery.
//
// The installed pointer is a plain one, written only by the owner: when the
// module file is loaded, before the host can send a command, and when it is
// unloaded, after the host's last command and once the thread-exit keys
// are deleted, so that no thread of the module runs meanwhile. The file's
// loading and unloading order those writes against every read.
#pragma once

#include <mutex>
#include <type_traits>

template <typename State>
class ProcessStateSlot {
 public:
  constexpr ProcessStateSlot() noexcept = default;
  ProcessStateSlot(const ProcessStateSlot&) = delete;
  ProcessStateSlot& operator=(const ProcessStateSlot&) = delete;

  // The owner's making: makes the state and installs it.
  void Make() { installed_ = new State(); }

  // The owner's end: destroys the installed state, which stays installed
  // while it goes (the members destroyed then reach those made before them
  // through the accessor), then withdraws it.
  void Destroy() noexcept {
    delete installed_;
    installed_ = nullptr;
  }

  // The installed state; with none, the one made at the first call and kept
  // to the process's end.
  State& Get() {
    // Nothing to run at the process's end or at the unload: the slot
    // outlives every use of it.
    static_assert(std::is_trivially_destructible_v<ProcessStateSlot>);
    if (installed_ != nullptr) {
      return *installed_;
    }
    std::call_once(standaloneOnce_, [this] { standalone_ = new State(); });
    return *standalone_;
  }

 private:
  State* installed_ = nullptr;
  std::once_flag standaloneOnce_;
  State* standalone_ = nullptr;
};
