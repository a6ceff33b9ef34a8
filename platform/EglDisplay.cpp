/*
 * Opens the process's EGL display on Mesa's surfaceless platform once, at first use, and lists its
 * configs that render desktop OpenGL to pbuffers. Display and OpenGlConfigs both read this cached
 * setup. If the extension entry point, the display, its initialisation or the config query fails,
 * the setup stays default-constructed, with no configs.
 */
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <mutex>

#include "platform/PlatformTestHooks.h"
#include "platform/internal/PlatformState.h"

namespace platform_detail {
namespace {

DisplaySetup OpenDisplay() {
  DisplaySetup setup;
  const auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
      eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (getPlatformDisplay == nullptr) {
    return setup;
  }
  EGLDisplay display =
      getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (display == EGL_NO_DISPLAY || eglInitialize(display, nullptr, nullptr) != EGL_TRUE) {
    return setup;
  }
  // Surfaceless contexts need no window; pbuffers are the surfaces there are.
  const EGLint wanted[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
                           EGL_NONE};
  EGLint count = 0;
  // The first call passes no array and only counts the matches; the second call fills the array,
  // and the resize trims it in case fewer configs came back.
  if (eglChooseConfig(display, wanted, nullptr, 0, &count) != EGL_TRUE || count <= 0) {
    return setup;
  }
  setup.configs.resize(static_cast<std::size_t>(count));
  eglChooseConfig(display, wanted, setup.configs.data(), count, &count);
  setup.configs.resize(static_cast<std::size_t>(count));
  setup.display = display;
  return setup;
}

// Opened at first use, kept in the process state (PlatformState.h).
const DisplaySetup& Setup() {
  PlatformProcessState& process = PlatformState();
  // Threads that make the first call together wait here until one of them has opened the display.
  std::call_once(process.displayOnce, [&] { process.display = OpenDisplay(); });
  return process.display;
}

}  // namespace

EGLDisplay Display() { return Setup().display; }

const std::vector<EGLConfig>& OpenGlConfigs() { return Setup().configs; }

void BindOpenGlApi() {
  // The OpenGL API is bound only when a display exists and the API is not already bound.
  if (Display() != EGL_NO_DISPLAY && eglQueryAPI() != EGL_OPENGL_API) {
    eglBindAPI(EGL_OPENGL_API);
  }
}

}  // namespace platform_detail

EGLDisplay platform_hooks::Display() { return platform_detail::Display(); }
