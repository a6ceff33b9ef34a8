/*
 * Tests the two drawing passes, DrawInputPass (the colour pass) and DrawBlurPass, on an 8 by 4
 * frame in a real GL context. Each test attaches a destination and clears it, draws one pass, then
 * either reads the texels back or compares the GL call names a GlCallRecorder saw against lists
 * built from the shared call sequences. The tests cover the colour values each pass writes, the
 * order of its calls, the state it leaves, how the blur treats blending, a sampler fault and one
 * colour-then-blur round trip. Textures made through Texture are kept in textures_ and deleted in
 * TearDown.
 */
#include "gl/Passes.h"

#include <glbinding/gl/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "gl/FloatMatrix.h"
#include "gl/GL_base.h"
#include "gl/GL_targets.h"
#include "tests/gl/support/GlTestContext.h"
#include "tests/support/gl_calls/GlCallRecorder.h"

using namespace gl;

namespace {

// Parameterised cases show their name, not their bytes.
template <typename Case>
requires requires(const Case& c) { c.name; }
// The requires clause limits this overload to case structs that have a name member, so other
// parameter types keep gtest's default printing.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

using Texel = std::array<float, 4>;

// About 2.00003. It is the multiplier for 16-bit input: in the SixteenBit colour case, alpha
// 32768/65535 times it is 1, red 16384/65535 times it is 0.5, and premultiplied red is 0.5 times
// 1, which is 0.5.
constexpr float kMultiplier16 = 65535.0f / 32768.0f;

// What both passes call: the source texture bound and the program in use
// with its projection and one float uniform set ...
const std::vector<std::string> kProgramCalls = {"glBindTexture",        "glUseProgram",
                                                "glGetUniformLocation", "glUniformMatrix4fv",
                                                "glGetUniformLocation", "glUniform1f"};
// ... and, after a pass's own uniforms, the sampler set and the quad drawn,
// with the program given up again.
const std::vector<std::string> kSamplerAndQuadCalls = {"glActiveTexture",
                                                       "glBindTexture",
                                                       "glGetUniformLocation",
                                                       "glUniform1i",
                                                       "glBindVertexArray",
                                                       "glEnableVertexAttribArray",
                                                       "glEnableVertexAttribArray",
                                                       "glBindBuffer",
                                                       "glVertexAttribPointer",
                                                       "glVertexAttribPointer",
                                                       "glDrawArrays",
                                                       "glDisableVertexAttribArray",
                                                       "glDisableVertexAttribArray",
                                                       "glBindBuffer",
                                                       "glBindVertexArray",
                                                       "glUseProgram"};

// The lists one after the other.
std::vector<std::string> Calls(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  // Each part is appended whole and in the order given, so Calls({a, b}) is every name of a
  // followed by every name of b.
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// A small frame prepared as the GPU stage prepares it, with helpers to draw
// one pass into a cleared destination.
class PassesTest : public GlContextTest {
 protected:
  // Every helper works at this size, so a uniform texture holds 32 texels of 4 floats, 128 floats
  // in all.
  static constexpr int kWidth = 8;
  static constexpr int kHeight = 4;

  // PrepareTargets needs the context that the base SetUp makes current; it sizes the render data's
  // target to the frame.
  void SetUp() override {
    GlContextTest::SetUp();
    PrepareTargets(kWidth, kHeight);
  }
  // The textures are deleted before the base TearDown, while their context still exists.
  void TearDown() override {
    for (GLuint texture : textures_) glDeleteTextures(1, &texture);
    GlContextTest::TearDown();
  }

  // Records the name for deletion in TearDown; texels must hold width times height times 4 floats.
  GLuint Texture(const std::vector<float>& texels, int width = kWidth, int height = kHeight) {
    textures_.push_back(MakeFloatTexture(width, height, texels));
    return textures_.back();
  }
  // Repeats one texel over the whole frame, so a result that is correct at one texel should be
  // correct at every texel.
  GLuint UniformTexture(const Texel& texel) {
    std::vector<float> texels;
    for (int i = 0; i < kWidth * kHeight; ++i)
      texels.insert(texels.end(), texel.begin(), texel.end());
    return Texture(texels);
  }
  // Attaches destination, sets the viewport and clears, as the GPU stage does.
  void AttachAndClear(GLuint destination, const Texel& clear = {0, 0, 0, 0}) {
    // Attaches to the render data's framebuffer; the state test below checks that the framebuffer
    // binding and this attachment survive a pass. The default clear colour of zero leaves any
    // texel a pass does not write at 0.
    FXGL::FXGL_AttachColorTexture(renderData(), destination);
    glViewport(0, 0, kWidth, kHeight);
    glClearColor(clear[0], clear[1], clear[2], clear[3]);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  // The colour pass tests draw into this texture, so this reads their result back.
  std::vector<float> Target() { return ReadTexels(renderData().targetTextureId, kWidth, kHeight); }

  std::vector<GLuint> textures_;
};

// Texel i/4 and channel i%4 come from the flat RGBA array. ASSERT_NEAR stops this helper at the
// first mismatch, so one wrong channel reports once and does not flood the output; the calling
// test still goes on.
void ExpectEveryTexel(const std::vector<float>& texels, const Texel& expected, float tolerance) {
  for (std::size_t i = 0; i < texels.size(); ++i) {
    ASSERT_NEAR(texels[i], expected[i % 4], tolerance)
        << "texel " << i / 4 << ", channel " << i % 4;
  }
}

// ---- colour pass --------------------------------------------------------

struct ColourCase {
  const char* name;
  Texel texel;  // the host's alpha, red, green, blue
  // Written as the output's green, after premultiplication; it is not scaled by alpha.
  double slider;
  // Scales the sampled channels before they are premultiplied, as the SixteenBit case shows.
  float multiplier;
  Texel expected;  // red, green, blue, alpha, premultiplied
};

class ColourPassTest : public PassesTest, public testing::WithParamInterface<ColourCase> {};

// The output order is red, green, blue, alpha, while the host texel is alpha, red, green, blue.
TEST_P(ColourPassTest, TurnsTheTexelIntoPremultipliedRgbaWithTheSliderAsGreen) {
  const ColourCase& c = GetParam();
  const GLuint input = UniformTexture(c.texel);
  AttachAndClear(renderData().targetTextureId);
  DrawInputPass(renderDataPtr(), kWidth, kHeight, input, c.slider, c.multiplier);
  ExpectEveryTexel(Target(), c.expected, 1e-6f);
}

// HalfAlpha traced: alpha 0.5, red 0.5 and blue 0.75 give 0.5×0.5 = 0.25, green 0, 0.5×0.75 =
// 0.375 and alpha 0.5; the host's green 0.25 never appears.
INSTANTIATE_TEST_SUITE_P(
    Passes, ColourPassTest,
    testing::Values(
        ColourCase{"Opaque", {1, 0.5f, 0.25f, 0.75f}, 0.0, 1.0f, {0.5f, 0, 0.75f, 1}},
        ColourCase{"HalfAlpha", {0.5f, 0.5f, 0.25f, 0.75f}, 0.0, 1.0f, {0.25f, 0, 0.375f, 0.5f}},
        // Green is replaced after the premultiplication, not scaled.
        ColourCase{"Slider", {0.5f, 0.5f, 0.25f, 0.75f}, 0.3, 1.0f, {0.25f, 0.3f, 0.375f, 0.5f}},
        // 32768/65535 is what the upload makes of a full 16-bit channel.
        ColourCase{"SixteenBit",
                   {32768 / 65535.0f, 16384 / 65535.0f, 0, 32768 / 65535.0f},
                   0.0,
                   kMultiplier16,
                   {0.5f, 0, 1, 1}}),
    [](const testing::TestParamInfo<ColourCase>& test) { return test.param.name; });

// The colour pass sets up blending before anything else and disables it last. Between the shared
// lists it sets one more float uniform of its own.
TEST_F(PassesTest, ColourPassCallsInOrderWithOneStripDraw) {
  const GLuint input = UniformTexture({1, 1, 1, 1});
  AttachAndClear(renderData().targetTextureId);
  GlCallRecorder recorder;
  DrawInputPass(renderDataPtr(), kWidth, kHeight, input, 0.0, 1.0f);
  const std::vector<std::string> expected = Calls({{"glEnable", "glBlendFunc", "glBlendEquation"},
                                                   kProgramCalls,
                                                   {"glGetUniformLocation", "glUniform1f"},
                                                   kSamplerAndQuadCalls,
                                                   {"glDisable"}});
  EXPECT_EQ(recorder.names(), expected);
  EXPECT_EQ(recorder.callsOf("glDrawArrays").at(0).arguments,
            (std::vector<std::string>{"GL_TRIANGLE_STRIP", "0", "4"}));
  // Argument 4 of glVertexAttribPointer is the stride. Attribute 0 takes 3 floats and attribute 1
  // takes 2, both with a 20-byte stride, so each vertex is 5 interleaved floats.
  const std::vector<GlCall> pointers = recorder.callsOf("glVertexAttribPointer");
  EXPECT_EQ(pointers.at(0).arguments.at(0) + "," + pointers.at(0).arguments.at(1) + "," +
                pointers.at(0).arguments.at(4),
            "0,3,20");
  EXPECT_EQ(pointers.at(1).arguments.at(0) + "," + pointers.at(1).arguments.at(1) + "," +
                pointers.at(1).arguments.at(4),
            "1,2,20");
}

// The input texture is reused as the blur's destination, so both programs get drawn once in the
// same frame.
TEST_F(PassesTest, BothPassesSetTheFrameProjection) {
  const GLuint input = UniformTexture({1, 1, 1, 1});
  AttachAndClear(renderData().targetTextureId);
  DrawInputPass(renderDataPtr(), kWidth, kHeight, input, 0.0, 1.0f);
  AttachAndClear(input);
  DrawBlurPass(renderDataPtr(), kWidth, kHeight, renderData().targetTextureId, 1.0f);

  const Float4x4 projection = FrameProjection(kWidth, kHeight);
  // The uniform is read back from each program and must match FrameProjection exactly, element by
  // element.
  for (const GLuint program : {renderData().inputProgramId, renderData().blurProgramId}) {
    std::array<float, 16> set{};
    glGetUniformfv(program, glGetUniformLocation(program, "ModelviewProjection"), set.data());
    for (int i = 0; i < 16; ++i) EXPECT_EQ(set[static_cast<std::size_t>(i)], projection.Data()[i]);
  }
}

// ---- blur pass -----------------------------------------------------------

struct BlurCase {
  const char* name;
  // The blur takes the colour pass's premultiplied RGBA output and gives straight alpha, red,
  // green, blue.
  Texel texel;  // red, green, blue, alpha, premultiplied, as the colour pass leaves it
  float multiplier;
  Texel expected;  // alpha, red, green, blue, straight
};

class BlurPassTest : public PassesTest, public testing::WithParamInterface<BlurCase> {};

// Every one of the 500 samples reads the same texel, and the sum is divided by 501. So alpha
// becomes 0.5 × 500/501, while each colour, divided by that same average alpha, comes out
// straight: 0.125 / 0.5 = 0.25.
TEST_P(BlurPassTest, UniformTextureGivesTheStraightColourAndAlphaTimes500Over501) {
  const BlurCase& c = GetParam();
  const GLuint source = UniformTexture(c.texel);
  const GLuint destination = UniformTexture({0, 0, 0, 0});
  AttachAndClear(destination);
  DrawBlurPass(renderDataPtr(), kWidth, kHeight, source, c.multiplier);
  ExpectEveryTexel(ReadTexels(destination, kWidth, kHeight), c.expected, 2e-6f);
}

// Each blurred alpha is scaled by this factor: 500 samples summed, then divided by 501.
constexpr float k500Over501 = 500.0f / 501.0f;

INSTANTIATE_TEST_SUITE_P(
    Passes, BlurPassTest,
    testing::Values(
        // Values whose 500-sample sums are exact in single precision.
        BlurCase{"Straight",
                 {0.125f, 0.25f, 0.375f, 0.5f},
                 1.0f,
                 {0.5f * k500Over501, 0.25f, 0.5f, 0.75f}},
        BlurCase{"SixteenBit",
                 {0.5f, 0.25f, 1.0f, 1.0f},
                 kMultiplier16,
                 {k500Over501 / kMultiplier16, 0.5f / kMultiplier16, 0.25f / kMultiplier16,
                  1.0f / kMultiplier16}},
        BlurCase{"ZeroAlpha", {0.5f, 0.25f, 0.75f, 0.0f}, 1.0f, {0, 0, 0, 0}},
        BlurCase{"ZeroAlphaSixteenBit", {0.5f, 0.25f, 0.75f, 0.0f}, kMultiplier16, {0, 0, 0, 0}}),
    [](const testing::TestParamInfo<BlurCase>& test) { return test.param.name; });

// Unlike the colour pass, the blur makes no blending call at all, and it ends with glFlush after
// releasing its program.
TEST_F(PassesTest, BlurPassCallsInOrderNeverTouchesBlendingAndFlushes) {
  const GLuint destination = UniformTexture({0, 0, 0, 0});
  AttachAndClear(destination);
  GlCallRecorder recorder;
  DrawBlurPass(renderDataPtr(), kWidth, kHeight, renderData().targetTextureId, 1.0f);
  const std::vector<std::string> expected =
      Calls({kProgramCalls, kSamplerAndQuadCalls, {"glFlush"}});
  EXPECT_EQ(recorder.names(), expected);
}

TEST_F(PassesTest, BlurPassBlendsOnlyWhenItFindsBlendingEnabled) {
  // A zero-alpha source blurs to (0, 0, 0, 0): with additive blending the
  // destination keeps its clear colour, without it becomes zero.
  const GLuint source = UniformTexture({0, 0, 0, 0});
  const GLuint destination = UniformTexture({0, 0, 0, 0});
  // The same destination is used for both states; each pass of the loop clears it back to 0.25.
  for (const bool blending : {true, false}) {
    AttachAndClear(destination, {0.25f, 0.25f, 0.25f, 0.25f});
    if (blending) {
      glEnable(GL_BLEND);
      glBlendFunc(GL_ONE, GL_ONE);
    } else {
      glDisable(GL_BLEND);
    }
    DrawBlurPass(renderDataPtr(), kWidth, kHeight, source, 1.0f);
    // The blur leaves the blend enable as it found it.
    EXPECT_EQ(glIsEnabled(GL_BLEND), blending ? GL_TRUE : GL_FALSE);
    const float kept = blending ? 0.25f : 0.0f;
    // The tolerance is zero: the clear value must survive exactly, or the texel must become
    // exactly zero.
    ExpectEveryTexel(ReadTexels(destination, kWidth, kHeight), {kept, kept, kept, kept}, 0);
  }
}

// ---- state the passes leave ------------------------------------------------

GLint AttributeEnabledInVertexArray(GLuint vertexArray, GLuint index) {
  // Attribute enable flags belong to a vertex array, so the array is bound for the query. The
  // previous binding is then restored, so the later binding checks still see what the pass left.
  const GLint previous = GlInteger(GL_VERTEX_ARRAY_BINDING);
  glBindVertexArray(vertexArray);
  // -1 shows it if the query wrote nothing.
  GLint enabled = -1;
  glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
  glBindVertexArray(static_cast<GLuint>(previous));
  return enabled;
}

// true runs the colour pass, false runs the blur.
class PassStateTest : public PassesTest, public testing::WithParamInterface<bool> {};

TEST_P(PassStateTest, PassLeavesOnlyTheDrawnTextureBoundOnUnitZero) {
  const bool colourPass = GetParam();
  const GLuint source = UniformTexture({1, 1, 1, 1});
  const GLuint destination = UniformTexture({0, 0, 0, 0});
  AttachAndClear(destination);
  // A viewport and a texture unit that differ from the pass's own are set first. The checks then
  // show that the viewport is kept, while the active unit is moved to 0.
  glViewport(1, 1, 5, 2);
  glActiveTexture(GL_TEXTURE2);
  if (colourPass) {
    DrawInputPass(renderDataPtr(), kWidth, kHeight, source, 0.0, 1.0f);
  } else {
    DrawBlurPass(renderDataPtr(), kWidth, kHeight, source, 1.0f);
  }

  EXPECT_EQ(GlInteger(GL_CURRENT_PROGRAM), 0);
  EXPECT_EQ(GlInteger(GL_VERTEX_ARRAY_BINDING), 0);
  EXPECT_EQ(GlInteger(GL_ARRAY_BUFFER_BINDING), 0);
  EXPECT_EQ(AttributeEnabledInVertexArray(renderData().vertexArrayId, 0), 0);
  EXPECT_EQ(AttributeEnabledInVertexArray(renderData().vertexArrayId, 1), 0);
  EXPECT_EQ(GlInteger(GL_ACTIVE_TEXTURE), static_cast<GLint>(GL_TEXTURE0));
  EXPECT_EQ(BoundTexture2D(), source);
  // The caller's framebuffer, attachment, draw buffer and viewport stay.
  EXPECT_EQ(GlInteger(GL_FRAMEBUFFER_BINDING), static_cast<GLint>(renderData().framebufferId));
  GLint attached = 0;
  glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                        GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &attached);
  EXPECT_EQ(attached, static_cast<GLint>(destination));
  EXPECT_EQ(GlInteger(GL_DRAW_BUFFER0), static_cast<GLint>(GL_COLOR_ATTACHMENT0));
  std::array<GLint, 4> viewport{};
  glGetIntegerv(GL_VIEWPORT, viewport.data());
  EXPECT_EQ(viewport, (std::array<GLint, 4>{1, 1, 5, 2}));
  // The colour pass disables blending again but leaves the function and equation it set: ONE for
  // source RGB, ONE_MINUS_SRC_ALPHA for destination alpha, and ADD.
  if (colourPass) {
    EXPECT_EQ(glIsEnabled(GL_BLEND), GL_FALSE);
    EXPECT_EQ(GlInteger(GL_BLEND_SRC_RGB), static_cast<GLint>(GL_ONE));
    EXPECT_EQ(GlInteger(GL_BLEND_DST_ALPHA), static_cast<GLint>(GL_ONE_MINUS_SRC_ALPHA));
    EXPECT_EQ(GlInteger(GL_BLEND_EQUATION_RGB), static_cast<GLint>(GL_FUNC_ADD));
  }
  EXPECT_EQ(glGetError(), GL_NO_ERROR);
}

INSTANTIATE_TEST_SUITE_P(Passes, PassStateTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& test) {
                           return std::string(test.param ? "Colour" : "Blur");
                         });

// Every bit set in the texture name makes the sampler step throw FaultShader before any draw. The
// pass leaves by the exception, so blending stays on and the input program stays in use; the test
// resets both itself so later tests start clean.
TEST_F(PassesTest, SamplerFaultStopsTheColourPassWithBlendingOnAndItsProgramInUse) {
  AttachAndClear(renderData().targetTextureId);
  GlCallRecorder recorder;
  try {
    DrawInputPass(renderDataPtr(), kWidth, kHeight, 0xFFFFFFFFu, 0.0, 1.0f);
    ADD_FAILURE() << "no fault";
  } catch (const FXGL::FXGL_Fault& fault) {
    EXPECT_EQ(fault.faultCode, FXGL::FaultShader);
  }
  EXPECT_EQ(OnlyNames(recorder.names(), {"glDrawArrays"}), std::vector<std::string>{});
  EXPECT_EQ(glIsEnabled(GL_BLEND), GL_TRUE);
  EXPECT_EQ(GlInteger(GL_CURRENT_PROGRAM), static_cast<GLint>(renderData().inputProgramId));
  glUseProgram(0);
  glDisable(GL_BLEND);
}

// Input ARGB (1, 0.25, 0.5, 0.75) becomes premultiplied RGBA (0.25, 0, 0.75, 1) in the target. The
// blur then writes ARGB (500/501, 0.25, 0, 0.75) back into the input texture.
TEST_F(PassesTest, ColourThenBlurRoundTripsAnOpaqueFrame) {
  // One repetition of the GPU stage: the blurred result of an opaque frame of
  // one colour is that colour again, its alpha 500/501.
  const GLuint input = UniformTexture({1.0f, 0.25f, 0.5f, 0.75f});
  AttachAndClear(renderData().targetTextureId);
  DrawInputPass(renderDataPtr(), kWidth, kHeight, input, 0.0, 1.0f);
  AttachAndClear(input);
  DrawBlurPass(renderDataPtr(), kWidth, kHeight, renderData().targetTextureId, 1.0f);
  // Green became the slider value, 0.
  ExpectEveryTexel(ReadTexels(input, kWidth, kHeight), {k500Over501, 0.25f, 0.0f, 0.75f}, 2e-6f);
}

}  // namespace
