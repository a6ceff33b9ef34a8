// The framebuffer status checks of the GPU stage. Every attachment of every
// round is checked twice: by the attachment itself, which fails the frame
// without a word, and then for the report, which puts the status text into
// the return message. This machine's driver always finds the framebuffer
// complete, so the module's glCheckFramebufferStatus is made to report an
// incomplete one at a chosen check, on the rendering thread's context, for
// the length of one frame.
#include <glbinding/Binding.h>
#include <glbinding/gl/enum.h>
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "tests/integration/gpu_stage_fixture.h"
#include "tests/support/gl_calls/GlFunctionOverride.h"

namespace {

using namespace gpu_stage;
namespace call = fxhost::call;

// The fake status: the chosen check of the frame reports `status`, every
// other one what the driver says. Touched on the rendering thread only.
struct StatusFake {
  int failingCheck = 0;
  gl::GLenum status = gl::GL_FRAMEBUFFER_COMPLETE;
  int checks = 0;
  gl::GLenum (*driver)(gl::GLenum) = nullptr;
  std::optional<GlFunctionOverride> override;
};
StatusFake gFake;

gl::GLenum FakeStatus(gl::GLenum target) {
  ++gFake.checks;
  const gl::GLenum real = gFake.driver(target);
  return gFake.checks == gFake.failingCheck ? gFake.status : real;
}

struct CheckCase {
  const char* name;
  int failingCheck;  // counted through the frame: attach, report, attach, report, ...
  gl::GLenum status;
  const char* message;      // the return message, empty for none
  std::size_t drawsBefore;  // passes drawn before the failing check
};

void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class FramebufferCheckTest : public GpuStageTest, public ::testing::WithParamInterface<CheckCase> {
 protected:
  void TearDown() override {
    gFake.override.reset();
    GpuStageTest::TearDown();
  }
};

TEST_P(FramebufferCheckTest, IncompleteFramebufferEndsTheFrameWith4) {
  const CheckCase& c = GetParam();
  const fxhost::World input = Pattern(32, 18);
  ASSERT_TRUE(Render(0, input, 0).result.ok()) << "the thread's targets are made";

  gFake.override.reset();
  gFake.checks = 0;
  gFake.failingCheck = c.failingCheck;
  gFake.status = c.status;
  // Put in place on the module's context at its first attachment, taken
  // away at the frame's last call, the input texture's deletion.
  gl().setHook([](const GlCall& made) {
    if (made.name == "glFramebufferTexture2D" && !gFake.override) {
      gFake.override.emplace(glbinding::Binding::CheckFramebufferStatus, &FakeStatus);
      gFake.driver = reinterpret_cast<gl::GLenum (*)(gl::GLenum)>(gFake.override->original());
    }
    if (made.name == "glDeleteTextures") gFake.override.reset();
  });
  const Frame failed = Render(0, input, 3);
  gl().setHook(nullptr);

  EXPECT_EQ(failed.result.render.err, FX_Err_OUT_OF_MEMORY);
  EXPECT_EQ(failed.result.render.return_msg, c.message);
  EXPECT_EQ(failed.result.render.error_flag(), std::string(c.message) != "");
  EXPECT_EQ(gFake.checks, c.failingCheck) << "no check after the failing one";
  EXPECT_EQ(CountOf(failed.calls, "glDrawArrays"), c.drawsBefore);
  EXPECT_TRUE(failed.outputEqualsInput);
  EXPECT_EQ(HostCalls(call::kAbort), 0u) << "a failing stage skips the abort check";

  const Frame next = Render(0, input, 1);
  ASSERT_TRUE(next.result.ok()) << next.result.render.return_msg;
  EXPECT_EQ(CountOf(next.calls, "glDrawArrays"), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Checks, FramebufferCheckTest,
    ::testing::Values(
        // The report after the target's attachment, in the first round.
        CheckCase{"FirstReport", 2, gl::GL_FRAMEBUFFER_UNSUPPORTED,
                  "Unsupported framebuffer format!", 0},
        // The report after the input's attachment, after the colour pass.
        CheckCase{"SecondReport", 4, gl::GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT,
                  "Framebuffer incomplete, incomplete attachment!", 1},
        // The second round's report after the target's attachment.
        CheckCase{"ThirdReport", 6, gl::GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT,
                  "Framebuffer incomplete, missing attachment!", 2},
        // The third round's last report, before its blur pass.
        CheckCase{"LastReport", 12, gl::GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER,
                  "Framebuffer incomplete, missing draw buffer!", 5},
        // The attachment's own checks fail the frame without a message.
        CheckCase{"FirstAttachment", 1, gl::GL_FRAMEBUFFER_UNSUPPORTED, "", 0},
        CheckCase{"SecondAttachment", 3, gl::GL_FRAMEBUFFER_UNSUPPORTED, "", 1}),
    [](const ::testing::TestParamInfo<CheckCase>& test) { return std::string(test.param.name); });

}  // namespace
