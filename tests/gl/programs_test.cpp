/*
 * Tests the FXGL program helpers: building a program from source strings and from files, draining
 * pending GL errors as printed lines, pointing a sampler at a texture, and reading text files.
 * Builds run through BuildCapturing, which records the GL call names and captures stdout, so tests
 * check both the printed logs and the exact call sequence. Good sources link with Position at
 * attribute 0, UVs at attribute 1 and no shaders left attached. Broken sources print their logs
 * but still return a program, whereas a build from files faults without printing. One test swaps
 * glGetError for a queue so the drain sees several codes in a row.
 */
#include <glbinding/Binding.h>
#include <glbinding/gl/gl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "gl/GL_base.h"
#include "gl/GL_programs.h"
#include "gl/ShaderSources.h"
#include "tests/gl/support/GlTestContext.h"
#include "tests/support/gl_calls/GlCallRecorder.h"
#include "tests/support/gl_calls/GlFunctionOverride.h"

using namespace gl;

namespace {

// Parameterised cases show their name, not their bytes.
template <typename Case>
requires requires(const Case& c) { c.name; }
// The requires clause limits this overload to case structs that have a name member; other types
// keep gtest's default printing.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Fails to compile: the assignment has no semicolon.
const char* const kBrokenVertexSource =
    "#version 330\nin vec4 Position;\nvoid main() { gl_Position = Position }\n";
// Fails to compile: it reads an identifier that is never declared.
const char* const kBrokenFragmentSource =
    "#version 330\nout vec4 colourOut;\nvoid main() { colourOut = undeclaredColour; }\n";

struct Build {
  GLuint program = 0;
  // Starts at a value other than GL_NO_ERROR, so a build that never writes result cannot pass as
  // successful; program starts at 0 for the same reason.
  GLenum result = GL_INVALID_ENUM;
  std::string printed;
  std::vector<std::string> calls;
};

// The recorder and the capture both span only the build call, so the recorded calls and the
// printed text are the build's alone.
Build BuildCapturing(const char* vertexSource, const char* fragmentSource) {
  Build build;
  GlCallRecorder recorder;
  testing::internal::CaptureStdout();
  build.result = FXGL::FXGL_BuildProgramFromSource(build.program, vertexSource, fragmentSource);
  build.printed = testing::internal::GetCapturedStdout();
  build.calls = recorder.names();
  return build;
}

GLint ProgramInteger(GLuint program, GLenum name) {
  // -1 shows it if the query wrote nothing.
  GLint value = -1;
  glGetProgramiv(program, name, &value);
  return value;
}

class ProgramBuildTest : public GlContextTest {};

struct SourcePair {
  const char* name;
  // Holds the address of FXGL's string; its text is read only when the test runs.
  const std::string* fragmentSource;
};

class GoodSourcesTest : public GlContextTest, public testing::WithParamInterface<SourcePair> {};

TEST_P(GoodSourcesTest, BuildPrintsNothingAndLeavesALinkedProgramWithoutShaders) {
  const Build build =
      BuildCapturing(FXGL::kVertexShaderSource.c_str(), GetParam().fragmentSource->c_str());

  EXPECT_EQ(build.printed, "");
  EXPECT_EQ(build.result, GL_NO_ERROR);
  ASSERT_NE(build.program, 0u);
  EXPECT_EQ(glIsProgram(build.program), GL_TRUE);
  EXPECT_EQ(ProgramInteger(build.program, GL_LINK_STATUS), 1);
  EXPECT_EQ(ProgramInteger(build.program, GL_ATTACHED_SHADERS), 0);
  // The draws feed positions to attribute 0 and texture coordinates to 1.
  EXPECT_EQ(glGetAttribLocation(build.program, "Position"), 0);
  EXPECT_EQ(glGetAttribLocation(build.program, "UVs"), 1);
  // Both shaders are created and compiled, and both statuses are queried. The attribute locations
  // are bound before the link, and the shaders are detached and deleted after it, which leaves
  // GL_ATTACHED_SHADERS at 0.
  const std::vector<std::string> expected = {
      "glCreateShader",       "glCreateShader",  "glShaderSource", "glCompileShader",
      "glShaderSource",       "glCompileShader", "glGetShaderiv",  "glGetShaderiv",
      "glCreateProgram",      "glAttachShader",  "glAttachShader", "glBindAttribLocation",
      "glBindAttribLocation", "glLinkProgram",   "glGetProgramiv", "glDetachShader",
      "glDetachShader",       "glDeleteShader",  "glDeleteShader"};
  EXPECT_EQ(build.calls, expected);
  glDeleteProgram(build.program);
}

INSTANTIATE_TEST_SUITE_P(Programs, GoodSourcesTest,
                         testing::Values(SourcePair{"Input", &FXGL::kInputFragmentShaderSource},
                                         SourcePair{"Blur", &FXGL::kBlurFragmentShaderSource}),
                         [](const testing::TestParamInfo<SourcePair>& test) {
                           return test.param.name;
                         });

TEST_F(ProgramBuildTest, BothShadersAreDeletedByTheTimeTheBuildReturns) {
  GLuint program = 0;
  GlCallRecorder recorder;
  testing::internal::CaptureStdout();
  FXGL::FXGL_BuildProgramFromSource(program, FXGL::kVertexShaderSource.c_str(),
                                    FXGL::kInputFragmentShaderSource.c_str());
  testing::internal::GetCapturedStdout();
  // The shader names are taken from the recorded arguments. They are detached before they are
  // deleted, so after the build they no longer name shaders.
  const std::vector<GlCall> deletions = recorder.callsOf("glDeleteShader");
  ASSERT_EQ(deletions.size(), 2u);
  for (const GlCall& call : deletions) {
    EXPECT_EQ(glIsShader(static_cast<GLuint>(std::stoul(call.arguments.at(0)))), GL_FALSE);
  }
  glDeleteProgram(program);
}

struct BrokenCase {
  const char* name;
  const char* vertexSource;
  const char* fragmentSource;
  const char* compileMessage;
  std::vector<std::string> statusCalls;
};

class BrokenSourceTest : public GlContextTest, public testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenSourceTest, PrintsTheLogsAndStillCreatesAndLinksTheProgram) {
  const BrokenCase& c = GetParam();
  const Build build = BuildCapturing(c.vertexSource, c.fragmentSource);

