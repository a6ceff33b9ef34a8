#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <mutex>

#include "PlatformState.h"
#include "PlatformTestHooks.h"

namespace platform_detail {
namespace {

struct DisplaySetup {
  EGLDisplay display = EGL_NO_DISPLAY;
  std::vector<EGLConfig> configs;
};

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
  if (eglChooseConfig(display, wanted, nullptr, 0, &count) != EGL_TRUE || count <= 0) {
    return setup;
  }
  setup.configs.resize(static_cast<std::size_t>(count));
  eglChooseConfig(display, wanted, setup.configs.data(), count, &count);
  setup.configs.resize(static_cast<std::size_t>(count));
  setup.display = display;
  return setup;
}

// Opened at first use and never terminated, since the display is shared
// with the host and contexts may outlive every other object; the record is
// freed when the library is unloaded, after the GL layer's registry.
struct DisplayHolder {
  std::once_flag once;
  DisplaySetup setup;
};
__attribute__((init_priority(101))) DisplayHolder gDisplayHolder;

const DisplaySetup& Setup() {
  std::call_once(gDisplayHolder.once, [] { gDisplayHolder.setup = OpenDisplay(); });
  return gDisplayHolder.setup;
}

}  // namespace

EGLDisplay Display() { return Setup().display; }

const std::vector<EGLConfig>& OpenGlConfigs() { return Setup().configs; }

void BindOpenGlApi() {
  if (Display() != EGL_NO_DISPLAY && eglQueryAPI() != EGL_OPENGL_API) {
    eglBindAPI(EGL_OPENGL_API);
  }
}

}  // namespace platform_detail

EGLDisplay platform_hooks::Display() { return platform_detail::Display(); }
