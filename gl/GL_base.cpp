// The FXGL layer's faults, its two records and the current-context guard.
#include "GL_base.h"

#include <glbinding/Binding.h>
#include <glbinding/gl/functions.h>

namespace FXGL {

std::string FXGL_FaultText(FXGL_FaultCode code) {
  switch (static_cast<std::uint32_t>(code)) {
    case FaultNone:
      return "OK";
    case FaultPlatformCall:
      return "OS specific calls failed!";
    case FaultPlatformRelease:
      return "OS specific unloading error!";
    case FaultResourceCreate:
      return "OpenGL resources failed to load!";
    case FaultResourceRelease:
      return "OpenGL resources failed to un-load!";
    case FaultMissingExtension:
      return "Appropriate OpenGL extensions not found!";
    case FaultShader:
      return "Shader Error!";
    case FaultUnknown:
      return "Unknown FXGL error!";
    default:
      return "Unknown Error Code!";
  }
}

void FXGL_RaiseFault(FXGL_FaultCode code) {
  if (code != FaultNone) {
    throw FXGL_Fault(code);
  }
}

FXGL_EffectCommonData::FXGL_EffectCommonData()
    : contextReady(false),
      contextExtensions(),
      hiddenWindow(nullptr),
      deviceContext(nullptr),
      renderContext(nullptr),
      windowClassName() {}

FXGL_EffectCommonData::~FXGL_EffectCommonData() {
  // Every platform failure here is ignored; the remaining steps still run.
  if (renderContext != nullptr) {
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(renderContext);
    renderContext = nullptr;
  }
  if (deviceContext != nullptr) {
    ReleaseDC(hiddenWindow, deviceContext);
    deviceContext = nullptr;
  }
  // The window goes before its class: a class with a live window cannot be
  // unregistered.
  if (hiddenWindow != nullptr) {
    DestroyWindow(hiddenWindow);
    hiddenWindow = nullptr;
  }
  UnregisterClassA(windowClassName.c_str(), nullptr);
}

void FXGL_EffectCommonData::ActivateContext() {
  wglMakeCurrent(deviceContext, renderContext);
  // glbinding cannot find an EGL context by itself: it is told which one.
  // Without a context it follows handle 0, "no context"; its own release
  // call would look the thread's context up through GLX and fail.
  glbinding::Binding::useContext(reinterpret_cast<glbinding::ContextHandle>(renderContext));
}

FXGL_EffectRenderData::FXGL_EffectRenderData()
    : FXGL_EffectCommonData(),
      framebufferId(0),
      renderbufferId(0),
      targetWidth(0),
      targetHeight(0),
      inputProgramId(0),
      blurProgramId(0),
      targetTextureId(0),
      vertexArrayId(0),
      quadBufferId(0) {}

FXGL_EffectRenderData::~FXGL_EffectRenderData() {
  // The objects belong to this record's context, whatever the thread had.
  ActivateContext();
  if (targetTextureId != 0) {
    gl::glDeleteTextures(1, &targetTextureId);
  }
  if (inputProgramId != 0) {
    gl::glDeleteProgram(inputProgramId);
  }
  if (blurProgramId != 0) {
    gl::glDeleteProgram(blurProgramId);
  }
  if (framebufferId != 0) {
    gl::glDeleteFramebuffers(1, &framebufferId);
  }
  if (renderbufferId != 0) {
    gl::glDeleteRenderbuffers(1, &renderbufferId);
  }
  // The quad buffer is made and deleted together with the vertex array.
  if (vertexArrayId != 0) {
    gl::glDeleteBuffers(1, &quadBufferId);
    gl::glDeleteVertexArrays(1, &vertexArrayId);
  }
}

CurrentContextGuard::CurrentContextGuard()
    : savedDC(nullptr), savedContext(wglGetCurrentContext()) {
  savedDC = wglGetCurrentDC();
}

CurrentContextGuard::~CurrentContextGuard() {
  if (wglGetCurrentContext() == savedContext && wglGetCurrentDC() == savedDC) {
    return;
  }
  wglMakeCurrent(savedDC, savedContext);
}

}  // namespace FXGL
