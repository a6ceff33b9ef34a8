// The calling thread's current device context and rendering context.
//
// The thread's real EGL binding is the truth: a context made current by
// someone else (a host with its own context, or another copy of this
// platform) is reported through a handle that wraps it, so that making
// that pair current again restores exactly what was there.
#include "platform/internal/PlatformState.h"

using namespace platform_detail;

namespace {

void MarkNotCurrent(State& state, EGLContext context) REQUIRES(state.mutex) {
  if (HGLRC ours = FindContext(state, context)) {
    state.contexts[ours]->currentOn = std::thread::id();
  }
}

HGLRC WrapForeignContext(State& state, EGLContext context) REQUIRES(state.mutex) {
  for (const auto& [handle, record] : state.foreignContexts) {
    if (record->context == context) {
      record->display = eglGetCurrentDisplay();
      return handle;
    }
  }
  auto record = std::make_unique<PlatformRenderContext>();
  record->foreign = true;
  record->context = context;
  record->display = eglGetCurrentDisplay();
  HGLRC handle = NewContextHandle(state);
  state.foreignContexts[handle] = std::move(record);
  return handle;
}

HDC WrapForeignDeviceContext(State& state) REQUIRES(state.mutex) {
  const EGLDisplay display = eglGetCurrentDisplay();
  const EGLSurface draw = eglGetCurrentSurface(EGL_DRAW);
  const EGLSurface read = eglGetCurrentSurface(EGL_READ);
  auto& record = state.foreignDeviceContexts[{display, draw, read}];
  if (!record) {
    record = std::make_unique<PlatformDeviceContext>();
    record->foreign = true;
    record->display = display;
    record->drawSurface = draw;
    record->readSurface = read;
  }
  return record.get();
}

bool IsForeignDeviceContext(State& state, HDC deviceContext) REQUIRES(state.mutex) {
  for (const auto& [key, record] : state.foreignDeviceContexts) {
    if (record.get() == deviceContext) {
      return true;
    }
  }
  return false;
}

// Makes the EGL pair behind the handles current; false when the handles do
// not go together or EGL refuses.
bool MakeCurrent(State& state, HDC deviceContext, HGLRC context) REQUIRES(state.mutex) {
  const auto own = state.contexts.find(context);
  if (own != state.contexts.end()) {
    const auto device = state.deviceContexts.find(deviceContext);
    if (device == state.deviceContexts.end() ||
        device->second->pixelFormat != own->second->pixelFormat) {
      return false;
    }
    return eglMakeCurrent(own->second->display, EGL_NO_SURFACE, EGL_NO_SURFACE,
                          own->second->context) == EGL_TRUE;
  }
  const auto foreign = state.foreignContexts.find(context);
  if (foreign != state.foreignContexts.end() && IsForeignDeviceContext(state, deviceContext)) {
    return eglMakeCurrent(deviceContext->display, deviceContext->drawSurface,
                          deviceContext->readSurface, foreign->second->context) == EGL_TRUE;
  }
  return false;
}

}  // namespace

void platform_detail::ReleaseCurrentOfEndingThread() {
  // A thread that ends with one of our contexts current gives it up, so
  // that another thread may delete it. EGL's own record of the thread's
  // current context may be gone already (its clean-up of the ending thread
  // can run first), so ours tells which one it is: made current once more,
  // then released.
  NeverThrows(false, [] {
    State& state = GetState();
    MutexLock lock(state.mutex);
    const std::thread::id self = std::this_thread::get_id();
    for (const auto& [handle, record] : state.contexts) {
      if (record->currentOn == self) {
        BindOpenGlApi();
        eglMakeCurrent(record->display, EGL_NO_SURFACE, EGL_NO_SURFACE, record->context);
        eglMakeCurrent(record->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        record->currentOn = std::thread::id();
      }
    }
    Current() = ThreadCurrent{nullptr, nullptr};
    return true;
  });
}

BOOL wglMakeCurrent(HDC deviceContext, HGLRC context) {
  return NeverThrows<BOOL>(FALSE, [&]() -> BOOL {
    State& state = GetState();
    MutexLock lock(state.mutex);
    if (EnterCall(state, "wglMakeCurrent")) {
      return FALSE;
    }
    BindOpenGlApi();
    const EGLContext before = eglGetCurrentContext();
    if (context == nullptr) {
      if (before != EGL_NO_CONTEXT && eglMakeCurrent(eglGetCurrentDisplay(), EGL_NO_SURFACE,
                                                     EGL_NO_SURFACE, EGL_NO_CONTEXT) != EGL_TRUE) {
        return FALSE;
      }
      MarkNotCurrent(state, before);
      Current() = ThreadCurrent{nullptr, nullptr};
      return TRUE;
    }
    // On failure the thread keeps what it had current.
    if (!MakeCurrent(state, deviceContext, context)) {
      return FALSE;
    }
    const auto own = state.contexts.find(context);
    if (own == state.contexts.end() || before != own->second->context) {
      MarkNotCurrent(state, before);
    }
    if (own != state.contexts.end()) {
      own->second->currentOn = std::this_thread::get_id();
      CleanUpAtThreadExit();
    }
    Current() = ThreadCurrent{deviceContext, context};
    return TRUE;
  });
}

HGLRC wglGetCurrentContext() {
  return NeverThrows<HGLRC>(nullptr, [&]() -> HGLRC {
    State& state = GetState();
    MutexLock lock(state.mutex);
    EnterCall(state, "wglGetCurrentContext");
    BindOpenGlApi();
    const EGLContext current = eglGetCurrentContext();
    if (current == EGL_NO_CONTEXT) {
      return nullptr;
    }
    if (HGLRC ours = FindContext(state, current)) {
      return ours;
    }
    return WrapForeignContext(state, current);
  });
}

HDC wglGetCurrentDC() {
  return NeverThrows<HDC>(nullptr, [&]() -> HDC {
    State& state = GetState();
    MutexLock lock(state.mutex);
    EnterCall(state, "wglGetCurrentDC");
    BindOpenGlApi();
    const EGLContext current = eglGetCurrentContext();
    if (current == EGL_NO_CONTEXT) {
      return nullptr;
    }
    const ThreadCurrent& recorded = Current();
    if (HGLRC ours = FindContext(state, current)) {
      // Null when it was made current without this thread's calls.
      return recorded.context == ours ? recorded.deviceContext : nullptr;
    }
    return WrapForeignDeviceContext(state);
  });
}
