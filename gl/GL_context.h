// Offscreen OpenGL contexts: a hidden window, its device context and a
// context of its own, the common one or one sharing with it.
#pragma once

#include <cstdint>
#include <string>

#include "gl/GL_base.h"
#include "platform/Win32Platform.h"

namespace FXGL {

void FXGL_OpenContext(FXGL_EffectCommonData* record, FXGL_EffectCommonData* shareSource);
void FXGL_CloseContext(FXGL_EffectCommonData* record);
HWND FXGL_CreateHiddenWindow(std::string& className);
HGLRC FXGL_CreateRenderContext(HDC deviceContext, HGLRC shareContext);
void FXGL_PrintContextInfo();

// The number the next hidden window's class gets (FXGL_Win_Class<number>).
std::int32_t FXGL_NextWindowClassNumber();
// The WGL extension entry points the first context opening looked up; null
// until then.
PFNWGLGETEXTENSIONSSTRINGARBPROC FXGL_GetExtensionsStringEntry();
PFNWGLCREATECONTEXTATTRIBSARBPROC FXGL_CreateContextAttribsEntry();
// Forgets them, so that the next opening looks them up again as the first
// one of a process does.
void FXGL_ForgetExtensionEntryPoints();

}  // namespace FXGL
