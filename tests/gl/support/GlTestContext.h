// A rendering thread's render data with a context of its own, opened as the
// GPU stage opens it: a common record with a legacy context, then the render
// data's context sharing with it, made current. Helpers read GL state and
// texels back, which the effect itself never does.
#pragma once

#include <glbinding/gl/types.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "gl/GL_base.h"
#include "tests/support/headless_gl/FloatTexture.h"

class GlContextTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  FXGL::FXGL_EffectRenderData& renderData() { return *renderData_; }
  std::shared_ptr<FXGL::FXGL_EffectRenderData>& renderDataPtr() { return renderData_; }

  // Prepares the render data's targets and programs for width by height,
  // keeping standard output free of the build's lines.
  void PrepareTargets(std::uint16_t width, std::uint16_t height);

 private:
  std::shared_ptr<FXGL::FXGL_EffectCommonData> common_;
  std::shared_ptr<FXGL::FXGL_EffectRenderData> renderData_;
};

// glGetIntegerv of one value.
gl::GLint GlInteger(gl::GLenum name);

// Texture name for the GL_TEXTURE_2D binding of the active unit.
gl::GLuint BoundTexture2D();

// A GL_RGBA32F texture of width x height texels given as r, g, b, a floats
// row after row; linear filters, clamped to edge, left unbound.
gl::GLuint MakeFloatTexture(int width, int height, const std::vector<float>& texels);

// The texels of a texture as r, g, b, a floats; the GL_TEXTURE_2D binding is
// left as it was.
std::vector<float> ReadTexels(gl::GLuint texture, int width, int height);
