/*
 * Tests target preparation and framebuffer status reporting against the GL context that
 * GlContextTest provides. A GlCallRecorder captures each GL call's name and arguments. The tests
 * check the call order on a first preparation, on the same size again and on a height change, then
 * read back the texture, buffer and binding state. renderData() holds the object names that
 * PrepareTargets leaves behind for the checks. Statuses the driver won't produce are fed in by
 * overriding glCheckFramebufferStatus. The report tests run ReportFramebufferStatus inside a
 * HostCommand, so the host's log shows the print formats and the command's error, flags and
 * message.
 */
#include <glbinding/Binding.h>
#include <glbinding/gl/gl.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "gl/GL_base.h"
#include "gl/GL_targets.h"
#include "host/CallNames.h"
#include "tests/gl/support/GlTestContext.h"
#include "tests/gl/support/HostCommand.h"
#include "tests/support/gl_calls/GlCallRecorder.h"
#include "tests/support/gl_calls/GlFunctionOverride.h"

using namespace gl;

namespace {

// Parameterised cases show their name, not their bytes.
template <typename Case>
requires requires(const Case& c) { c.name; }
// gtest finds this overload by argument lookup. The requires clause limits it to case structs that
// have a name member, so StatusCase, which has none, needs its own overload further down.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The formats of the host's print callback, in order.
std::vector<std::string> PrintFormats(HostCommand& command) {
  std::vector<std::string> formats;
  // Each sprintf record's text is the format string, kept in log order. The report tests compare
  // it with {"%s"} to show the status text is passed as an argument and never used as the format.
  for (const auto& record : command.host().log().records_of(fxhost::call::kSprintf)) {
    formats.push_back(record.text);
  }
  return formats;
}

class TargetsTest : public GlContextTest {
 protected:
  // The recorder lives only inside this call, so the returned names come from this one preparation
  // and leave out any PrepareTargets the test ran earlier.
  std::vector<std::string> Prepare(std::uint16_t width, std::uint16_t height) {
    GlCallRecorder recorder;
    PrepareTargets(width, height);
    return recorder.names();
  }
  GLint TextureLevelInteger(GLuint texture, GLenum name) {
    // The previous binding is restored afterwards. This matters because the height-change test
    // reads BoundTexture2D after calling this helper.
    const GLuint previous = BoundTexture2D();
    glBindTexture(GL_TEXTURE_2D, texture);
    // Starts at -1 so a query that writes nothing shows up as a mismatch rather than a plausible
    // zero.
    GLint value = -1;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, name, &value);
    glBindTexture(GL_TEXTURE_2D, previous);
    return value;
  }
};

// The calls a preparation makes before the two program builds.
const std::vector<std::string> kMakeSizeBoundObjects = {
    "glGenVertexArrays",  "glBindVertexArray",  "glGenBuffers",      "glBindBuffer",
    "glBufferData",       "glBindVertexArray",  "glGenFramebuffers", "glBindFramebuffer",
    "glGenRenderbuffers", "glBindRenderbuffer", "glGenTextures",     "glBindTexture",
    "glTexParameteri",    "glTexParameteri",    "glTexParameteri",   "glTexParameteri",
    "glTexImage2D"};

// The first list is taken by value and extended, so neither argument is changed.
std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<std::string> Head(const std::vector<std::string>& names, std::size_t count) {
  // The count is clamped to the size, so a recording shorter than expected gives the whole list
  // and a readable mismatch instead of reading past the end.
  return {names.begin(),
          names.begin() + static_cast<std::ptrdiff_t>(std::min(count, names.size()))};
}

