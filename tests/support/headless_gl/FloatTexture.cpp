/*
 * Saves the caller's GL_TEXTURE_2D binding, makes and configures a texture on the current context,
 * uploads the texels as GL_RGBA32F, then restores the saved binding.
 */
#include "tests/support/headless_gl/FloatTexture.h"

#include <glbinding/gl/gl.h>

using namespace gl;

GLuint MakeFloatTexture(int width, int height, GLenum type, const void* texels) {
  GLint previous = 0;
  // Queried first so the binding can be put back afterwards; only the active texture unit's
  // binding is saved and restored.
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, width, height, 0, GL_RGBA, type, texels);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
  return texture;
}
