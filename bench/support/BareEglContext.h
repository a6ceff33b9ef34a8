// An OpenGL 3.3 core context made directly with EGL on the surfaceless
// display, with glbinding pointed at it: the plain way, without the module's
// layers.
#pragma once

#include <EGL/egl.h>

#include <string>

namespace bench {

class BareEglContext {
 public:
  // Throws std::runtime_error when EGL cannot make the context.
  BareEglContext();
  // Deletes the context (the display stays initialised: other contexts of
  // the process live on it).
  ~BareEglContext();
  BareEglContext(const BareEglContext&) = delete;
  BareEglContext& operator=(const BareEglContext&) = delete;

  // Makes the context current on the calling thread and tells glbinding.
  void MakeCurrent();
  // Leaves the calling thread without a current context.
  void Release();

 private:
  EGLDisplay display_ = EGL_NO_DISPLAY;
  EGLContext context_ = EGL_NO_CONTEXT;
};

// "GL_RENDERER, OpenGL GL_VERSION" of a bare context, or the error.
std::string GlRendererText();

}  // namespace bench
