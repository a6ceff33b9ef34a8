// WGL extension entry points and the extension string.
#include <cstring>

#include "platform/internal/PlatformState.h"

using namespace platform_detail;

// The device context is ignored. The pointer returned points into the state's string, so a later
// SetWglExtensions or Reset may invalidate it.
const char* platform_detail::GetExtensionsString(HDC) {
  return NeverThrows<const char*>(nullptr, [&]() -> const char* {
    State& state = GetState();
    MutexLock lock(state.mutex);
    if (EnterCall(state, "wglGetExtensionsStringARB")) {
      return nullptr;
    }
    return state.wglExtensions.c_str();
  });
}

PROC wglGetProcAddress(LPCSTR name) {
  return NeverThrows<PROC>(nullptr, [&]() -> PROC {
    State& state = GetState();
    MutexLock lock(state.mutex);
    if (EnterCall(state, "wglGetProcAddress")) {
      return nullptr;
    }
    BindOpenGlApi();
    // As on Windows, entry points are handed out only under a current context.
    if (name == nullptr || eglGetCurrentContext() == EGL_NO_CONTEXT) {
      return nullptr;
    }
    // These two WGL extension names are answered by the platform's own functions rather than by
    // EGL.
    if (std::strcmp(name, "wglCreateContextAttribsARB") == 0) {
      return reinterpret_cast<PROC>(&CreateContextAttribs);
    }
    if (std::strcmp(name, "wglGetExtensionsStringARB") == 0) {
      return reinterpret_cast<PROC>(&GetExtensionsString);
    }
    // Every other name goes to eglGetProcAddress, whose result is handed back as it is.
    return reinterpret_cast<PROC>(eglGetProcAddress(name));
  });
}