  const std::string compileMessage = c.compileMessage;
  const std::string linkMessage = "ERROR::SHADER::PROGRAM_LINKING_FAILED\n";
  // rfind with position 0 holds only when the output begins with the compile message.
  ASSERT_EQ(build.printed.rfind(compileMessage, 0), 0u) << build.printed;
  const auto linkAt = build.printed.find(linkMessage);
  ASSERT_NE(linkAt, std::string::npos) << build.printed;
  // Message, the shader's log, a line end; then the link's message and log.
  const std::string compileLog =
      build.printed.substr(compileMessage.size(), linkAt - compileMessage.size());
  // More than one character, so the log holds more than its closing line end.
  EXPECT_GT(compileLog.size(), 1u);
  EXPECT_EQ(compileLog.back(), '\n');
  EXPECT_EQ(build.printed.back(), '\n');
  // Only the broken shader's compile message appears.
  EXPECT_EQ(build.printed.find("COMPILATION_FAILED", compileMessage.size()), std::string::npos);

  EXPECT_EQ(build.result, GL_NO_ERROR);
  ASSERT_NE(build.program, 0u);
  EXPECT_EQ(glIsProgram(build.program), GL_TRUE);
  EXPECT_EQ(ProgramInteger(build.program, GL_LINK_STATUS), 0);
  // Filtered to these names. In the Vertex case the info log is fetched right after the first
  // status query; in the Fragment case it comes after the second.
  EXPECT_EQ(OnlyNames(build.calls, {"glGetShaderiv", "glGetShaderInfoLog", "glLinkProgram",
                                    "glGetProgramInfoLog", "glDeleteShader"}),
            c.statusCalls)
      << "both statuses are queried and the program is still linked";
  glDeleteProgram(build.program);
}

