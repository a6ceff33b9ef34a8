// A rendering thread's render targets: its framebuffer, the texture it
// draws into, the quad it draws, and the framebuffer's status.
#pragma once

#include <glbinding/gl/types.h>

#include <cstdint>
#include <string>

#include "gl/GL_base.h"
#include "sdk/FX_Interface.h"

namespace FXGL {

void FXGL_PrepareTargets(FXGL_EffectRenderData& renderData, std::uint16_t width,
                         std::uint16_t height, const std::string& moduleFolder);
gl::GLuint FXGL_CreateQuadBuffer(std::uint16_t width, std::uint16_t height);
void FXGL_AttachColorTexture(FXGL_EffectRenderData& renderData, gl::GLuint texture);
std::string FXGL_FramebufferStatusText();

}  // namespace FXGL

// Outside the FXGL namespace: named by what it does.
// Puts the status text into the return message and throws host error 4
// when the bound framebuffer is incomplete.
void ReportFramebufferStatus(FX_InData* in_data, FX_OutData* out_data);
