// The GL layer's process-wide state, owned by a GlLifetime (GlLifetime.h).
// Not part of the layer's interface.
//
// Each part is defined, made and destroyed by the file that owns it, and
// reached only through that file's functions; the state holds the parts by
// pointer, in the order of their teardown, and so needs none of their
// headers.
#pragma once

#include <memory>

#include "platform/ThreadExitKey.h"

namespace FXGL {

// The parts, each defined in the source named beside it.
struct BindingStatesStorage;     // BindingStates.cpp
class PendingWindows;            // PendingWindows.cpp
struct FXGL_RenderDataRegistry;  // internal/RenderDataRegistry.h, GL_registry.cpp
struct CommonDataSlot;           // GL_registry.cpp

// Destroys a part where its type is complete: each overload is defined in
// the part's source.
struct GlStatePartDeleter {
  void operator()(BindingStatesStorage* part) const;
  void operator()(PendingWindows* part) const;
  void operator()(FXGL_RenderDataRegistry* part) const;
  void operator()(CommonDataSlot* part) const;
};
template <typename Part>
using GlStatePart = std::unique_ptr<Part, GlStatePartDeleter>;

// Make the parts, by their owners.
GlStatePart<BindingStatesStorage> MakeBindingStates();
GlStatePart<PendingWindows> MakePendingWindows();
GlStatePart<FXGL_RenderDataRegistry> MakeRenderDataRegistry();
GlStatePart<CommonDataSlot> MakeCommonDataSlot();

// Run by a thread's end (see threadExit below): destroys the thread's render
// data on that thread, its context current and its window destroyed by its
// creator, and releases what records released elsewhere left for it
// (GL_registry.cpp).
void ReleaseEndingThread(void*);

// Its members are made in this order and destroyed in reverse when the
// module is unloaded; each member's destruction may use those above it.
struct GlProcessState {
  // glbinding's per-context states: the lock that keeps them from growing
  // while a thread of the module is inside OpenGL, and the module's
  // registrations. Records destroyed below still switch contexts.
  GlStatePart<BindingStatesStorage> bindingStates = MakeBindingStates();
  // Windows and classes that records released on threads other than their
  // creators' left; its end releases what the unloading thread still may.
  GlStatePart<PendingWindows> pendingWindows = MakePendingWindows();
  // Render data a host left registered (no set-down) are destroyed here,
  // on the unloading thread: their objects deleted in their own context,
  // their contexts deleted, their windows handed to pendingWindows.
  GlStatePart<FXGL_RenderDataRegistry> registry = MakeRenderDataRegistry();
  // The common record a host left (no set-down), read and replaced under a
  // lock of its own.
  GlStatePart<CommonDataSlot> commonData = MakeCommonDataSlot();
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
