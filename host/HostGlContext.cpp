// The host's own OpenGL context, one per thread, on a surfaceless EGL
// display: a real host has its own context current when it calls a module.
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <mutex>
#include <string>

#include "host/internal/HostState.h"

namespace fxhost {
namespace {

// The display is set up once per process under call_once and shared by every thread. A failed
// set-up is remembered, so every later call returns the same error without trying again.
EGLDisplay host_display(std::string& error) {
  static std::once_flag once;
  static EGLDisplay display = EGL_NO_DISPLAY;
  static std::string init_error;
  std::call_once(once, [] {
    display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) {
      init_error = "no surfaceless EGL display";
      display = EGL_NO_DISPLAY;
    }
  });
  error = init_error;
  return display;
}

// Owns the calling thread's context. Its destructor runs at thread exit, releasing the context
// from the thread if it is still current before destroying it.
struct ThreadContext {
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;
  ~ThreadContext() {
    if (context == EGL_NO_CONTEXT) return;
    if (eglGetCurrentContext() == context) {
      eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    eglDestroyContext(display, context);
  }
};

// One per thread, filled in lazily by make_host_gl_context_current.
thread_local ThreadContext t_context;

}  // namespace

// Returns an empty string on success, else a message. The context is created on a thread's first
// successful call; later calls only make it current again when another context, or none, is
// current.
std::string make_host_gl_context_current() {
  if (t_context.context == EGL_NO_CONTEXT) {
    std::string error;
    const EGLDisplay display = host_display(error);
    if (display == EGL_NO_DISPLAY) return error;
    if (!eglBindAPI(EGL_OPENGL_API)) return "EGL refuses the OpenGL API";
    const EGLint attributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE,
                                 EGL_OPENGL_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // Only one configuration is asked for, and a count of zero means none matched the attributes.
    if (!eglChooseConfig(display, attributes, &config, 1, &count) || count < 1) {
      return "no EGL configuration for OpenGL";
    }
    const EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, nullptr);
    if (context == EGL_NO_CONTEXT) return "cannot create an EGL context";
    // Stored only after creation succeeds, so a failed call leaves the thread without a context
    // and the next call tries again.
    t_context.display = display;
    t_context.context = context;
  }
  // The context is made current with no draw or read surface. The call is skipped when it is
  // already current.
  if (eglGetCurrentContext() != t_context.context &&
      !eglMakeCurrent(t_context.display, EGL_NO_SURFACE, EGL_NO_SURFACE, t_context.context)) {
    return "cannot make the host's context current";
  }
  return {};
}

// True only after a successful make_host_gl_context_current on this thread, and only while no
// other context has been made current since.
bool host_gl_context_is_current() {
  return t_context.context != EGL_NO_CONTEXT && eglGetCurrentContext() == t_context.context;
}

}  // namespace fxhost
