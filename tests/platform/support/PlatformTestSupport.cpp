/*
 * Builds the fixtures the platform tests share: unique window class names, the pixel format
 * descriptor, a hidden window whose device context has that format, and GL calls made through
 * entry points fetched from EGL. HiddenSurface registers a class, creates the window, takes its DC
 * and sets the format, in that order, and its destructor undoes the steps in reverse. The GL
 * helpers act on whatever context is current on the calling thread, so a test must make one
 * current first.
 */
#include "tests/platform/support/PlatformTestSupport.h"

#include <atomic>

namespace platform_test {
namespace {

// The name is looked up afresh on every call; nothing is cached between helpers.
template <typename Function>
Function GlFunction(const char* name) {
  return reinterpret_cast<Function>(eglGetProcAddress(name));
}

}  // namespace

std::string NextClassName() {
  // Atomic so that threads asking at once get different numbers: the first call gives
  // PlatformTestClass0, the next PlatformTestClass1.
  static std::atomic<int> counter{0};
  return "PlatformTestClass" + std::to_string(counter.fetch_add(1));
}

PIXELFORMATDESCRIPTOR ContextDescriptor() {
  PIXELFORMATDESCRIPTOR descriptor{};
  descriptor.nSize = sizeof(PIXELFORMATDESCRIPTOR);
  descriptor.nVersion = 1;
  descriptor.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL;
  descriptor.iPixelType = PFD_TYPE_RGBA;
  descriptor.cColorBits = 32;
  descriptor.cDepthBits = 8;
  return descriptor;
}

// className_ is kept as a member because the class is registered, and later unregistered, by the
// c_str of this string. If registration fails the constructor stops there, leaving window_ and
// deviceContext_ null.
HiddenSurface::HiddenSurface(const std::string& className) : className_(className) {
  WNDCLASSEXA windowClass{};
  windowClass.cbSize = sizeof(WNDCLASSEXA);
  windowClass.lpfnWndProc = DefWindowProcA;
  windowClass.lpszClassName = className_.c_str();
  if (RegisterClassExA(&windowClass) == 0) {
    return;
  }
  window_ = CreateWindowExA(0, className_.c_str(), "test", 0, 0, 0, 8, 8, nullptr, nullptr, nullptr,
                            nullptr);
  deviceContext_ = GetDC(window_);
  const PIXELFORMATDESCRIPTOR descriptor = ContextDescriptor();
  // The chosen format is set on this one DC; another GetDC on the same window gives a DC without
  // it, as the wgl tests rely on.
  SetPixelFormat(deviceContext_, ChoosePixelFormat(deviceContext_, &descriptor), &descriptor);
}

// Reverse of construction: the DC goes before its window, and the window before its class, since a
// class with a live window cannot be unregistered.
HiddenSurface::~HiddenSurface() {
  ReleaseDC(window_, deviceContext_);
  DestroyWindow(window_);
  UnregisterClassA(className_.c_str(), nullptr);
}

HGLRC CreateContextWithAttributes(HDC deviceContext, HGLRC share, const int* attributes) {
  const auto create = reinterpret_cast<PFNWGLCREATECONTEXTATTRIBSARBPROC>(
      wglGetProcAddress("wglCreateContextAttribsARB"));
  return create != nullptr ? create(deviceContext, share, attributes) : nullptr;
}

std::string GlString(unsigned name) {
  const auto getString = GlFunction<const unsigned char* (*)(unsigned)>("glGetString");
  const unsigned char* text = getString(name);
  return text != nullptr ? reinterpret_cast<const char*>(text) : "";
}

int GlInteger(unsigned name) {
  const auto getIntegerv = GlFunction<void (*)(unsigned, int*)>("glGetIntegerv");
  // Starts at -1, so a query that writes nothing comes back as -1 rather than an uninitialised
  // value.
  int value = -1;
  getIntegerv(name, &value);
  return value;
}

unsigned MakeTexture() {
  const auto genTextures = GlFunction<void (*)(int, unsigned*)>("glGenTextures");
  const auto bindTexture = GlFunction<void (*)(unsigned, unsigned)>("glBindTexture");
  unsigned texture = 0;
  genTextures(1, &texture);
  bindTexture(0x0DE1, texture);  // GL_TEXTURE_2D: the name becomes a texture
  // Unbinding leaves no texture bound in the current context; the name stays a texture, which
  // IsTexture then reports.
  bindTexture(0x0DE1, 0);
  return texture;
}

bool IsTexture(unsigned texture) {
  const auto isTexture = GlFunction<unsigned char (*)(unsigned)>("glIsTexture");
  return isTexture(texture) != 0;
}

}  // namespace platform_test
