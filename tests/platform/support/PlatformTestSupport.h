// Helpers for tests that work on the platform stand-in: a hidden window with
// a device context and pixel format, and GL entry points fetched from EGL
// without any loader.
#pragma once

#include <EGL/egl.h>

#include <string>

#include "platform/PlatformTestHooks.h"
#include "platform/Win32Platform.h"

namespace platform_test {

// A registered class, its hidden window and the window's device context
// with a pixel format set; released in reverse order at the end.
class HiddenSurface {
 public:
  explicit HiddenSurface(const std::string& className);
  ~HiddenSurface();
  HiddenSurface(const HiddenSurface&) = delete;
  HiddenSurface& operator=(const HiddenSurface&) = delete;

  HWND window() const { return window_; }
  HDC deviceContext() const { return deviceContext_; }

 private:
  std::string className_;
  HWND window_ = nullptr;
  HDC deviceContext_ = nullptr;
};

// A unique class name for each call.
std::string NextClassName();

// The descriptor the OpenGL layer asks for.
PIXELFORMATDESCRIPTOR ContextDescriptor();

// Attribute-list creation as the layer fetches it.
HGLRC CreateContextWithAttributes(HDC deviceContext, HGLRC share, const int* attributes);

// GL queries on the calling thread's current context, through EGL.
std::string GlString(unsigned name);
int GlInteger(unsigned name);
// A new texture name in the current context, and whether a name is a
// texture there.
unsigned MakeTexture();
bool IsTexture(unsigned texture);

constexpr unsigned kGlVendor = 0x1F00;
constexpr unsigned kGlRenderer = 0x1F01;
constexpr unsigned kGlVersion = 0x1F02;
constexpr unsigned kGlMajorVersion = 0x821B;
constexpr unsigned kGlContextProfileMask = 0x9126;
constexpr int kCoreProfileBit = 0x1;
constexpr int kCompatibilityProfileBit = 0x2;

}  // namespace platform_test
