/*
 * Gives each test a fresh common record and render data, opened in the order the GL layer needs:
 * first the common record with nothing to share, then the render data sharing with it. The render
 * data's context is then made current, and the helpers query GL state on that current context.
 */
#include "tests/gl/support/GlTestContext.h"

#include <glbinding/gl/gl.h>

#include "gl/GL_context.h"
#include "gl/GL_targets.h"
#include "tests/support/headless_gl/FloatTexture.h"

using namespace gl;

void GlContextTest::SetUp() {
  common_.reset(new FXGL::FXGL_EffectCommonData());
  renderData_.reset(new FXGL::FXGL_EffectRenderData());
  // Both openings print the context report; keep it out of the test's output.
  testing::internal::CaptureStdout();
  try {
    FXGL::FXGL_OpenContext(common_.get(), nullptr);
    FXGL::FXGL_OpenContext(renderData_.get(), common_.get());
  } catch (const FXGL::FXGL_Fault& fault) {
    testing::internal::GetCapturedStdout();
    FAIL() << "no context: fault " << fault.faultCode;
  }
  testing::internal::GetCapturedStdout();
  renderData_->contextReady = true;
  renderData_->ActivateContext();
}

void GlContextTest::TearDown() {
  // The render data is released before the common record, the reverse of the order in which they
  // were opened.
  renderData_.reset();
  common_.reset();
}

void GlContextTest::PrepareTargets(std::uint16_t width, std::uint16_t height) {
  testing::internal::CaptureStdout();
  FXGL::FXGL_PrepareTargets(*renderData_, width, height, std::string());
  const std::string printed = testing::internal::GetCapturedStdout();
  // Any line printed while preparing the targets fails the test.
  ASSERT_EQ(printed, "");
}

GLint GlInteger(GLenum name) {
  // The value stays -1 if the query writes nothing.
  GLint value = -1;
  glGetIntegerv(name, &value);
  return value;
}

GLuint BoundTexture2D() { return static_cast<GLuint>(GlInteger(GL_TEXTURE_BINDING_2D)); }

GLuint MakeFloatTexture(int width, int height, const std::vector<float>& texels) {
  return MakeFloatTexture(width, height, GL_FLOAT, texels.data());
}

std::vector<float> ReadTexels(GLuint texture, int width, int height) {
  const GLuint previous = BoundTexture2D();
  std::vector<float> texels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  glBindTexture(GL_TEXTURE_2D, texture);
  // With alignment 1, rows are packed with no padding to match the vector's width*height*4 floats;
  // for example, 3 by 2 texels gives 24 floats. The pack alignment is not restored afterwards.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, texels.data());
  glBindTexture(GL_TEXTURE_2D, previous);
  return texels;
}
