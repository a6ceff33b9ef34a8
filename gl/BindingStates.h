// glbinding's per-context states, and the module's rules for using them
// from many threads.
//
// glbinding keeps, for every OpenGL function, one state per context it has
// been told about, in a vector it grows when it meets a context beyond the
// vector's end. Growing moves every state and frees the old ones, so it
// must never happen while a thread calls OpenGL through them; and glbinding
// does not serialise its own registration of new contexts, so two threads
// registering at once can be given one state between them. Hence:
//  - every registration and context switch of the module goes through
//    UseBindingContext, one at a time;
//  - a thread of the module calls OpenGL only inside a BindingUseScope;
//  - states grow only inside an exclusive hold, while no thread of the
//    module is inside a BindingUseScope. They are provided up front for
//    more contexts than a process usually has alive at once (the platform
//    hands a deleted context's handle out again), so this is rare: only
//    when more contexts are alive at once than ever before and past that
//    number, and then the registering thread waits for the frames in
//    flight to leave OpenGL.
// Contexts that code outside this module registers with the same glbinding
// are seen only at the module's next registration.
#pragma once

#include <glbinding/ContextHandle.h>

#include <memory>

namespace FXGL {

// The module's bookkeeping of the states (the lock and the registrations),
// held by the GL layer's process state (GlProcessState.h).
struct BindingStatesStorage;
struct BindingStatesDeleter {
  void operator()(BindingStatesStorage* storage) const;
};
using BindingStatesHolder = std::unique_ptr<BindingStatesStorage, BindingStatesDeleter>;
BindingStatesHolder MakeBindingStates();

// Contexts alive at once that glbinding can take without growing its
// states: at least 64, and twice the hardware threads and then some.
int ProvidedBindingContexts();

// How many contexts glbinding's states have room for now, whoever provided
// them.
int BindingStateCapacity();

// The position of the glbinding state the calling thread uses now.
int CurrentBindingPosition();

// Points glbinding at the context on the calling thread, registering it
// first when the module has not met it before: on the first registration
// of this module copy, states are provided for ProvidedBindingContexts()
// contexts in all unless glbinding has room already, and whenever a new
// context would take a state beyond the room there is, the states grow
// first. Both happen inside an exclusive hold. Throws FXGL_Fault when the
// states would have to grow while the calling thread itself is inside a
// BindingUseScope, and std::bad_alloc when they cannot be allocated.
void UseBindingContext(glbinding::ContextHandle context);

// Marks the calling thread as inside OpenGL for its lifetime: the states
// do not grow meanwhile. A thread may nest scopes; a thread waiting for
// growth lets scopes of other threads that began before it end first and
// makes new ones wait.
class BindingUseScope {
 public:
  BindingUseScope();
  ~BindingUseScope();
  BindingUseScope(const BindingUseScope&) = delete;
  BindingUseScope& operator=(const BindingUseScope&) = delete;
};

}  // namespace FXGL
