// An OpenGL context made with EGL directly on the surfaceless display,
// without any of the module's layers: the plain side of a benchmark, or the
// context a host keeps current for itself. Optionally on a small pbuffer
// surface, as a host that draws somewhere would have.
#pragma once

#include <EGL/egl.h>

#include <string>

class HeadlessGlContext {
 public:
  enum class Kind {
    kCore33,   // OpenGL 3.3 core, without a surface
    kPbuffer,  // the display's default OpenGL context on a 4 by 4 pbuffer
  };

  // Throws std::runtime_error when EGL cannot make the context.
  explicit HeadlessGlContext(Kind kind = Kind::kCore33);
  // Deletes the context and its surface (the display stays initialised:
  // other contexts of the process live on it).
  ~HeadlessGlContext();
  HeadlessGlContext(const HeadlessGlContext&) = delete;
  HeadlessGlContext& operator=(const HeadlessGlContext&) = delete;

  // Makes the context current on the calling thread and points glbinding at
  // it. Throws std::runtime_error when EGL refuses.
  void MakeCurrent();
  // Leaves the calling thread without a current context.
  void Release();
  // Whether the context, with its surface, is current on the calling thread.
  bool IsCurrent() const;

 private:
  EGLDisplay display_ = EGL_NO_DISPLAY;
  EGLSurface surface_ = EGL_NO_SURFACE;
  EGLContext context_ = EGL_NO_CONTEXT;
};

// "GL_RENDERER, OpenGL GL_VERSION" of a context of this machine, or the
// error that kept one from being made.
std::string GlRendererText();
