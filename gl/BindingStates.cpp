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
    // A second copy of the module finds them provided already and leaves
    // them: growing them now could move states the first copy's threads use.
    if (BindingStateCapacity() < ProvidedBindingContexts()) {
      StateAccess::provideState(ProvidedBindingContexts() - 1);
    }
  });
}

int BindingStateCapacity() { return StateAccess::s_maxpos + 1; }

}  // namespace FXGL
