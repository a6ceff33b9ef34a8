/*
 * Builds an EGL OpenGL context on the surfaceless platform. The display comes from
 * eglGetPlatformDisplayEXT and is initialised; a config allowing OpenGL and pbuffers is chosen;
 * then either a 3.3 core context with no surface is made, or a default context with a 4 by 4
 * pbuffer. MakeCurrent binds the context and points glbinding at it, using its address as the
 * handle. GlRendererText makes a temporary context to report the renderer and version, and returns
 * any failure's message instead.
 */
#include "tests/support/headless_gl/HeadlessGlContext.h"

#include <EGL/eglext.h>
#include <glbinding/Binding.h>
#include <glbinding/gl/gl.h>

#include <stdexcept>

namespace {

EGLDisplay SurfacelessDisplay() {
  // Looked up at run time; null means this EGL lacks the extension.
  const auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
      eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (getPlatformDisplay == nullptr) throw std::runtime_error("no eglGetPlatformDisplayEXT");
  const EGLDisplay display =
      getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (display == EGL_NO_DISPLAY || eglInitialize(display, nullptr, nullptr) != EGL_TRUE) {
    throw std::runtime_error("no surfaceless EGL display");
  }
  return display;
}

}  // namespace

HeadlessGlContext::HeadlessGlContext(Kind kind) : display_(SurfacelessDisplay()) {
  // eglBindAPI is per thread and has to come before eglCreateContext, or the context would be made
  // for the thread's current API.
  if (eglBindAPI(EGL_OPENGL_API) != EGL_TRUE) throw std::runtime_error("no OpenGL API");
  const EGLint wanted[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
                           EGL_NONE};
  EGLConfig config = nullptr;
  EGLint count = 0;
  // Only the first matching config is taken; a count of 0 means none matched.
  if (eglChooseConfig(display_, wanted, &config, 1, &count) != EGL_TRUE || count < 1) {
    throw std::runtime_error("no EGL config for OpenGL");
  }
  const EGLint core33[] = {EGL_CONTEXT_MAJOR_VERSION,
                           3,
                           EGL_CONTEXT_MINOR_VERSION,
                           3,
                           EGL_CONTEXT_OPENGL_PROFILE_MASK,
                           EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                           EGL_NONE};
  // For kCore33, surface_ stays EGL_NO_SURFACE, and MakeCurrent passes it as both draw and read
  // surface.
  if (kind == Kind::kPbuffer) {
    const EGLint size[] = {EGL_WIDTH, 4, EGL_HEIGHT, 4, EGL_NONE};
    surface_ = eglCreatePbufferSurface(display_, config, size);
    if (surface_ == EGL_NO_SURFACE) throw std::runtime_error("eglCreatePbufferSurface failed");
  }
  context_ =
      eglCreateContext(display_, config, EGL_NO_CONTEXT, kind == Kind::kCore33 ? core33 : nullptr);
  if (context_ == EGL_NO_CONTEXT) {
    // The destructor does not run when the constructor throws, so the pbuffer made above is
    // destroyed here.
    if (surface_ != EGL_NO_SURFACE) eglDestroySurface(display_, surface_);
    throw std::runtime_error("eglCreateContext failed");
  }
}

HeadlessGlContext::~HeadlessGlContext() {
  // Unbinding first only matters when the context is current on this thread; EGL delays destroying
  // a context that is still current.
  if (eglGetCurrentContext() == context_) Release();
  eglDestroyContext(display_, context_);
  if (surface_ != EGL_NO_SURFACE) eglDestroySurface(display_, surface_);
}

void HeadlessGlContext::MakeCurrent() {
  if (eglMakeCurrent(display_, surface_, surface_, context_) != EGL_TRUE) {
    throw std::runtime_error("eglMakeCurrent failed");
  }
  // glbinding cannot find an EGL context by itself; the context's address is
  // its handle (the module's handles are small numbers, never addresses).
  const auto handle = reinterpret_cast<glbinding::ContextHandle>(context_);
  // Registering the handle and switching to it are separate steps; useContext is what makes later
  // calls on this thread use this context's entry points.
  glbinding::Binding::initialize(handle, false, false);
  glbinding::Binding::useContext(handle);
}

void HeadlessGlContext::Release() {
  eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

bool HeadlessGlContext::IsCurrent() const {
  // All three must match, so the same context current with another surface does not count.
  return eglGetCurrentContext() == context_ && eglGetCurrentSurface(EGL_DRAW) == surface_ &&
         eglGetCurrentSurface(EGL_READ) == surface_;
}

std::string GlRendererText() {
  try {
    // Made inside the try so that an EGL failure comes back as the returned text.
    HeadlessGlContext context;
    context.MakeCurrent();
    const auto text = [](gl::GLenum name) {
      const auto* value = reinterpret_cast<const char*>(gl::glGetString(name));
      // glGetString returns null on failure; "?" keeps the string buildable.
      return std::string(value != nullptr ? value : "?");
    };
    std::string result = text(gl::GL_RENDERER) + ", OpenGL " + text(gl::GL_VERSION);
    context.Release();
    return result;
  } catch (const std::exception& error) {
    return error.what();
  }
}
