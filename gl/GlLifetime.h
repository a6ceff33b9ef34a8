// The GL layer's owner, for the owner of the module's state
// (effect/ModuleLifetime.h): glbinding's states and their lock, the hidden
// windows waiting for their release, the per-thread render data registry,
// the common record, and the release of a rendering thread's render data
// when the thread ends (GlProcessState.h holds them, in their order). One GlLifetime, made when
// the module is loaded, makes that state and makes it the one the layer
// uses; its end, when the module is unloaded, destroys what a host left
// without set-down and withdraws the thread-end release, so that no
// thread's end calls into an unloaded file. A program with no such owner
// (the layer's own tests) gets the state at its first use, kept to the
// process's end (ProcessStateSlot.h).
#pragma once

namespace FXGL {

class GlLifetime {
 public:
  GlLifetime();
  ~GlLifetime();
  GlLifetime(const GlLifetime&) = delete;
  GlLifetime& operator=(const GlLifetime&) = delete;
};

}  // namespace FXGL
