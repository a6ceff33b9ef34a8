// Shader programs built from source text or files, their samplers, and
// the draining of OpenGL's error flags.
#pragma once

#include <glbinding/gl/types.h>

#include <cstdint>
#include <string>

namespace FXGL {

gl::GLenum FXGL_BuildProgramFromSource(gl::GLuint& program, const char* vertexSource,
                                       const char* fragmentSource);
gl::GLenum FXGL_DrainErrors(const char* sourcePath, std::int32_t line);
void FXGL_SetSamplerTexture(gl::GLuint program, gl::GLuint texture, const std::string& samplerName);
gl::GLuint FXGL_BuildProgramFromFiles(const std::string& vertexPath,
                                      const std::string& fragmentPath);
char* FXGL_ReadTextFile(const std::string& path);

}  // namespace FXGL
