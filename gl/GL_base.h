// The FXGL layer's shared types: its faults (GL_fault.h), the records of a
// context (the common one and each rendering thread's render data) and the
// guard that restores a thread's current context. The layer's operations are declared
// by the headers of the files that hold them: GL_context.h (offscreen
// contexts), PendingWindows.h (hidden windows), GL_registry.h (render data by
// thread, the common record), GL_targets.h (render targets), GL_programs.h
// (programs) and Diagnostics.h.
#pragma once

#include <glbinding/gl/extension.h>
#include <glbinding/gl/types.h>

#include <cstdint>
#include <set>
#include <string>

#include "gl/BindingStates.h"
#include "gl/GL_fault.h"
#include "platform/Win32Platform.h"

namespace FXGL {

// ---- records -------------------------------------------------------------
struct FXGL_EffectCommonData {
  FXGL_EffectCommonData();
  virtual ~FXGL_EffectCommonData();
  FXGL_EffectCommonData(const FXGL_EffectCommonData&) = delete;
  FXGL_EffectCommonData& operator=(const FXGL_EffectCommonData&) = delete;

  // Makes this record's context current on the calling thread and points
  // glbinding at it; false, and glbinding left where it was, when the
  // context cannot be made current.
  bool ActivateContext();

  bool contextReady;
  std::set<gl::GLextension> contextExtensions;
  HWND hiddenWindow;
  HDC deviceContext;
  HGLRC renderContext;
  std::string windowClassName;
  // FXGL_ThreadToken of the thread that created hiddenWindow, the only one
  // that may destroy it.
  std::uint64_t windowThread;
};

struct FXGL_EffectRenderData : FXGL_EffectCommonData {
  FXGL_EffectRenderData();
  ~FXGL_EffectRenderData() override;

  gl::GLuint framebufferId;
  gl::GLuint renderbufferId;
  std::uint16_t targetWidth;
  std::uint16_t targetHeight;
  gl::GLuint inputProgramId;
  gl::GLuint blurProgramId;
  gl::GLuint targetTextureId;
  gl::GLuint vertexArrayId;
  gl::GLuint quadBufferId;
};

// Records the thread's current device context and rendering context, and
// glbinding's state for the thread, and gives both back at scope end: the
// pair made current again if it changed, glbinding's state as it was.
//
// At a thread's end EGL may report no current context although one is still
// bound to the thread (libglvnd drops its record of an ending thread before
// the module's release at the thread's end runs): a guard made there with
// kAtThreadEnd then takes the pair the last guard on this thread gave back.
class CurrentContextGuard {
 public:
  enum AtThreadEnd { kAtThreadEnd };
  CurrentContextGuard();
  explicit CurrentContextGuard(AtThreadEnd);
  ~CurrentContextGuard();
  CurrentContextGuard(const CurrentContextGuard&) = delete;
  CurrentContextGuard& operator=(const CurrentContextGuard&) = delete;

 private:
  HDC savedDC;
  HGLRC savedContext;
  BindingThreadState savedBinding;
};

}  // namespace FXGL
