/*
 * The hooks read and change the same shared state the platform calls go through, each under that
 * state's mutex, so a setting takes effect from the next platform call on any thread. Fault rules
 * are kept per function name and compared with that function's running call count. Reset clears
 * the settings, counts and log, while the records of contexts, windows, classes and device
 * contexts stay, so CountLiveObjects still sees what a test left behind.
 */
#include "platform/PlatformTestHooks.h"
#include "platform/internal/PlatformState.h"

using namespace platform_detail;

namespace platform_hooks {

void FailCall(const std::string& function, int nth, bool fromThenOn) {
  State& state = GetState();
  MutexLock lock(state.mutex);
  // The rule stores an absolute call number, not a countdown: with 3 calls already counted and nth
  // 2, it targets call 5, the second from now.
  state.faults[function] = FaultRule{state.calls[function] + nth, fromThenOn};
}

void SetWglExtensions(const std::string& extensions) {
  State& state = GetState();
  MutexLock lock(state.mutex);
  state.wglExtensions = extensions;
}

int CallCount(const std::string& function) {
  State& state = GetState();
  MutexLock lock(state.mutex);
  const auto found = state.calls.find(function);
  // find is used instead of operator[], so asking about a function never called adds no entry and
  // answers 0.
  return found == state.calls.end() ? 0 : found->second;
}

void RecordCalls(bool record) {
  State& state = GetState();
  MutexLock lock(state.mutex);
  state.recordingCalls = record;
}

std::vector<std::string> RecordedCalls() {
  State& state = GetState();
  MutexLock lock(state.mutex);
  // The log is copied out under the lock, so the caller's vector does not change as later calls
  // are logged.
  return state.callLog;
}

void ObserveCalls(std::function<void(const std::string&)> observer) {
  State& state = GetState();
  MutexLock lock(state.mutex);
  state.callObserver = std::move(observer);
}

void Reset() {
  State& state = GetState();
  MutexLock lock(state.mutex);
  state.callObserver = nullptr;
  // Counts are cleared together with the fault rules, since each rule's target is an absolute
  // count that would no longer match a reset count.
  state.calls.clear();
  state.recordingCalls = false;
  state.callLog.clear();
  state.faults.clear();
  state.wglExtensions = DefaultWglExtensions();
}

EGLContext EglContextOf(HGLRC context) {
  State& state = GetState();
  MutexLock lock(state.mutex);
  // Handles made here are looked up first, then handles that wrap contexts made elsewhere, so both
  // kinds answer.
  const auto found = state.contexts.find(context);
  if (found != state.contexts.end()) {
    return found->second->context;
  }
  const auto foreign = state.foreignContexts.find(context);
  return foreign != state.foreignContexts.end() ? foreign->second->context : EGL_NO_CONTEXT;
}

LiveObjects CountLiveObjects() {
  State& state = GetState();
  MutexLock lock(state.mutex);
  // Only the maps of records made here are measured; foreignContexts and foreignDeviceContexts are
  // not read.
  return LiveObjects{static_cast<int>(state.contexts.size()),
                     static_cast<int>(state.windows.size()), static_cast<int>(state.classes.size()),
                     static_cast<int>(state.deviceContexts.size())};
}

}  // namespace platform_hooks