INSTANTIATE_TEST_SUITE_P(
    Programs, BrokenSourceTest,
    testing::Values(
        BrokenCase{"Vertex",
                   kBrokenVertexSource,
                   FXGL::kInputFragmentShaderSource.c_str(),
                   "ERROR::SHADER::VERTEX::COMPILATION_FAILED\n",
                   {"glGetShaderiv", "glGetShaderInfoLog", "glGetShaderiv", "glLinkProgram",
                    "glGetProgramInfoLog", "glDeleteShader", "glDeleteShader"}},
        BrokenCase{"Fragment",
                   FXGL::kVertexShaderSource.c_str(),
                   kBrokenFragmentSource,
                   "ERROR::SHADER::FRAG::COMPILATION_FAILED\n",
                   {"glGetShaderiv", "glGetShaderiv", "glGetShaderInfoLog", "glLinkProgram",
                    "glGetProgramInfoLog", "glDeleteShader", "glDeleteShader"}}),
    [](const testing::TestParamInfo<BrokenCase>& test) { return test.param.name; });

TEST_F(ProgramBuildTest, ALongInfoLogIsCutTo511Characters) {
  std::string source = "#version 330\nvoid main() {\n";
  // Forty undeclared names make a compile log longer than the cut. What lies between the message
  // and the link message is then 512 characters: 511 of log and one line end.
  for (int i = 0; i < 40; ++i) source += "  undeclared_" + std::to_string(i) + " = 1.0;\n";
  source += "}\n";

  const Build build = BuildCapturing(source.c_str(), FXGL::kInputFragmentShaderSource.c_str());
  const std::string message = "ERROR::SHADER::VERTEX::COMPILATION_FAILED\n";
  const auto linkAt = build.printed.find("ERROR::SHADER::PROGRAM_LINKING_FAILED\n");
  ASSERT_NE(linkAt, std::string::npos);
  EXPECT_EQ(linkAt - message.size(), 511u + 1u) << "511 characters and the line end";
  glDeleteProgram(build.program);
}

TEST_F(ProgramBuildTest, PendingErrorIsPrintedOnceWithTheBuildersPathAndLine) {
  // Leaves one error pending before the build starts. The build prints it once, in exactly the
  // text below, returns GL_NO_ERROR, and leaves nothing pending.
  glBindVertexArray(4242);  // never generated: GL_INVALID_OPERATION
  const Build build =
      BuildCapturing(FXGL::kVertexShaderSource.c_str(), FXGL::kInputFragmentShaderSource.c_str());
  EXPECT_EQ(build.printed, "INVALID_OPERATION | ..\\GL_base.cpp (604)\n");
  EXPECT_EQ(build.result, GL_NO_ERROR);
  EXPECT_EQ(glGetError(), GL_NO_ERROR);
  glDeleteProgram(build.program);
}

// A driver may hold several error flags at once; Mesa holds one. The drain
// is fed a sequence through the glGetError entry point.
std::vector<GLenum> gQueuedErrors;
// Hands out the queued codes front first, then GL_NO_ERROR, which is the value that ends the
// drain.
GLenum QueuedGetError() {
  if (gQueuedErrors.empty()) return GL_NO_ERROR;
  const GLenum error = gQueuedErrors.front();
  gQueuedErrors.erase(gQueuedErrors.begin());
  return error;
}

TEST_F(ProgramBuildTest, DrainPrintsEveryPendingErrorByNameInOrder) {
  // The first seven codes print by name, in queue order. The last two print an empty name before
  // the bar. The drain still returns GL_NO_ERROR, and it empties the whole queue.
  gQueuedErrors = {GLenum(0x0500), GLenum(0x0501), GLenum(0x0502), GLenum(0x0503), GLenum(0x0504),
                   GLenum(0x0505), GLenum(0x0506), GLenum(0x0507), GLenum(0x9999)};
  GLenum result = GL_INVALID_ENUM;
  testing::internal::CaptureStdout();
  {
    // The override lasts only to the closing brace, so the real glGetError is back for every later
    // GL call.
    GlFunctionOverride getError(glbinding::Binding::GetError, &QueuedGetError);
    result = FXGL::FXGL_DrainErrors("shaders.cpp", 42);
  }
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(printed,
            "INVALID_ENUM | shaders.cpp (42)\n"
            "INVALID_VALUE | shaders.cpp (42)\n"
            "INVALID_OPERATION | shaders.cpp (42)\n"
            "STACK_OVERFLOW | shaders.cpp (42)\n"
            "STACK_UNDERFLOW | shaders.cpp (42)\n"
            "OUT_OF_MEMORY | shaders.cpp (42)\n"
            "INVALID_FRAMEBUFFER_OPERATION | shaders.cpp (42)\n"
            " | shaders.cpp (42)\n"
            " | shaders.cpp (42)\n");
  EXPECT_EQ(result, GL_NO_ERROR);
  EXPECT_TRUE(gQueuedErrors.empty());
}

