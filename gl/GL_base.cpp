// The FXGL layer's two records and the current-context guard.
#include "gl/GL_base.h"

#include <glbinding/gl/functions.h>

#include "gl/BindingStates.h"
#include "gl/PendingWindows.h"

namespace FXGL {

namespace {

// The pair the last CurrentContextGuard on the calling thread gave back.
struct GivenBack {
  HDC deviceContext;
  HGLRC context;
};
thread_local constinit GivenBack tGivenBack{nullptr, nullptr};

// Deletes a render data's OpenGL objects; its context is current.
void DeleteObjects(FXGL_EffectRenderData& record) {
  if (record.targetTextureId != 0) {
    gl::glDeleteTextures(1, &record.targetTextureId);
  }
  if (record.inputProgramId != 0) {
    gl::glDeleteProgram(record.inputProgramId);
  }
  if (record.blurProgramId != 0) {
    gl::glDeleteProgram(record.blurProgramId);
  }
  if (record.framebufferId != 0) {
    gl::glDeleteFramebuffers(1, &record.framebufferId);
  }
  if (record.renderbufferId != 0) {
    gl::glDeleteRenderbuffers(1, &record.renderbufferId);
  }
  // The quad buffer is made and deleted together with the vertex array.
  if (record.vertexArrayId != 0) {
    gl::glDeleteBuffers(1, &record.quadBufferId);
    gl::glDeleteVertexArrays(1, &record.vertexArrayId);
  }
}

}  // namespace

FXGL_EffectCommonData::FXGL_EffectCommonData()
    : contextReady(false),
      contextExtensions(),
      hiddenWindow(nullptr),
      deviceContext(nullptr),
      renderContext(nullptr),
      windowClassName(),
      windowThread(0) {}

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
  // The window goes before its class, on the thread that created it, now
  // or later.
  FXGL_ReleaseWindow(hiddenWindow, windowClassName, windowThread);
  hiddenWindow = nullptr;
}

bool FXGL_EffectCommonData::ActivateContext() {
  if (wglMakeCurrent(deviceContext, renderContext) == FALSE) {
    return false;
  }
  // glbinding cannot find an EGL context by itself: it is told which one.
  // Without a context it follows handle 0, "no context"; its own release
  // call would look the thread's context up through GLX and fail.
  UseBindingContext(reinterpret_cast<glbinding::ContextHandle>(renderContext));
  return true;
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
  // The objects belong to this record's context and are deleted only in it:
  // when it cannot be made current here, their names would reach whatever
  // context the thread has (the host's, perhaps); they go with the context.
  try {
    if (ActivateContext() && renderContext != nullptr) {
      BindingUseScope insideOpenGl;
      DeleteObjects(*this);
    }
  } catch (...) {
    // No state for the context in glbinding: its objects go with it.
  }
}

CurrentContextGuard::CurrentContextGuard()
    : savedDC(nullptr),
      savedContext(wglGetCurrentContext()),
      savedBinding(SaveBindingThreadState()) {
  savedDC = wglGetCurrentDC();
}

CurrentContextGuard::CurrentContextGuard(AtThreadEnd) : CurrentContextGuard() {
  if (savedContext == nullptr) {
    savedDC = tGivenBack.deviceContext;
    savedContext = tGivenBack.context;
  }
}

CurrentContextGuard::~CurrentContextGuard() {
  if (wglGetCurrentContext() != savedContext || wglGetCurrentDC() != savedDC) {
    wglMakeCurrent(savedDC, savedContext);
  }
  tGivenBack = GivenBack{savedDC, savedContext};
  RestoreBindingThreadState(savedBinding);
}

}  // namespace FXGL
