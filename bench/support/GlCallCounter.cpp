/*
 * Keeps one process-wide counting state fed by glbinding's callbacks. The after-call callback
 * bumps a per-function count while counting is on, and the context-switch callback switches each
 * context's callback mask on, or back off once counting stops. A GlCallCounter turns counting on
 * when constructed and off when destroyed. Readers sum or copy the counts under the same mutex.
 */
#include "GlCallCounter.h"

#include <glbinding/AbstractFunction.h>
#include <glbinding/Binding.h>
#include <glbinding/FunctionCall.h>
#include <glbinding/callbacks.h>

#include <atomic>
#include <mutex>
#include <set>
#include <stdexcept>

namespace bench {
namespace {

struct CounterState {
  std::atomic<bool> counting{false};
  std::mutex mutex;
  std::map<std::string, std::int64_t> counts;
  // Contexts whose callback mask the counter switched on.
  std::set<glbinding::ContextHandle> masked;
};

CounterState& State() {
  // Allocated and never deleted, so it outlives static destruction for any late callback.
  static CounterState* const state = new CounterState();
  return *state;
}

// Called by glbinding (under its own lock) on the thread that switches.
void OnContextSwitch(glbinding::ContextHandle context) {
  CounterState& state = State();
  std::lock_guard lock(state.mutex);
  if (state.counting) {
    // insert().second is true only for a context not yet recorded, so each context's mask is set
    // once per counting spell.
    if (state.masked.insert(context).second) {
      glbinding::setCallbackMask(glbinding::CallbackMask::After);
    }
  } else if (state.masked.erase(context) != 0) {
    glbinding::setCallbackMask(glbinding::CallbackMask::None);
  }
}

void OnCall(const glbinding::FunctionCall& call) {
  CounterState& state = State();
  // The atomic check before locking lets calls made outside a counter's life skip the mutex.
  if (!state.counting) return;
  std::lock_guard lock(state.mutex);
  ++state.counts[call.function->name()];
}

void InstallOnce() {
  // The static's initialiser runs once, so the callbacks are added only once however many counters
  // are made.
  static const bool installed = [] {
    glbinding::Binding::addContextSwitchCallback(OnContextSwitch);
    glbinding::setAfterCallback(OnCall);
    return true;
  }();
  (void)installed;
}

}  // namespace

GlCallCounter::GlCallCounter() {
  InstallOnce();
  CounterState& state = State();
  std::lock_guard lock(state.mutex);
  // Throws before clearing, so the live counter's counts survive.
  if (state.counting) throw std::logic_error("one GL call counter at a time");
  state.counts.clear();
  state.counting = true;
}

GlCallCounter::~GlCallCounter() {
  CounterState& state = State();
  std::lock_guard lock(state.mutex);
  state.counting = false;
}

std::int64_t GlCallCounter::Total() const {
  CounterState& state = State();
  std::lock_guard lock(state.mutex);
  std::int64_t total = 0;
  for (const auto& [name, count] : state.counts) total += count;
  return total;
}

std::int64_t GlCallCounter::Of(const std::string& function) const {
  CounterState& state = State();
  std::lock_guard lock(state.mutex);
  const auto found = state.counts.find(function);
  return found == state.counts.end() ? 0 : found->second;
}

std::map<std::string, std::int64_t> GlCallCounter::ByFunction() const {
  CounterState& state = State();
  std::lock_guard lock(state.mutex);
  return state.counts;
}

}  // namespace bench