TEST_F(ProgramBuildTest, DrainWithNothingPendingPrintsNothing) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(FXGL::FXGL_DrainErrors("x", 1), GL_NO_ERROR);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// ---- sampler -----------------------------------------------------------

class SamplerTest : public GlContextTest {
 protected:
  void SetUp() override {
    GlContextTest::SetUp();
    testing::internal::CaptureStdout();
    // The build prints nothing the test needs, so its output is captured and discarded.
    FXGL::FXGL_BuildProgramFromSource(program_, FXGL::kVertexShaderSource.c_str(),
                                      FXGL::kInputFragmentShaderSource.c_str());
    testing::internal::GetCapturedStdout();
    glUseProgram(program_);
    location_ = glGetUniformLocation(program_, "videoTexture");
    // Unit 5 is the starting value; a test can then tell whether FXGL_SetSamplerTexture wrote the
    // uniform.
    glUniform1i(location_, 5);
  }
  void TearDown() override {
    glUseProgram(0);
    glDeleteProgram(program_);
    GlContextTest::TearDown();
  }
  GLint SamplerUnit() {
    GLint unit = -1;
    glGetUniformiv(program_, location_, &unit);
    return unit;
  }
  GLuint program_ = 0;
  GLint location_ = -1;
};

// The fault comes before any GL call, so the active unit 3, its binding and the sampler's unit 5
// all stay as they were.
TEST_F(SamplerTest, TextureWithAllBitsSetFaultsWithoutAnyGlCall) {
  const GLuint texture = MakeFloatTexture(1, 1, {0, 0, 0, 0});
  glActiveTexture(GL_TEXTURE3);
  glBindTexture(GL_TEXTURE_2D, texture);

  GlCallRecorder recorder;
  try {
    FXGL::FXGL_SetSamplerTexture(program_, 0xFFFFFFFFu, "videoTexture");
    ADD_FAILURE() << "no fault";
  } catch (const FXGL::FXGL_Fault& fault) {
    EXPECT_EQ(fault.faultCode, FXGL::FaultShader);
  }
  EXPECT_TRUE(recorder.calls().empty());
  EXPECT_EQ(GlInteger(GL_ACTIVE_TEXTURE), static_cast<GLint>(GL_TEXTURE3));
  EXPECT_EQ(BoundTexture2D(), texture);
  EXPECT_EQ(SamplerUnit(), 5);
  glDeleteTextures(1, &texture);
}

TEST_F(SamplerTest, TextureIsBoundOnUnitZeroAndTheSamplerReadsUnitZero) {
  const GLuint made = MakeFloatTexture(1, 1, {0, 0, 0, 0});
  // Each iteration resets unit 3 and sampler unit 5; then, both for a real texture and for 0, the
  // call moves to unit 0, binds the texture there and points the sampler at unit 0.
  for (const GLuint texture : {made, 0u}) {
    glActiveTexture(GL_TEXTURE3);
    glUniform1i(location_, 5);
    FXGL::FXGL_SetSamplerTexture(program_, texture, "videoTexture");
    EXPECT_EQ(GlInteger(GL_ACTIVE_TEXTURE), static_cast<GLint>(GL_TEXTURE0));
    EXPECT_EQ(BoundTexture2D(), texture);
    EXPECT_EQ(SamplerUnit(), 0);
  }
  glDeleteTextures(1, &made);
}

