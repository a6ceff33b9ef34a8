// A module that breaks one rule the host checks: its About makes an OpenGL
// context of its own current and leaves it so. Every command notes which
// context was current when it began; the test reads both through the two
// functions exported besides the entry point.
#include <EGL/egl.h>

#include "sdk/FX_Interface.h"

namespace {

EGLDisplay gDisplay = EGL_NO_DISPLAY;
EGLContext gForeign = EGL_NO_CONTEXT;
EGLContext gCurrentAtEntry = EGL_NO_CONTEXT;

FX_Err leave_own_context_current() {
  gDisplay = eglGetCurrentDisplay();
  EGLConfig config = nullptr;
  EGLint count = 0;
  const EGLint attributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE,
                               EGL_OPENGL_BIT, EGL_NONE};
  if (gDisplay == EGL_NO_DISPLAY || !eglBindAPI(EGL_OPENGL_API) ||
      !eglChooseConfig(gDisplay, attributes, &config, 1, &count) || count < 1) {
    return FX_Err_OUT_OF_MEMORY;
  }
  if (gForeign == EGL_NO_CONTEXT) {
    gForeign = eglCreateContext(gDisplay, config, EGL_NO_CONTEXT, nullptr);
  }
  return gForeign != EGL_NO_CONTEXT &&
                 eglMakeCurrent(gDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, gForeign)
             ? FX_Err_NONE
             : FX_Err_OUT_OF_MEMORY;
}

// At unload the context is current nowhere: the host made its own current
// again before its next command.
__attribute__((destructor)) void destroy_own_context() {
  if (gForeign != EGL_NO_CONTEXT) eglDestroyContext(gDisplay, gForeign);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void* ForeignContextModuleOwnContext() {
  return gForeign;
}

extern "C" __attribute__((visibility("default"))) void* ForeignContextModuleContextAtEntry() {
  return gCurrentAtEntry;
}

extern "C" __attribute__((visibility("default"))) FX_Err EntryPointFunc(FX_Cmd cmd, FX_InData*,
                                                                        FX_OutData*, FX_ParamDef*[],
                                                                        FX_EffectWorld*, void*) {
  gCurrentAtEntry = eglGetCurrentContext();
  return cmd == FX_Cmd_ABOUT ? leave_own_context_current() : FX_Err_NONE;
}