TEST_F(TargetsTest, FirstPreparationUnbindsThenMakesObjectsInOrderAndBuildsBothPrograms) {
  GlCallRecorder recorder;
  PrepareTargets(64, 36);
  const std::vector<std::string> names = recorder.names();

  // A first preparation unbinds the texture and then the framebuffer before making anything. Only
  // this prefix is compared, because the two program builds that follow are not pinned call by
  // call.
  const auto expected = Concat({"glBindTexture", "glBindFramebuffer"}, kMakeSizeBoundObjects);
  EXPECT_EQ(Head(names, expected.size()), expected);
  // The first glBindTexture binds 0, which is the unbinding step.
  EXPECT_EQ(recorder.callsOf("glBindTexture").at(0).arguments,
            (std::vector<std::string>{"GL_TEXTURE_2D", "0"}));
  // Nothing exists yet, so no delete call of any of the five kinds may appear.
  EXPECT_EQ(OnlyNames(names, {"glDeleteFramebuffers", "glDeleteRenderbuffers", "glDeleteTextures",
                              "glDeleteBuffers", "glDeleteVertexArrays"}),
            std::vector<std::string>{});
  // There are two glCreateProgram calls, one for the input program and one for the blur program.
  EXPECT_EQ(OnlyNames(names, {"glCreateProgram"}).size(), 2u);

  // glbinding prints the value argument as a plain integer.
  std::vector<std::string> parameters;
  // Argument 1 is the parameter name and argument 2 its value. The expected order is mag filter,
  // min filter, wrap S, wrap T.
  for (const GlCall& call : recorder.callsOf("glTexParameteri")) {
    parameters.push_back(call.arguments.at(1) + "=" + call.arguments.at(2));
  }
  // The enums are turned into their integer text to match how the recorder shows the value
  // argument.
  const std::string linear = std::to_string(static_cast<int>(GL_LINEAR));
  const std::string clamp = std::to_string(static_cast<int>(GL_CLAMP_TO_EDGE));
  EXPECT_EQ(parameters, (std::vector<std::string>{
                            "GL_TEXTURE_MAG_FILTER=" + linear, "GL_TEXTURE_MIN_FILTER=" + linear,
                            "GL_TEXTURE_WRAP_S=" + clamp, "GL_TEXTURE_WRAP_T=" + clamp}));

  const FXGL::FXGL_EffectRenderData& data = renderData();
  EXPECT_EQ(data.targetWidth, 64);
  EXPECT_EQ(data.targetHeight, 36);
  // A zero name among these seven would mean a generation step was skipped or failed.
  for (const GLuint name :
       {data.framebufferId, data.renderbufferId, data.targetTextureId, data.vertexArrayId,
        data.quadBufferId, data.inputProgramId, data.blurProgramId}) {
    EXPECT_NE(name, 0u);
  }
  EXPECT_EQ(TextureLevelInteger(data.targetTextureId, GL_TEXTURE_WIDTH), 64);
  EXPECT_EQ(TextureLevelInteger(data.targetTextureId, GL_TEXTURE_HEIGHT), 36);
  // The target texture takes the requested 64x36 size with float RGBA32F storage.
  EXPECT_EQ(TextureLevelInteger(data.targetTextureId, GL_TEXTURE_INTERNAL_FORMAT),
            static_cast<GLint>(GL_RGBA32F));
  // The colour program is the one with the slider; the blur has none.
  EXPECT_NE(glGetUniformLocation(data.inputProgramId, "sliderVal"), -1);
  EXPECT_EQ(glGetUniformLocation(data.blurProgramId, "sliderVal"), -1);
  EXPECT_NE(glGetUniformLocation(data.blurProgramId, "multiplier16bit"), -1);
}

// With 0x0 the recording starts directly with the make sequence. The two leading unbinding calls
// seen in the first-preparation test are absent, yet every object and both programs are still
// made.
TEST_F(TargetsTest, FirstCallWithZeroSizeCountsAsUnchangedButMakesEveryObject) {
  const std::vector<std::string> names = Prepare(0, 0);
  EXPECT_EQ(Head(names, kMakeSizeBoundObjects.size()), kMakeSizeBoundObjects);
  EXPECT_EQ(OnlyNames(names, {"glCreateProgram"}).size(), 2u);
  EXPECT_NE(renderData().targetTextureId, 0u);
}

TEST_F(TargetsTest, SameSizeAgainMakesNoGlCallAtAll) {
  PrepareTargets(16, 8);
  // A repeated size records an empty list, so even the unbinding step is skipped.
  EXPECT_EQ(Prepare(16, 8), std::vector<std::string>{});
}

