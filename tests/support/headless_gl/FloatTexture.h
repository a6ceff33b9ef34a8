// A float texture made with plain OpenGL calls, on whatever context is
// current: the input and target of a test's or a benchmark's passes.
#pragma once

#include <glbinding/gl/types.h>

// A GL_RGBA32F texture of width x height texels, filled from `texels` (of
// the given type, r, g, b, a row after row; null leaves it undefined);
// linear filters, clamped to edge. The GL_TEXTURE_2D binding is left as it
// was.
gl::GLuint MakeFloatTexture(int width, int height, gl::GLenum type, const void* texels);