// A name the program lacks raises no GL error and leaves the sampler at unit 5.
TEST_F(SamplerTest, SamplerNameTheProgramLacksIsIgnoredWithoutAnError) {
  FXGL::FXGL_SetSamplerTexture(program_, 0, "noSuchSampler");
  EXPECT_EQ(glGetError(), GL_NO_ERROR);
  EXPECT_EQ(SamplerUnit(), 5);
}

// ---- programs from files ----------------------------------------------

class ProgramFileTest : public GlContextTest {
 protected:
  std::string WriteFile(const std::string& name, const std::string& text) {
    const std::string path = testing::TempDir() + "programs_test_" + name;
    // Binary mode writes the carriage returns as given, so the reader is what removes them.
    std::ofstream(path, std::ios::binary) << text;
    paths_.push_back(path);
    return path;
  }
  void TearDown() override {
    for (const std::string& path : paths_) std::remove(path.c_str());
    GlContextTest::TearDown();
  }
  std::vector<std::string> paths_;
};

TEST_F(ProgramFileTest, ReadTextFileGivesLineFeedsOnlyAnEmptyTextOrNull) {
  // unique_ptr<char[]> frees the buffer with delete[]. CRLF comes back as LF, and an empty file
  // gives an empty string rather than null.
  const std::unique_ptr<char[]> crlf(FXGL::FXGL_ReadTextFile(WriteFile("crlf", "a\r\nb\r\n")));
  ASSERT_NE(crlf, nullptr);
  EXPECT_STREQ(crlf.get(), "a\nb\n");
  const std::unique_ptr<char[]> empty(FXGL::FXGL_ReadTextFile(WriteFile("empty", "")));
  ASSERT_NE(empty, nullptr);
  EXPECT_STREQ(empty.get(), "");
  // A missing path and a directory both give null.
  EXPECT_EQ(FXGL::FXGL_ReadTextFile(testing::TempDir() + "programs_test_missing"), nullptr);
  EXPECT_EQ(FXGL::FXGL_ReadTextFile(testing::TempDir()), nullptr) << "a directory";
}

TEST_F(ProgramFileTest, BuildFromFilesLinksWithTheAttributeLocationsBound) {
  const std::string vertex = WriteFile("vertex", FXGL::kVertexShaderSource);
  const std::string fragment = WriteFile("fragment", FXGL::kBlurFragmentShaderSource);
  testing::internal::CaptureStdout();
  const GLuint program = FXGL::FXGL_BuildProgramFromFiles(vertex, fragment);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  ASSERT_NE(program, 0u);
  EXPECT_EQ(ProgramInteger(program, GL_LINK_STATUS), 1);
  EXPECT_EQ(ProgramInteger(program, GL_ATTACHED_SHADERS), 0);
  EXPECT_EQ(glGetAttribLocation(program, "Position"), 0);
  EXPECT_EQ(glGetAttribLocation(program, "UVs"), 1);
  glDeleteProgram(program);
}

// For a missing vertex file, a missing fragment file, and a fragment source that does not compile,
// each build throws FaultShader and prints nothing.
TEST_F(ProgramFileTest, BuildFromFilesFaultsSilentlyAndKeepsNoObjects) {
  const std::string good = WriteFile("good", FXGL::kVertexShaderSource);
  const std::string broken = WriteFile("broken", kBrokenFragmentSource);
  const std::string missing = testing::TempDir() + "programs_test_missing";
  for (const auto& [vertex, fragment] : std::vector<std::pair<std::string, std::string>>{
           {missing, good}, {good, missing}, {good, broken}}) {
    GlCallRecorder recorder;
    testing::internal::CaptureStdout();
    try {
      FXGL::FXGL_BuildProgramFromFiles(vertex, fragment);
      ADD_FAILURE() << "no fault for " << vertex << ", " << fragment;
    } catch (const FXGL::FXGL_Fault& fault) {
      EXPECT_EQ(fault.faultCode, FXGL::FaultShader);
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // Every shader the build created was deleted before the fault.
    EXPECT_EQ(recorder.callsOf("glCreateShader").size(), recorder.callsOf("glDeleteShader").size());
  }
}

}  // namespace