TEST_F(TargetsTest, HeightChangeRemakesTheFiveSizeBoundObjectsAndKeepsThePrograms) {
  PrepareTargets(16, 8);
  const GLuint inputProgram = renderData().inputProgramId;
  const GLuint blurProgram = renderData().blurProgramId;

  // A change of height alone is enough to remake the objects.
  const std::vector<std::string> names = Prepare(16, 9);
  // After the two unbinds, the five size-bound objects are deleted in the order framebuffer,
  // renderbuffer, texture, buffer, vertex array, and then the make sequence runs again.
  const auto expected =
      Concat({"glBindTexture", "glBindFramebuffer", "glDeleteFramebuffers", "glDeleteRenderbuffers",
              "glDeleteTextures", "glDeleteBuffers", "glDeleteVertexArrays"},
             kMakeSizeBoundObjects);
  // Whole-list equality, not Head, proves that no program calls follow.
  EXPECT_EQ(names, expected) << "no program is built again";

  const FXGL::FXGL_EffectRenderData& data = renderData();
  EXPECT_EQ(data.inputProgramId, inputProgram);
  EXPECT_EQ(data.blurProgramId, blurProgram);
  // The old program name is still a program, so it was kept rather than deleted.
  EXPECT_EQ(glIsProgram(inputProgram), GL_TRUE);
  EXPECT_EQ(TextureLevelInteger(data.targetTextureId, GL_TEXTURE_HEIGHT), 9);

  // The new objects stay bound, no vertex array.
  EXPECT_EQ(GlInteger(GL_FRAMEBUFFER_BINDING), static_cast<GLint>(data.framebufferId));
  // The last objects made stay bound: framebuffer, renderbuffer, target texture and quad buffer.
  // Only the vertex array binding is 0.
  EXPECT_EQ(GlInteger(GL_RENDERBUFFER_BINDING), static_cast<GLint>(data.renderbufferId));
  EXPECT_EQ(BoundTexture2D(), data.targetTextureId);
  EXPECT_EQ(GlInteger(GL_ARRAY_BUFFER_BINDING), static_cast<GLint>(data.quadBufferId));
  EXPECT_EQ(GlInteger(GL_VERTEX_ARRAY_BINDING), 0);
}

TEST_F(TargetsTest, QuadFor640By480) {
  // The helper is called directly, outside PrepareTargets, so the test owns the buffer and deletes
  // it at the end.
  const GLuint buffer = FXGL::FXGL_CreateQuadBuffer(640, 480);
  EXPECT_EQ(GlInteger(GL_ARRAY_BUFFER_BINDING), static_cast<GLint>(buffer));
  GLint size = 0;
  glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
  // 80 bytes is 20 floats, that is 4 vertices of 5 floats each. ASSERT stops the read below if the
  // size is wrong.
  ASSERT_EQ(size, 80);
  std::vector<float> quad(20);
  glGetBufferSubData(GL_ARRAY_BUFFER, 0, 80, quad.data());
  // Each vertex is x, y, z in pixels followed by s, t from 0 to 1. The corners come in the order
  // (0,0), (640,0), (0,480), (640,480).
  EXPECT_EQ(quad, (std::vector<float>{0, 0,   0, 0, 0, 640, 0,   0, 1, 0,
                                      0, 480, 0, 0, 1, 640, 480, 0, 1, 1}));
  // The buffer is unbound before it is deleted, leaving the context clean for the fixture.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glDeleteBuffers(1, &buffer);
}

// ---- attachment and status ---------------------------------------------

