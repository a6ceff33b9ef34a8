/*
 * Issues the draw calls of the colour pass and the blur pass, each over one textured quad. A pass
 * binds the texture, makes its program from the shared render data current, sets the projection
 * that FrameProjection builds from the frame size and the 16-bit multiplier, points the sampler
 * named videoTexture at the texture and draws the quad through the render data's vertex array.
 * Each pass leaves no program in use afterwards.
 */
#include "gl/Passes.h"

#include <glbinding/gl/gl.h>

#include <string>

#include "gl/FloatMatrix.h"
#include "gl/GL_programs.h"

using namespace gl;

namespace {

// One vertex: position x, y, z at byte 0, texture coordinate u, v at byte 12.
constexpr GLsizei kVertexStride = 5 * sizeof(float);
// The byte offset of u, v is three floats in, so 12, within a 20-byte stride.
constexpr std::uintptr_t kUVsOffset = 3 * sizeof(float);

// The program must already be in use, because glUniform calls write to the current program.
void SetProjection(GLuint program, std::int32_t width, std::int32_t height) {
  const Float4x4 projection = FrameProjection(width, height);
  glUniformMatrix4fv(glGetUniformLocation(program, "ModelviewProjection"), 1, GL_FALSE,
                     projection.Data());
}

// The vertex array is bound only around the draw and then unbound, so the attribute setup that
// follows in DrawTexturedQuad lands in this array and in no other.
void DrawQuadOfRenderData(const FXGL::FXGL_EffectRenderData& renderData) {
  glBindVertexArray(renderData.vertexArrayId);
  DrawTexturedQuad(renderData.quadBufferId);
  glBindVertexArray(0);
}

}  // namespace

void DrawInputPass(const std::shared_ptr<FXGL::FXGL_EffectRenderData>& renderData,
                   std::int32_t width, std::int32_t height, GLuint texture, double sliderValue,
                   float multiplier) {
  // There is no null check, so renderData must hold a record.
  const FXGL::FXGL_EffectRenderData& data = *renderData;
  glEnable(GL_BLEND);
  // The source colour is added unscaled over the destination scaled by one minus source alpha,
  // which matches the premultiplied colour the input shader writes.
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glBlendEquation(GL_FUNC_ADD);
  // This is the same projection that SetProjection builds, set inline here.
  const Float4x4 projection = FrameProjection(width, height);
  glBindTexture(GL_TEXTURE_2D, texture);
  // The program is made current before its uniforms are set, since glUniform writes to the current
  // program.
  glUseProgram(data.inputProgramId);
  glUniformMatrix4fv(glGetUniformLocation(data.inputProgramId, "ModelviewProjection"), 1, GL_FALSE,
                     projection.Data());
  // The slider value is narrowed from double to float, and the shader writes it into green.
  glUniform1f(glGetUniformLocation(data.inputProgramId, "sliderVal"),
              static_cast<float>(sliderValue));
  glUniform1f(glGetUniformLocation(data.inputProgramId, "multiplier16bit"), multiplier);
  FXGL::FXGL_SetSamplerTexture(data.inputProgramId, texture, std::string("videoTexture"));
  DrawQuadOfRenderData(data);
  glUseProgram(0);
  // Blending is turned off again, so later draws such as the blur pass find it off.
  glDisable(GL_BLEND);
}

void DrawBlurPass(const std::shared_ptr<FXGL::FXGL_EffectRenderData>& renderData,
                  std::int32_t width, std::int32_t height, GLuint texture, float multiplier) {
  const FXGL::FXGL_EffectRenderData& data = *renderData;
  glBindTexture(GL_TEXTURE_2D, texture);
  glUseProgram(data.blurProgramId);
  SetProjection(data.blurProgramId, width, height);
  glUniform1f(glGetUniformLocation(data.blurProgramId, "multiplier16bit"), multiplier);
  FXGL::FXGL_SetSamplerTexture(data.blurProgramId, texture, std::string("videoTexture"));
  DrawQuadOfRenderData(data);
  glUseProgram(0);
  // glFlush submits the queued commands without waiting for them to finish.
  glFlush();
}

void DrawTexturedQuad(GLuint quadBuffer) {
  glEnableVertexAttribArray(0);
  glEnableVertexAttribArray(1);
  glBindBuffer(GL_ARRAY_BUFFER, quadBuffer);
  // Attribute 0 reads three floats from byte 0 of each 20-byte vertex, and attribute 1 reads two
  // floats from byte 12. The four strip vertices form the two triangles of the quad.
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, kVertexStride, nullptr);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, kVertexStride,
                        reinterpret_cast<const void*>(kUVsOffset));
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  // Both attributes are disabled and the buffer is unbound, so no state from this draw carries
  // into the next.
  glDisableVertexAttribArray(0);
  glDisableVertexAttribArray(1);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}
