#include "BindingStates.h"

#include <glbinding/AbstractFunction.h>

#include <algorithm>
#include <mutex>
#include <thread>

namespace FXGL {

namespace {

// Reaches the state bookkeeping glbinding keeps for its own subclasses.
struct StateAccess : glbinding::AbstractFunction {
  using glbinding::AbstractFunction::provideState;
  using glbinding::AbstractFunction::s_maxpos;
};

}  // namespace

int ProvidedBindingContexts() {
  const int threads = static_cast<int>(std::thread::hardware_concurrency());
  return std::max(64, 2 * threads + 2);
}

void ProvideBindingStates() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Beyond whatever other users of glbinding in the process have.
    StateAccess::provideState(std::max(StateAccess::s_maxpos, 0) + ProvidedBindingContexts());
  });
}

int BindingStateCapacity() { return StateAccess::s_maxpos + 1; }

}  // namespace FXGL
