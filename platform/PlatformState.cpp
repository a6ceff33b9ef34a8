#include "platform/internal/PlatformState.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <random>
#include <sstream>

namespace platform_detail {
namespace {

#if SNOOZLE_TEST_HOOKS
// Reads "name@n" items separated by commas; "name@n+" fails that call and
// every later one. Malformed items are skipped.
void LoadFaultsFromEnvironment(State& state) REQUIRES(state.mutex) {
  const char* text = std::getenv("SNOOZLE_PLATFORM_FAULTS");
  if (text == nullptr) {
    return;
  }
  std::istringstream items(text);
  std::string item;
  while (std::getline(items, item, ',')) {
    const auto at = item.find('@');
    if (at == std::string::npos || at == 0) {
      continue;
    }
    std::string count = item.substr(at + 1);
    FaultRule rule;
    if (!count.empty() && count.back() == '+') {
      rule.fromThenOn = true;
      count.pop_back();
    }
    char* end = nullptr;
    const long nth = std::strtol(count.c_str(), &end, 10);
    if (count.empty() || *end != '\0' || nth < 1 || nth > 1000000) {
      continue;
    }
    rule.failAt = static_cast<int>(nth);
    state.faults[item.substr(0, at)] = rule;
  }
}

#endif

// Where this copy's context handles start. A process may hold several
// copies of the platform (one per module built on it, and a module loaded
// again after an unload), and glbinding keeps its state per handle for the
// whole process: each copy starts at a random place of its own, so no copy
// hands out a handle another copy handed out before.
std::uintptr_t FirstContextHandle() {
  std::uint64_t entropy = reinterpret_cast<std::uintptr_t>(&entropy);
  try {
    std::random_device device;
    entropy = (std::uint64_t{device()} << 32) ^ device();
  } catch (...) {
    // No random device: the stack address and the clock still differ
    // between copies.
    entropy ^=
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  }
  // Bits 24 to 55 pick the range; a copy would need 2^20 contexts to reach
  // the next one.
  return static_cast<std::uintptr_t>(((entropy & 0xFFFFFFFFu) << 24) | 0x10000u);
}

void InitialiseState(State& state) {
  // Uncontended: no other thread sees the state before it is made.
  MutexLock lock(state.mutex);
  state.lastContextHandle = FirstContextHandle();
  state.wglExtensions = DefaultWglExtensions();
#if SNOOZLE_TEST_HOOKS
  // The test build of a module carries its own copy of the platform, out of
  // reach of the test driving it: it takes its settings from the
  // environment. The shipped build reads no environment variable.
  if (const char* extensions = std::getenv("SNOOZLE_WGL_EXTENSIONS")) {
    state.wglExtensions = extensions;
  }
  LoadFaultsFromEnvironment(state);
#endif
}

}  // namespace

State& GetState() {
  PlatformProcessState& process = PlatformState();
  std::call_once(process.stateOnce, [&] { InitialiseState(process.state.emplace()); });
  return *process.state;
}

void CleanUpAtThreadExit() { PlatformState().threadExit.Arm(); }

void EndThread(void*) {
  ReleaseCurrentOfEndingThread();
  DestroyWindowsOfEndingThread();
}

std::string DefaultWglExtensions() {
  return "WGL_ARB_create_context WGL_ARB_create_context_profile WGL_ARB_extensions_string "
         "WGL_ARB_pixel_format";
}

bool EnterCall(State& state, const char* function) {
#if !SNOOZLE_TEST_HOOKS
  // Without the test hooks nothing counts calls or makes one fail.
  static_cast<void>(state);
  static_cast<void>(function);
  return false;
#else
  if (state.callObserver) {
    const auto observer = state.callObserver;
    state.mutex.unlock();
    observer(function);
    state.mutex.lock();
  }
  const int count = ++state.calls[function];
  if (state.recordingCalls) {
    state.callLog.emplace_back(function);
  }
  const auto rule = state.faults.find(function);
  if (rule == state.faults.end()) {
    return false;
  }
  return count == rule->second.failAt || (rule->second.fromThenOn && count > rule->second.failAt);
#endif
}

ThreadCurrent& Current() {
  // Trivially destructible: it registers nothing at the thread's end and
  // stays usable by the clean-up that runs there.
  static thread_local constinit ThreadCurrent current{nullptr, nullptr};
  return current;
}

HGLRC NewContextHandle(State& state) {
  if (!state.freeContextHandles.empty()) {
    const HGLRC handle = state.freeContextHandles.back();
    state.freeContextHandles.pop_back();
    return handle;
  }
  state.lastContextHandle += 0x10;
  return reinterpret_cast<HGLRC>(state.lastContextHandle);
}

HGLRC FindContext(State& state, EGLContext context) {
  for (const auto& [handle, record] : state.contexts) {
    if (record->context == context) {
      return handle;
    }
  }
  return nullptr;
}

bool IsOwnDeviceContext(State& state, HDC deviceContext) {
  return state.deviceContexts.count(deviceContext) != 0;
}

}  // namespace platform_detail
