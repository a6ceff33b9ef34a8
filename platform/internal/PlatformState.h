// Inner state of the platform stand-in: the records behind the handles, the
// process-wide tables that own them, the display, the clean-up of a thread
// that ends, the calling thread's current pair and the bookkeeping of the
// test hooks. Not part of the platform's interface.
#pragma once

#include <EGL/egl.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/ThreadExitKey.h"
#include "platform/Win32Platform.h"
#include "sdk/ThreadSafety.h"

struct PlatformWindow {
  std::string classKey;     // key of its class in State::classes
  std::thread::id creator;  // the only thread that may destroy it
  std::string title;
  int width = 0;
  int height = 0;
};

struct PlatformDeviceContext {
  HWND window = nullptr;  // compared only, never followed
  int pixelFormat = 0;    // 0 until SetPixelFormat
  // A device context made elsewhere and found current: its EGL binding.
  bool foreign = false;
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLSurface drawSurface = EGL_NO_SURFACE;
  EGLSurface readSurface = EGL_NO_SURFACE;
};

struct PlatformRenderContext {
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;
  EGLConfig config = nullptr;
  int pixelFormat = 0;
  std::vector<EGLint> attributes;  // as created, to re-create it sharing
  bool inShareGroup = false;       // shares with another context already
  bool foreign = false;            // made elsewhere; wrapped when found current
  std::thread::id currentOn;       // thread it is current on, if any
};

namespace platform_detail {

struct WindowClass {
  std::string name;
  int liveWindows = 0;
};

#if SNOOZLE_TEST_HOOKS
struct FaultRule {
  int failAt = 0;  // the call count at which it fails
  bool fromThenOn = false;
};
#endif

struct State {
  // Guards every member below.
  Mutex mutex;
  std::map<std::string, WindowClass> classes GUARDED_BY(mutex);  // key: name in lower case
  // Window handles are opaque numbers, each handed out once.
  std::map<HWND, std::unique_ptr<PlatformWindow>> windows GUARDED_BY(mutex);
  std::uintptr_t lastWindowHandle GUARDED_BY(mutex) = 0x1000;
  std::map<HDC, std::unique_ptr<PlatformDeviceContext>> deviceContexts GUARDED_BY(mutex);
  // Context handles are opaque numbers. A deleted context's handle is
  // handed out again, as the system does, so the number of handles glbinding
  // ever keeps a state for is bounded by the contexts alive at once; another
  // copy of the platform in the same process never hands out this copy's.
  std::map<HGLRC, std::unique_ptr<PlatformRenderContext>> contexts GUARDED_BY(mutex);
  std::map<HGLRC, std::unique_ptr<PlatformRenderContext>> foreignContexts GUARDED_BY(mutex);
  std::uintptr_t lastContextHandle GUARDED_BY(mutex) = 0x10000;
  std::vector<HGLRC> freeContextHandles GUARDED_BY(mutex);  // of deleted contexts, next one last
  std::map<std::tuple<EGLDisplay, EGLSurface, EGLSurface>, std::unique_ptr<PlatformDeviceContext>>
      foreignDeviceContexts GUARDED_BY(mutex);
  unsigned nextAtom GUARDED_BY(mutex) = 0;

#if SNOOZLE_TEST_HOOKS
  std::map<std::string, int> calls GUARDED_BY(mutex);
  bool recordingCalls GUARDED_BY(mutex) = false;
  std::vector<std::string> callLog GUARDED_BY(mutex);
  std::map<std::string, FaultRule> faults GUARDED_BY(mutex);
#endif
  std::string wglExtensions GUARDED_BY(mutex);
  // Told of every call, by name, on the calling thread before the call
  // does anything; read under the lock, run without it.
  std::function<void(const std::string&)> callObserver GUARDED_BY(mutex);
};

// Runs a platform call's body; a failure to allocate inside it makes the
// call fail like any other refusal, since none of these calls throws.
template <typename Result, typename Body>
Result NeverThrows(Result failure, Body body) noexcept {
  try {
    return body();
  } catch (...) {
    return failure;
  }
}

// The surfaceless display and the configs that can render OpenGL.
struct DisplaySetup {
  EGLDisplay display = EGL_NO_DISPLAY;
  std::vector<EGLConfig> configs;
};

// What a thread that ends gives up (the key's destructor below): its
// current context, so that another thread may delete it, and the windows
// it created, as the system destroys them.
void EndThread(void*);
void ReleaseCurrentOfEndingThread();
void DestroyWindowsOfEndingThread();

// The platform's process-wide state, owned by a PlatformLifetime
// (PlatformLifetime.h). Its members are made in this order and destroyed in
// reverse when the module is unloaded, after every part of the module that
// calls the platform as it goes.
struct PlatformProcessState {
  // The tables, made at the first platform call, so that the test build
  // reads its environment then.
  std::once_flag stateOnce;
  std::optional<State> state;
  // Opened at first use and never terminated, since the display is shared
  // with the host and contexts may outlive every other object.
  std::once_flag displayOnce;
  DisplaySetup display;
  // Armed on every thread that makes one of the platform's contexts
  // current or creates a window. Made last and so deleted first: no
  // thread's end reaches the tables once they start to go.
  ThreadExitKey threadExit{&EndThread};
};

// The installed state; in a program with no owner, one made at first use
// and kept to the process's end (ProcessStateSlot.h).
PlatformProcessState& PlatformState();

// The platform's tables, in the process state.
State& GetState();

// Counts a call of the named function; true when the test hooks make this
// call fail; the call observer runs first, with the state's mutex, which
// the caller holds, let go meanwhile. Without the test hooks (the shipped
// build) always false.
bool EnterCall(State& state, const char* function) REQUIRES(state.mutex);

std::string DefaultWglExtensions();

// The calling thread's current pair as set through wglMakeCurrent.
struct ThreadCurrent {
  HDC deviceContext;
  HGLRC context;
};
ThreadCurrent& Current();
// Arranges for the thread's context to be released and the windows it
// created to be destroyed when it ends (EndThread).
void CleanUpAtThreadExit();

// The surfaceless display, initialised once; EGL_NO_DISPLAY when EGL
// cannot give one.
EGLDisplay Display();
// The configs that can render OpenGL; pixel format n is configs[n - 1].
const std::vector<EGLConfig>& OpenGlConfigs();
// Binds the OpenGL API on the calling thread unless it is bound already.
void BindOpenGlApi();

// A context handle no live context has: a deleted context's, or a new one.
HGLRC NewContextHandle(State& state) REQUIRES(state.mutex);
// Our context whose EGL context is the given one, or null.
HGLRC FindContext(State& state, EGLContext context) REQUIRES(state.mutex);
bool IsOwnDeviceContext(State& state, HDC deviceContext) REQUIRES(state.mutex);

// The WGL extension entry points that wglGetProcAddress hands out.
HGLRC CreateContextAttribs(HDC deviceContext, HGLRC shareContext, const int* attributes);
const char* GetExtensionsString(HDC deviceContext);

}  // namespace platform_detail
