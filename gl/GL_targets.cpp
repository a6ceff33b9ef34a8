// The objects each rendering thread draws with (framebuffer, float target
// texture, quad, programs), the colour attachment, and the framebuffer
// status with its report to the user.
#include "gl/GL_targets.h"

#include <glbinding/gl/gl.h>

#include <array>

#include "gl/GL_programs.h"
#include "gl/ShaderSources.h"
#include "sdk/HostErrorCode.h"

using namespace gl;

namespace FXGL {

namespace {

constexpr int kQuadFloats = 20;  // 4 vertices of x, y, z, u, v

// Binds zero before deleting and sets each name back to 0, which is what FXGL_PrepareTargets tests
// to remake an object. Programs are left alone because they do not depend on the size.
void DeleteSizeBoundObjects(FXGL_EffectRenderData& renderData) {
  glBindTexture(GL_TEXTURE_2D, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (renderData.framebufferId != 0) {
    glDeleteFramebuffers(1, &renderData.framebufferId);
    renderData.framebufferId = 0;
  }
  if (renderData.renderbufferId != 0) {
    glDeleteRenderbuffers(1, &renderData.renderbufferId);
    renderData.renderbufferId = 0;
  }
  if (renderData.targetTextureId != 0) {
    glDeleteTextures(1, &renderData.targetTextureId);
    renderData.targetTextureId = 0;
  }
  // The quad buffer is made and deleted together with its vertex array.
  if (renderData.vertexArrayId != 0) {
    glDeleteBuffers(1, &renderData.quadBufferId);
    glDeleteVertexArrays(1, &renderData.vertexArrayId);
    renderData.quadBufferId = 0;
    renderData.vertexArrayId = 0;
  }
}

// Takes its size from the render data, so targetWidth and targetHeight must already hold the new
// size. It allocates RGBA32F storage with no pixels uploaded, uses linear filtering and clamps at
// the edges.
void MakeTargetTexture(FXGL_EffectRenderData& renderData) {
  glGenTextures(1, &renderData.targetTextureId);
  glBindTexture(GL_TEXTURE_2D, renderData.targetTextureId);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, renderData.targetWidth, renderData.targetHeight, 0,
               GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
}

}  // namespace

// Records the requested size, then makes each object whose name is 0. For example, going from 1920
// x 1080 to 1280 x 720 deletes the framebuffer, renderbuffer, texture and quad, and remakes them
// at 1280 x 720. A second call at 1280 x 720 makes nothing.
void FXGL_PrepareTargets(FXGL_EffectRenderData& renderData, std::uint16_t width,
                         std::uint16_t height, const std::string& /*moduleFolder*/) {
  // The comparison must come before the stored size is overwritten, or a change would never be
  // seen.
  const bool sizeChanged = width != renderData.targetWidth || height != renderData.targetHeight;
  renderData.targetWidth = width;
  renderData.targetHeight = height;
  if (sizeChanged) DeleteSizeBoundObjects(renderData);

  // The quad buffer is made while the new vertex array is bound, and the array is unbound
  // afterwards. The two names are made and deleted only together.
  if (renderData.vertexArrayId == 0) {
    glGenVertexArrays(1, &renderData.vertexArrayId);
    glBindVertexArray(renderData.vertexArrayId);
    renderData.quadBufferId =
        FXGL_CreateQuadBuffer(renderData.targetWidth, renderData.targetHeight);
    glBindVertexArray(0);
  }
  // Leaves the new framebuffer and renderbuffer bound.
  if (renderData.framebufferId == 0) {
    glGenFramebuffers(1, &renderData.framebufferId);
    glBindFramebuffer(GL_FRAMEBUFFER, renderData.framebufferId);
    glGenRenderbuffers(1, &renderData.renderbufferId);
    glBindRenderbuffer(GL_RENDERBUFFER, renderData.renderbufferId);
  }
  if (renderData.targetTextureId == 0) MakeTargetTexture(renderData);
  // Each program is built once per render data: its name survives size changes because
  // DeleteSizeBoundObjects does not touch it.
  if (renderData.inputProgramId == 0) {
    FXGL_BuildProgramFromSource(renderData.inputProgramId, kVertexShaderSource.c_str(),
                                kInputFragmentShaderSource.c_str());
  }
  if (renderData.blurProgramId == 0) {
    FXGL_BuildProgramFromSource(renderData.blurProgramId, kVertexShaderSource.c_str(),
                                kBlurFragmentShaderSource.c_str());
  }
}

// The positions span 0..width and 0..height in pixels, with texture coordinates from 0 to 1. For
// 1280 x 720 the corners are (0,0), (1280,0), (0,720) and (1280,720). On return the buffer is
// still bound to GL_ARRAY_BUFFER, and the caller owns the name.
GLuint FXGL_CreateQuadBuffer(std::uint16_t width, std::uint16_t height) {
  const float w = width;
  const float h = height;
  // Triangle-strip order; positions in pixels, then texture coordinates.
  const std::array<float, kQuadFloats> quad = {
      0.0f, 0.0f, 0.0f, 0.0f, 0.0f,  //
      w,    0.0f, 0.0f, 1.0f, 0.0f,  //
      0.0f, h,    0.0f, 0.0f, 1.0f,  //
      w,    h,    0.0f, 1.0f, 1.0f,  //
  };
  GLuint name = 0;
  glGenBuffers(1, &name);
  glBindBuffer(GL_ARRAY_BUFFER, name);
  // The upload is 20 floats, 80 bytes. A size change remakes the whole buffer rather than updating
  // it.
  glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad.data(), GL_STATIC_DRAW);
  return name;
}

// Leaves the render data's framebuffer bound with drawing directed at attachment 0. Only the
// status text "OK" passes; anything else raises FaultResourceCreate, which the host sees as error
// 4 with no message.
void FXGL_AttachColorTexture(FXGL_EffectRenderData& renderData, GLuint texture) {
  glBindFramebuffer(GL_FRAMEBUFFER, renderData.framebufferId);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  glDrawBuffer(GL_COLOR_ATTACHMENT0);
  if (FXGL_FramebufferStatusText() != "OK") FXGL_RaiseFault(FaultResourceCreate);
}

// Checks whichever framebuffer is bound to GL_FRAMEBUFFER, so a bind must come first. Any status
// not listed here, including 0 when the check itself fails, gives "Unknown error!".
std::string FXGL_FramebufferStatusText() {
  switch (glCheckFramebufferStatus(GL_FRAMEBUFFER)) {
    case GL_FRAMEBUFFER_COMPLETE:
      return "OK";
    case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT:
      return "Framebuffer incomplete, incomplete attachment!";
    case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT:
      return "Framebuffer incomplete, missing attachment!";
    case GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER:
      return "Framebuffer incomplete, missing draw buffer!";
    case GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER:
      return "Framebuffer incomplete, missing read buffer!";
    case GL_FRAMEBUFFER_UNSUPPORTED:
      return "Unsupported framebuffer format!";
    default:
      return "Unknown error!";
  }
}

}  // namespace FXGL

// Unlike FXGL_AttachColorTexture, this passes the status text to the host as the message.
void ReportFramebufferStatus(FX_InData* in_data, FX_OutData* out_data) {
  const std::string text = FXGL::FXGL_FramebufferStatusText();
  if (text == "OK") return;
  ThrowHostErrorWithMessage(FX_Err_OUT_OF_MEMORY, in_data, out_data, "%s", text.c_str());
}