TEST_F(TargetsTest, AttachingTheTargetTextureGivesACompleteFramebuffer) {
  PrepareTargets(8, 4);
  GlCallRecorder recorder;
  // A successful attach makes exactly four calls: bind framebuffer, attach the texture, set the
  // draw buffer, check the status.
  EXPECT_NO_THROW(FXGL::FXGL_AttachColorTexture(renderData(), renderData().targetTextureId));
  EXPECT_EQ(recorder.names(),
            (std::vector<std::string>{"glBindFramebuffer", "glFramebufferTexture2D", "glDrawBuffer",
                                      "glCheckFramebufferStatus"}));
  EXPECT_EQ(FXGL::FXGL_FramebufferStatusText(), "OK");
  EXPECT_EQ(GlInteger(GL_FRAMEBUFFER_BINDING), static_cast<GLint>(renderData().framebufferId));
  // The draw buffer is pointed at colour attachment 0, where the texture was attached.
  EXPECT_EQ(GlInteger(GL_DRAW_BUFFER0), static_cast<GLint>(GL_COLOR_ATTACHMENT0));
  GLint attached = 0;
  glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                        GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &attached);
  // The object attached at colour attachment 0 is the target texture itself.
  EXPECT_EQ(attached, static_cast<GLint>(renderData().targetTextureId));
}

struct IncompleteCase {
  const char* name;
  // A true value generates a texture and binds it without giving it any image; the name of the
  // field stands as written.
  bool withStorage;  // false: texture 0, nothing attached
  const char* text;
};

class IncompleteAttachmentTest : public TargetsTest,
                                 public testing::WithParamInterface<IncompleteCase> {};

TEST_P(IncompleteAttachmentTest, FaultsAndTheReportCarriesTheStatusText) {
  PrepareTargets(8, 4);
  GLuint texture = 0;
  if (GetParam().withStorage) {
    // A texture without any image is an incomplete attachment.
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
  }
  try {
    // An incomplete framebuffer must throw. A normal return is recorded as a failure.
    FXGL::FXGL_AttachColorTexture(renderData(), texture);
    ADD_FAILURE() << "no fault";
  } catch (const FXGL::FXGL_Fault& fault) {
    // Both incomplete cases raise FaultResourceCreate.
    EXPECT_EQ(fault.faultCode, FXGL::FaultResourceCreate);
  }
  // The framebuffer stays bound after the fault, so the status text below is read from that same
  // framebuffer.
  EXPECT_EQ(GlInteger(GL_FRAMEBUFFER_BINDING), static_cast<GLint>(renderData().framebufferId));
  EXPECT_EQ(FXGL::FXGL_FramebufferStatusText(), GetParam().text);

  // A fresh host per report keeps its log limited to the report's own calls.
  HostCommand command;
  const fxhost::CommandResult report = command.Run([](FX_InData* in_data, FX_OutData* out_data) {
    // This flag is set first to show the report adds the display-error flag to existing flags
    // instead of replacing them.
    out_data->out_flags = FX_OutFlag_NON_PARAM_VARY;
    ReportFramebufferStatus(in_data, out_data);
  });
  // An incomplete status is reported as FX_Err_OUT_OF_MEMORY, with the status text as the return
  // message.
  EXPECT_EQ(report.err, FX_Err_OUT_OF_MEMORY);
  EXPECT_EQ(report.out.out_flags, FX_OutFlag_NON_PARAM_VARY | FX_OutFlag_DISPLAY_ERROR_MESSAGE);
  EXPECT_EQ(report.return_msg, GetParam().text);
  EXPECT_EQ(PrintFormats(command), std::vector<std::string>{"%s"})
      << "the text is never the format";
  // When withStorage is false the name is still 0, and deleting 0 is ignored by GL.
  glDeleteTextures(1, &texture);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, IncompleteAttachmentTest,
    testing::Values(
        IncompleteCase{"Texture0", false, "Framebuffer incomplete, missing attachment!"},
        IncompleteCase{"NoImage", true, "Framebuffer incomplete, incomplete attachment!"}),
    [](const testing::TestParamInfo<IncompleteCase>& test) { return test.param.name; });

TEST_F(TargetsTest, ReportAfterASuccessfulAttachLeavesTheOutDataUntouched) {
  PrepareTargets(8, 4);
  FXGL::FXGL_AttachColorTexture(renderData(), renderData().targetTextureId);
  HostCommand command;
  // ReportFramebufferStatus is passed directly; it converts to the std::function the Run method
  // takes.
  const fxhost::CommandResult report = command.Run(ReportFramebufferStatus);
  EXPECT_EQ(report.err, FX_Err_NONE);
  EXPECT_EQ(report.out.out_flags, 0);
  EXPECT_EQ(report.return_msg, "");
  // On an OK status nothing is printed, no flag is set and no message is left.
  EXPECT_TRUE(PrintFormats(command).empty());
}

