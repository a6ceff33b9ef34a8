// Program building from the shader sources, the sampler binding of the
// passes, and the drain that prints pending GL errors.
#include "gl/GL_programs.h"

#include <glbinding/gl/gl.h>

#include <cstdio>
#include <memory>
#include <string>

#include "gl/Diagnostics.h"
#include "gl/GL_base.h"

using namespace gl;

namespace FXGL {

namespace {

// The path and line every source-based build reports its drained errors
// with: fixed by the module's contract (the original builder's source line),
// not this file's own, so that the error lines read the same on every build.
constexpr const char* kBuildSourcePath = "..\\GL_base.cpp";
constexpr std::int32_t kBuildSourceLine = 604;

constexpr GLsizei kInfoLogSize = 512;
constexpr GLuint kInvalidTexture = 0xFFFFFFFFu;

const char* ErrorName(GLenum error) {
  switch (error) {
    case GL_INVALID_ENUM:
      return "INVALID_ENUM";
    case GL_INVALID_VALUE:
      return "INVALID_VALUE";
    case GL_INVALID_OPERATION:
      return "INVALID_OPERATION";
    case GL_STACK_OVERFLOW:
      return "STACK_OVERFLOW";
    case GL_STACK_UNDERFLOW:
      return "STACK_UNDERFLOW";
    case GL_OUT_OF_MEMORY:
      return "OUT_OF_MEMORY";
    case GL_INVALID_FRAMEBUFFER_OPERATION:
      return "INVALID_FRAMEBUFFER_OPERATION";
    default:
      return "";
  }
}

void CompileShader(GLuint shader, const char* source) {
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
}

bool ShaderCompiled(GLuint shader) {
  GLint status = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
  return status != 0;
}

bool ProgramLinked(GLuint program) {
  GLint status = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &status);
  return status != 0;
}

void PrintFailure(const char* message, const char* log) {
  FXGL_WriteDiagnostic(std::string(message) + log + "\n");
}

void ReportCompileFailure(GLuint shader, const char* message, char (&log)[kInfoLogSize]) {
  if (ShaderCompiled(shader)) return;
  glGetShaderInfoLog(shader, kInfoLogSize, nullptr, log);
  PrintFailure(message, log);
}

// Both draws feed positions to attribute 0 and texture coordinates to 1.
void BindPassAttributes(GLuint program) {
  glBindAttribLocation(program, 0, "Position");
  glBindAttribLocation(program, 1, "UVs");
}

void DeleteObjects(GLuint vertexShader, GLuint fragmentShader, GLuint program) {
  if (vertexShader != 0) glDeleteShader(vertexShader);
  if (fragmentShader != 0) glDeleteShader(fragmentShader);
  if (program != 0) glDeleteProgram(program);
}

}  // namespace

GLenum FXGL_BuildProgramFromSource(GLuint& program, const char* vertexSource,
                                   const char* fragmentSource) {
  const GLuint vertexShader = glCreateShader(GL_VERTEX_SHADER);
  const GLuint fragmentShader = glCreateShader(GL_FRAGMENT_SHADER);
  CompileShader(vertexShader, vertexSource);
  CompileShader(fragmentShader, fragmentSource);

  char log[kInfoLogSize] = {};
  ReportCompileFailure(vertexShader, "ERROR::SHADER::VERTEX::COMPILATION_FAILED\n", log);
  ReportCompileFailure(fragmentShader, "ERROR::SHADER::FRAG::COMPILATION_FAILED\n", log);

  program = glCreateProgram();
  glAttachShader(program, vertexShader);
  glAttachShader(program, fragmentShader);
  BindPassAttributes(program);
  glLinkProgram(program);
  if (!ProgramLinked(program)) {
    glGetProgramInfoLog(program, kInfoLogSize, nullptr, log);
    PrintFailure("ERROR::SHADER::PROGRAM_LINKING_FAILED\n", log);
  }

  glDetachShader(program, vertexShader);
  glDetachShader(program, fragmentShader);
  glDeleteShader(vertexShader);
  glDeleteShader(fragmentShader);
  return FXGL_DrainErrors(kBuildSourcePath, kBuildSourceLine);
}

GLenum FXGL_DrainErrors(const char* sourcePath, std::int32_t line) {
  for (;;) {
    const GLenum error = glGetError();
    if (error == GL_NO_ERROR) return error;
    FXGL_WriteDiagnostic(std::string(ErrorName(error)) + " | " + sourcePath + " (" +
                         std::to_string(line) + ")\n");
  }
}

void FXGL_SetSamplerTexture(GLuint program, GLuint texture, const std::string& samplerName) {
  if (texture == kInvalidTexture) FXGL_RaiseFault(FaultShader);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture);
  glUniform1i(glGetUniformLocation(program, samplerName.c_str()), 0);
}

namespace {

// Creates and compiles one shader from a file; on any failure deletes what
// this build made so far and raises FaultShader.
GLuint CompileShaderFile(GLenum kind, const std::string& path, GLuint vertexShader) {
  const GLuint shader = glCreateShader(kind);
  std::unique_ptr<char[]> text(FXGL_ReadTextFile(path));
  if (!text) {
    DeleteObjects(vertexShader, shader, 0);
    FXGL_RaiseFault(FaultShader);
  }
  CompileShader(shader, text.get());
  text.reset();
  if (!ShaderCompiled(shader)) {
    DeleteObjects(vertexShader, shader, 0);
    FXGL_RaiseFault(FaultShader);
  }
  return shader;
}

}  // namespace

GLuint FXGL_BuildProgramFromFiles(const std::string& vertexPath, const std::string& fragmentPath) {
  const GLuint vertexShader = CompileShaderFile(GL_VERTEX_SHADER, vertexPath, 0);
  const GLuint fragmentShader = CompileShaderFile(GL_FRAGMENT_SHADER, fragmentPath, vertexShader);

  const GLuint program = glCreateProgram();
  glAttachShader(program, vertexShader);
  glAttachShader(program, fragmentShader);
  BindPassAttributes(program);
  glLinkProgram(program);
  if (!ProgramLinked(program)) {
    DeleteObjects(vertexShader, fragmentShader, program);
    FXGL_RaiseFault(FaultShader);
  }
  glDetachShader(program, vertexShader);
  glDetachShader(program, fragmentShader);
  glDeleteShader(vertexShader);
  glDeleteShader(fragmentShader);
  return program;
}

char* FXGL_ReadTextFile(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (file == nullptr) return nullptr;

  // Read to the end rather than trusting a seek, so that anything that opens
  // but does not read as a file (a directory) gives null too.
  std::string text;
  char chunk[4096];
  std::size_t count = 0;
  while ((count = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, count);
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) return nullptr;

  // Text mode: a carriage return and line feed pair arrives as a line feed.
  std::string::size_type out = 0;
  for (std::string::size_type in = 0; in < text.size(); ++in) {
    if (text[in] == '\r' && in + 1 < text.size() && text[in + 1] == '\n') continue;
    text[out++] = text[in];
  }
  text.resize(out);

  char* buffer = new char[text.size() + 1];
  text.copy(buffer, text.size());
  buffer[text.size()] = '\0';
  return buffer;
}

}  // namespace FXGL
