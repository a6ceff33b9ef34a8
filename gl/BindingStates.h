// glbinding's per-context states, and the module's rules for using them
// from many threads.
//
// glbinding keeps, for every OpenGL function, one state per context it has
// been told about, in a vector it grows when a new context's state would be
// past the vector's end. Growing moves every state and frees the old ones,
// so it must never happen while a thread calls OpenGL through them; and
// glbinding gives a new context the state after the last one any code in
// the process registered, by a count it does not show. Hence:
//  - a thread of the module calls OpenGL only inside a BindingUseScope;
//  - the module registers with glbinding only inside an exclusive hold,
//    while no thread of any copy of the module in the process is inside a
//    BindingUseScope: copies share one lock, found through glbinding;
//  - it registers ahead of need, a batch of stand-in handles at a time,
//    and a context new to the module takes the state of a free one: only
//    when the module's contexts hold them all does a new context wait for
//    the frames in flight to leave OpenGL (the platform hands a deleted
//    context's handle out again, so this is rare).
//  - after every batch it keeps one registered slot unused, and states for
//    kForeignContextRoom contexts more: the next few contexts other code
//    registers fit without growth, and glbinding 2.1 releasing the context
//    registered right after a batch, which drops the state before it too,
//    drops that unused one;
//  - every command, its thread's end and the unload give the calling
//    thread back glbinding's state for it (SaveBindingThreadState).
// Code outside the module that registers more contexts than that grows
// the states in its own time; see docs/OPENGL.md.
#pragma once

#include <glbinding/ContextHandle.h>

namespace FXGL {

// The states the module registers with glbinding at a time: at least 64,
// and twice the hardware threads and then some.
int ProvidedBindingContexts();

// The contexts of others that fit, after each batch, in the states the
// module provides.
inline constexpr int kForeignContextRoom = 8;

// How many contexts glbinding's states have room for now, whoever provided
// them.
int BindingStateCapacity();

// The position of the glbinding state the calling thread uses now.
int CurrentBindingPosition();

// How many threads wait to register with glbinding until no thread of any
// copy of the module is inside OpenGL any more.
int BindingRegistrationsWaiting();

// Points glbinding at the context's state on the calling thread. A context
// the module has not met takes a registered state no context holds; when
// there is none, ProvidedBindingContexts() more are registered (glbinding
// growing its states for them) inside the exclusive hold. Throws
// FXGL_Fault when that would be needed while the calling thread itself is
// inside a BindingUseScope, or when 4,096 states are held, and
// std::bad_alloc when they cannot be allocated.
void UseBindingContext(glbinding::ContextHandle context);

// glbinding's state for one thread: the handle of the context it last
// switched to and the position of the state its calls go through, which
// glbinding keeps in thread-local variables of its library and shows
// neither of. library is glbinding as loaded, null when its thread-local
// layout is not the one this code knows (then nothing is saved or given
// back).
struct BindingThreadState {
  const void* library = nullptr;
  glbinding::ContextHandle context = 0;
  int position = -1;
};

// The calling thread's state in glbinding now.
BindingThreadState SaveBindingThreadState();
// Makes it the calling thread's state again, without calling into
// glbinding: no context is registered, no context-switch callback runs.
// Needs nothing of the module's state (the unload gives it back after that
// state is gone).
void RestoreBindingThreadState(const BindingThreadState& saved);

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
