// The GL layer's process-wide state, owned by a GlLifetime (GlLifetime.h).
// Not part of the layer's interface.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gl/BindingStates.h"
#include "gl/GL_base.h"
#include "gl/GL_registry.h"
#include "platform/ThreadExitKey.h"
#include "platform/Win32Platform.h"
#include "sdk/ThreadSafety.h"

namespace FXGL {

// Hidden windows and their classes waiting for a thread that may release
// them (PendingWindows.cpp), reached through FXGL_ReleaseWindow and
// FXGL_ReleasePendingWindows (PendingWindows.h).
struct PendingWindow {
  HWND window;  // null once destroyed
  std::string className;
  std::uint64_t creator;
};

class PendingWindows {
 public:
  PendingWindows() = default;
  PendingWindows(const PendingWindows&) = delete;
  PendingWindows& operator=(const PendingWindows&) = delete;
  // The module's unload: releases what it still can.
  ~PendingWindows();

  void Add(PendingWindow pending);
  // Destroys the waiting windows the calling thread created, and
  // unregisters the waiting classes whose windows are gone.
  void ReleaseAll();

 private:
  Mutex mutex_;
  std::vector<PendingWindow> pending_ GUARDED_BY(mutex_);
};

// The common record, read and replaced under a lock of its own.
struct CommonDataSlot {
  Mutex mutex;
  std::shared_ptr<FXGL_EffectCommonData> record GUARDED_BY(mutex);
};

// Run by a thread's end (see threadExit below): destroys the thread's render
// data on that thread, its context current and its window destroyed by its
// creator, and releases what records released elsewhere left for it.
void ReleaseEndingThread(void*);

// Its members are made in this order and destroyed in reverse when the
// module is unloaded; each member's destruction may use those above it.
struct GlProcessState {
  // glbinding's per-context states: the lock that keeps them from growing
  // while a thread of the module is inside OpenGL, and the module's
  // registrations. Records destroyed below still switch contexts.
  BindingStatesHolder bindingStates = MakeBindingStates();
  // Windows and classes that records released on threads other than their
  // creators' left; its end releases what the unloading thread still may.
  PendingWindows pendingWindows;
  // Render data a host left registered (no set-down) are destroyed here,
  // on the unloading thread: their objects deleted in their own context,
  // their contexts deleted, their windows handed to pendingWindows.
  FXGL_RenderDataRegistry registry;
  // The common record a host left (no set-down).
  CommonDataSlot commonData;
  // Armed on every thread that gets render data or opens a context; made
  // last and so deleted first, before anything it would reach is gone.
  ThreadExitKey threadExit{&ReleaseEndingThread};
};

// The installed state, or, in a program with no owner, one kept to the end
// (ProcessStateSlot.h).
GlProcessState& GlState();

// Makes the calling thread's end run ReleaseEndingThread.
void ReleaseAtThreadEnd();

}  // namespace FXGL
