#include "BindingStates.h"

#include <glbinding/AbstractFunction.h>
#include <glbinding/Binding.h>

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <set>
#include <thread>

#include "GL_base.h"
#include "GlProcessState.h"

namespace FXGL {

namespace {

// Reaches the state bookkeeping glbinding keeps for its own subclasses.
struct StateAccess : glbinding::AbstractFunction {
  using glbinding::AbstractFunction::provideState;
  using glbinding::AbstractFunction::s_maxpos;

  // The position of the state the calling thread uses now: glbinding keeps
  // it per thread and shows only the state itself.
  static int CurrentPosition() {
    using StateOf = State& (glbinding::AbstractFunction::*)() const;
    const StateOf stateOf = &StateAccess::state;
    const glbinding::AbstractFunction& function = glbinding::Binding::Clear;
    const State& current = (function.*stateOf)();
    return static_cast<int>(&current - (function.*(&StateAccess::m_states)).data());
  }
};

// Shared by the threads inside OpenGL, exclusive for growth. A thread
// waiting for the exclusive hold keeps new shared holds out, so that frames
// rendered back to back on other threads cannot keep it waiting for ever.
class StatesLock {
 public:
  void LockShared() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !writing_ && writersWaiting_ == 0; });
    ++readers_;
  }
  void UnlockShared() {
    std::lock_guard lock(mutex_);
    if (--readers_ == 0) changed_.notify_all();
  }
  void Lock() {
    std::unique_lock lock(mutex_);
    ++writersWaiting_;
    changed_.wait(lock, [this] { return !writing_ && readers_ == 0; });
    --writersWaiting_;
    writing_ = true;
  }
  void Unlock() {
    std::lock_guard lock(mutex_);
    writing_ = false;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int readers_ = 0;
  int writersWaiting_ = 0;
  bool writing_ = false;
};

// The module's registrations with glbinding.
struct Registrations {
  std::mutex mutex;  // one registration or switch at a time
  std::set<glbinding::ContextHandle> known;
  bool provided = false;
  // The state glbinding gives the next new context: one past the last one
  // it gave this module.
  int nextPosition = 0;
};

}  // namespace

// Held by the GL layer's process state (GlProcessState.h), made before, and
// so destroyed after, the registry and the common data, whose records
// switch contexts as they are destroyed at the unload.
struct BindingStatesStorage {
  StatesLock statesLock;
  Registrations registrations;
};

void BindingStatesDeleter::operator()(BindingStatesStorage* storage) const { delete storage; }

BindingStatesHolder MakeBindingStates() { return BindingStatesHolder(new BindingStatesStorage()); }

namespace {

StatesLock& GetStatesLock() { return GlState().bindingStates->statesLock; }

Registrations& GetRegistrations() { return GlState().bindingStates->registrations; }

// How deep the calling thread is in BindingUseScopes.
thread_local constinit int tUseDepth = 0;

// Registers a context glbinding may not know and makes it the calling
// thread's; the registration lock is held.
void Register(Registrations& registrations, glbinding::ContextHandle context) {
  glbinding::Binding::initialize(context, true, false);
  // initialize returns early for a handle glbinding already knows, without
  // taking it as the thread's current context: take it explicitly.
  glbinding::Binding::useContext(context);
  registrations.known.insert(context);
  registrations.nextPosition =
      std::max(registrations.nextPosition, StateAccess::CurrentPosition() + 1);
}

}  // namespace

int ProvidedBindingContexts() {
  const int threads = static_cast<int>(std::thread::hardware_concurrency());
  return std::max(64, 2 * threads + 2);
}

int BindingStateCapacity() { return StateAccess::s_maxpos + 1; }

int CurrentBindingPosition() { return StateAccess::CurrentPosition(); }

void UseBindingContext(glbinding::ContextHandle context) {
  Registrations& registrations = GetRegistrations();
  {
    std::lock_guard lock(registrations.mutex);
    if (registrations.known.count(context) != 0) {
      glbinding::Binding::useContext(context);
      return;
    }
    if (registrations.provided && registrations.nextPosition < BindingStateCapacity()) {
      Register(registrations, context);
      return;
    }
  }
  // The states grow for this context: not while this thread itself is
  // inside OpenGL, which would wait for itself.
  if (tUseDepth > 0) {
    FXGL_RaiseFault(FaultResourceCreate);
  }
  StatesLock& states = GetStatesLock();
  states.Lock();
  try {
    std::lock_guard lock(registrations.mutex);
    if (!registrations.provided) {
      // A second copy of the module finds them provided already and leaves
      // them.
      if (BindingStateCapacity() < ProvidedBindingContexts()) {
        StateAccess::provideState(ProvidedBindingContexts() - 1);
      }
      registrations.provided = true;
    }
    if (registrations.nextPosition >= BindingStateCapacity()) {
      StateAccess::provideState(std::max(registrations.nextPosition, 2 * BindingStateCapacity()));
    }
    Register(registrations, context);
  } catch (...) {
    states.Unlock();
    throw;
  }
  states.Unlock();
}

BindingUseScope::BindingUseScope() {
  if (tUseDepth == 0) {
    GetStatesLock().LockShared();
  }
  ++tUseDepth;
}

BindingUseScope::~BindingUseScope() {
  if (--tUseDepth == 0) {
    GetStatesLock().UnlockShared();
  }
}

}  // namespace FXGL
