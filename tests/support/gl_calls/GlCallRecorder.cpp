/*
 * Records each glbinding call except glGetError. A record holds the calling thread, that thread's
 * context, the name, the arguments as text and the last argument when it reads as a float. Context
 * switches are logged per thread as well. Every accessor copies under the listener's mutex, so a
 * reader gets a consistent prefix of the log while other threads keep calling. A hook, if one is
 * set, runs after each recorded call.
 */
#include "tests/support/gl_calls/GlCallRecorder.h"

#include <glbinding/AbstractFunction.h>
#include <glbinding/AbstractValue.h>
#include <glbinding/Value.h>
#include <glbinding/gl/types.h>

#include <algorithm>
#include <mutex>

#include "tests/support/gl_calls/GlValues.h"

class GlCallRecorder::Listener : public gl_calls::GlCallListener {
 public:
  void OnCall(const glbinding::FunctionCall& call) override {
    const std::string name = call.function->name();
    // Returns before recording and before the hook, so error queries never show in the log.
    if (name == "glGetError") return;
    // The context is the observer's per-thread record, as last switched to while a listener lived.
    GlCall recorded{std::this_thread::get_id(), gl_calls::CurrentContextOfThread(), name, {}, {}};
    for (const glbinding::AbstractValue* value : call.parameters) {
      recorded.arguments.push_back(value->asString());
    }
    if (!call.parameters.empty()) {
      gl::GLfloat last = 0.0f;
      // lastFloat is assigned only when the last parameter reads as a float.
      if (gl_calls::ReadValue(call.parameters.back(), last)) recorded.lastFloat = last;
    }
    // The hook is copied under the lock and run after the lock is released. A hook can therefore
    // call back into the recorder, calls() for one, and setHook can replace it meanwhile.
    std::function<void(const GlCall&)> runHook;
    {
      std::lock_guard lock(mutex);
      calls.push_back(recorded);
      runHook = hook;
    }
    if (runHook) runHook(recorded);
  }

  void OnContextSwitch(glbinding::ContextHandle context) override {
    std::lock_guard lock(mutex);
    // Switches are never cleared: clear() empties only the calls.
    switches.emplace_back(std::this_thread::get_id(), context);
  }

  mutable std::mutex mutex;
  std::vector<GlCall> calls;
  std::vector<std::pair<std::thread::id, glbinding::ContextHandle>> switches;
  std::function<void(const GlCall&)> hook;
};

GlCallRecorder::GlCallRecorder()
    : listener_(std::make_shared<Listener>()), subscription_(listener_) {}

GlCallRecorder::~GlCallRecorder() = default;

std::vector<GlCall> GlCallRecorder::calls() const {
  std::lock_guard lock(listener_->mutex);
  // A copy, so the caller reads it without holding the lock.
  return listener_->calls;
}

std::vector<std::string> GlCallRecorder::names() const {
  std::vector<std::string> result;
  // Built from a single snapshot, so one result reflects one moment of the log.
  for (const GlCall& call : calls()) result.push_back(call.name);
  return result;
}

std::vector<GlCall> GlCallRecorder::callsOf(const std::string& name) const {
  std::vector<GlCall> result;
  for (const GlCall& call : calls()) {
    if (call.name == name) result.push_back(call);
  }
  return result;
}

std::size_t GlCallRecorder::size() const {
  std::lock_guard lock(listener_->mutex);
  return listener_->calls.size();
}

void GlCallRecorder::clear() {
  std::lock_guard lock(listener_->mutex);
  listener_->calls.clear();
}

// from indexes the whole log across all threads. Pass a size() taken earlier to see only the calls
// made since.
std::vector<GlCall> GlCallRecorder::callsOn(std::thread::id thread, std::size_t from) const {
  std::lock_guard lock(listener_->mutex);
  std::vector<GlCall> result;
  for (std::size_t i = from; i < listener_->calls.size(); ++i) {
    if (listener_->calls[i].thread == thread) result.push_back(listener_->calls[i]);
  }
  return result;
}

// Distinct contexts in first-switch order: switches A, B, A on one thread give {A, B}.
std::vector<glbinding::ContextHandle> GlCallRecorder::contextsOn(std::thread::id thread) const {
  std::lock_guard lock(listener_->mutex);
  std::vector<glbinding::ContextHandle> result;
  for (const auto& [switchThread, context] : listener_->switches) {
    if (switchThread == thread &&
        std::find(result.begin(), result.end(), context) == result.end()) {
      result.push_back(context);
    }
  }
  return result;
}

void GlCallRecorder::setHook(std::function<void(const GlCall&)> hook) {
  std::lock_guard lock(listener_->mutex);
  listener_->hook = std::move(hook);
}

// Keeps, in order and with repeats, the names that appear in wanted.
std::vector<std::string> OnlyNames(const std::vector<std::string>& names,
                                   const std::vector<std::string>& wanted) {
  std::vector<std::string> result;
  for (const std::string& name : names) {
    if (std::find(wanted.begin(), wanted.end(), name) != wanted.end()) result.push_back(name);
  }
  return result;
}

// Like OnlyNames, but over recorded calls and with a set for the lookup.
std::vector<std::string> NamesAmong(const std::vector<GlCall>& calls,
                                    const std::set<std::string>& wanted) {
  std::vector<std::string> names;
  for (const GlCall& call : calls) {
    if (wanted.count(call.name) != 0) names.push_back(call.name);
  }
  return names;
}

// Number of calls with exactly this name.
std::size_t CountOf(const std::vector<GlCall>& calls, std::string_view name) {
  return static_cast<std::size_t>(std::count_if(
      calls.begin(), calls.end(), [&](const GlCall& call) { return call.name == name; }));
}