TEST_F(TargetsTest, DefaultFramebufferOfASurfacelessContextIsAnUnknownStatus) {
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // The default framebuffer of this context reports GL_FRAMEBUFFER_UNDEFINED, which has no text of
  // its own in the table.
  EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GL_FRAMEBUFFER_UNDEFINED);
  EXPECT_EQ(FXGL::FXGL_FramebufferStatusText(), "Unknown error!");
}

// Statuses this machine's driver does not produce, fed through the
// glCheckFramebufferStatus entry point.
GLenum gReportedStatus = GL_FRAMEBUFFER_COMPLETE;
// This stands in for glCheckFramebufferStatus and ignores the target. It returns the
// namespace-level value, which each test sets before installing the override.
GLenum ReportedStatus(GLenum) { return gReportedStatus; }

struct StatusCase {
  unsigned value;
  const char* text;
};

// StatusCase has no name member, so the printed form is the number.
void PrintTo(const StatusCase& c, std::ostream* os) { *os << "status " << c.value; }

class StatusTableTest : public TargetsTest, public testing::WithParamInterface<StatusCase> {};

TEST_P(StatusTableTest, TextOfTheStatus) {
  gReportedStatus = static_cast<GLenum>(GetParam().value);
  // The override is held by a local, so it covers only this test body.
  GlFunctionOverride status(glbinding::Binding::CheckFramebufferStatus, &ReportedStatus);
  EXPECT_EQ(FXGL::FXGL_FramebufferStatusText(), GetParam().text);
}

// Only the statuses with a text of their own are mapped. Every other value, 0 included, becomes
// "Unknown error!".
INSTANTIATE_TEST_SUITE_P(
    Targets, StatusTableTest,
    testing::Values(StatusCase{0x8CD5, "OK"},
                    StatusCase{0x8CD6, "Framebuffer incomplete, incomplete attachment!"},
                    StatusCase{0x8CD7, "Framebuffer incomplete, missing attachment!"},
                    StatusCase{0x8CD8, "Unknown error!"}, StatusCase{0x8CD9, "Unknown error!"},
                    StatusCase{0x8CDA, "Unknown error!"},
                    StatusCase{0x8CDB, "Framebuffer incomplete, missing draw buffer!"},
                    StatusCase{0x8CDC, "Framebuffer incomplete, missing read buffer!"},
                    StatusCase{0x8CDD, "Unsupported framebuffer format!"},
                    StatusCase{0x8219, "Unknown error!"},  // GL_FRAMEBUFFER_UNDEFINED
                    StatusCase{0x8D56, "Unknown error!"},  // incomplete multisample
                    StatusCase{0, "Unknown error!"}),
    [](const testing::TestParamInfo<StatusCase>& test) {
      // Names use the decimal value; for example, 0x8CD5 is printed as Status_36053.
      return "Status_" + std::to_string(test.param.value);
    });

TEST_F(TargetsTest, ReportOfAnUnsupportedFormatSetsTheFlagAndMessage) {
  // No flags are preset here, so the result carries only the display-error flag, and the error is
  // the same FX_Err_OUT_OF_MEMORY as in the incomplete cases.
  gReportedStatus = GL_FRAMEBUFFER_UNSUPPORTED;
  GlFunctionOverride status(glbinding::Binding::CheckFramebufferStatus, &ReportedStatus);
  HostCommand command;
  const fxhost::CommandResult report = command.Run(ReportFramebufferStatus);
  EXPECT_EQ(report.err, FX_Err_OUT_OF_MEMORY);
  EXPECT_EQ(report.out.out_flags, FX_OutFlag_DISPLAY_ERROR_MESSAGE);
  EXPECT_EQ(report.return_msg, "Unsupported framebuffer format!");
}

}  // namespace
