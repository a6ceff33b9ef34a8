// Device contexts of hidden windows and their pixel formats. A pixel
// format names one of the display's OpenGL configs.
#include <limits>

#include "platform/internal/PlatformState.h"

using namespace platform_detail;

HDC GetDC(HWND window) {
  return NeverThrows<HDC>(nullptr, [&]() -> HDC {
    State& state = GetState();
    MutexLock lock(state.mutex);
    // EnterCall returns true when a fault rule fails this call, and GetDC then returns null.
    if (EnterCall(state, "GetDC")) {
      return nullptr;
    }
    // There is no screen: only a window has a device context.
    if (state.windows.count(window) == 0) {
      return nullptr;
    }
    // Each call makes a new device context, even for the same window; the state's map owns it, and
    // its address serves as the handle.
    auto deviceContext = std::make_unique<PlatformDeviceContext>();
    deviceContext->window = window;
    HDC handle = deviceContext.get();
    state.deviceContexts[handle] = std::move(deviceContext);
    return handle;
  });
}

int ReleaseDC(HWND window, HDC deviceContext) {
  return NeverThrows<int>(0, [&]() -> int {
    State& state = GetState();
    MutexLock lock(state.mutex);
    if (EnterCall(state, "ReleaseDC")) {
      return 0;
    }
    const auto found = state.deviceContexts.find(deviceContext);
    // The device context must belong to the given window; on a mismatch it stays registered and 0
    // is returned.
    if (found == state.deviceContexts.end() || found->second->window != window) {
      return 0;
    }
    state.deviceContexts.erase(found);
    return 1;
  });
}

int ChoosePixelFormat(HDC deviceContext, const PIXELFORMATDESCRIPTOR* descriptor) {
  return NeverThrows<int>(0, [&]() -> int {
    State& state = GetState();
    MutexLock lock(state.mutex);
    if (EnterCall(state, "ChoosePixelFormat")) {
      return 0;
    }
    // Only a descriptor of the right size and version 1 that asks for OpenGL and RGBA pixels is
    // matched; anything else yields 0.
    if (!IsOwnDeviceContext(state, deviceContext) || descriptor == nullptr ||
        descriptor->nSize != sizeof(PIXELFORMATDESCRIPTOR) || descriptor->nVersion != 1 ||
        (descriptor->dwFlags & PFD_SUPPORT_OPENGL) == 0 ||
        descriptor->iPixelType != PFD_TYPE_RGBA) {
      return 0;
    }
    // The config that covers the asked colour and depth bits most closely.
    const EGLDisplay display = Display();
    const auto& configs = OpenGlConfigs();
    int best = 0;
    int bestExcess = std::numeric_limits<int>::max();
    for (std::size_t index = 0; index < configs.size(); ++index) {
      EGLint colorBits = 0;
      EGLint depthBits = 0;
      EGLint stencilBits = 0;
      eglGetConfigAttrib(display, configs[index], EGL_BUFFER_SIZE, &colorBits);
      eglGetConfigAttrib(display, configs[index], EGL_DEPTH_SIZE, &depthBits);
      eglGetConfigAttrib(display, configs[index], EGL_STENCIL_SIZE, &stencilBits);
      // A config with fewer colour, depth or stencil bits than asked is never chosen.
      if (colorBits < descriptor->cColorBits || depthBits < descriptor->cDepthBits ||
          stencilBits < descriptor->cStencilBits) {
        continue;
      }
      // Asked 32 colour, 24 depth and 8 stencil bits, a 32/24/8 config has an excess of 0 and a
      // 32/32/8 config has 8; on a tie, the strict < keeps the earlier config.
      const int excess = (colorBits - descriptor->cColorBits) +
                         (depthBits - descriptor->cDepthBits) +
                         (stencilBits - descriptor->cStencilBits);
      if (excess < bestExcess) {
        bestExcess = excess;
        // Pixel formats are 1-based config indexes, which leaves 0 to mean that nothing matched.
        best = static_cast<int>(index) + 1;
      }
    }
    return best;
  });
}

BOOL SetPixelFormat(HDC deviceContext, int format, const PIXELFORMATDESCRIPTOR*) {
  return NeverThrows<BOOL>(FALSE, [&]() -> BOOL {
    State& state = GetState();
    MutexLock lock(state.mutex);
    if (EnterCall(state, "SetPixelFormat")) {
      return FALSE;
    }
    const auto found = state.deviceContexts.find(deviceContext);
    // A device context takes its pixel format once.
    if (found == state.deviceContexts.end() || found->second->pixelFormat != 0 || format < 1 ||
        static_cast<std::size_t>(format) > OpenGlConfigs().size()) {
      return FALSE;
    }
    // The descriptor argument is ignored; the format number alone picks the config.
    found->second->pixelFormat = format;
    return TRUE;
  });
}
