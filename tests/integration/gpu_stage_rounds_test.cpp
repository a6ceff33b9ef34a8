// The GPU stage of the render, measured by the GL calls the module makes on
// the rendering thread: what a frame prepares, how many rounds of the colour
// and blur passes it draws, what each pass is given, and what a failing
// frame leaves behind.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/integration/gpu_stage_fixture.h"

namespace {

using namespace gpu_stage;
using fxhost::Depth;
namespace call = fxhost::call;

// The calls that make up the load of a frame, in the order a frame makes them.
const std::set<std::string> kLoadCalls = {"glTexSubImage2D",
                                          "glFramebufferTexture2D",
                                          "glCheckFramebufferStatus",
                                          "glViewport",
                                          "glClearColor",
                                          "glClear",
                                          "glDrawArrays",
                                          "glFlush",
                                          "glDeleteTextures"};

// Upload, then per round: target attached and its status checked by the
// attachment and then for the report, viewport, clear colour, clear, colour
// pass; input attached and checked twice, clear, blur pass and its flush;
// then the input texture deleted.
std::vector<std::string> LoadCallsOf(int rounds) {
  // The upload comes first and once; each round then adds thirteen names and the deletion closes
  // the list, so one round gives 15 names and three rounds give 1 + 39 + 1 = 41.
  std::vector<std::string> names = {"glTexSubImage2D"};
  for (int round = 0; round < rounds; ++round) {
    // Each status check appears twice in a row, once by the attachment and once for the report, so
    // a frame makes four checks per round.
    names.insert(names.end(), {"glFramebufferTexture2D", "glCheckFramebufferStatus",
                               "glCheckFramebufferStatus", "glViewport", "glClearColor", "glClear",
                               "glDrawArrays", "glFramebufferTexture2D", "glCheckFramebufferStatus",
                               "glCheckFramebufferStatus", "glClear", "glDrawArrays", "glFlush"});
  }
  names.push_back("glDeleteTextures");
  return names;
}

// Texture names attached as the colour target, in order.
std::vector<std::string> AttachedTextures(const std::vector<GlCall>& calls) {
  std::vector<std::string> textures;
  for (const GlCall& c : calls) {
    // Index 3 is the texture argument of glFramebufferTexture2D (target, attachment, textarget,
    // texture); at() throws std::out_of_range if the recorder gave fewer arguments.
    if (c.name == "glFramebufferTexture2D") textures.push_back(c.arguments.at(3));
  }
  return textures;
}

// Texture names each pass samples: the one bound just before its program is
// put to use.
std::vector<std::string> SampledTextures(const std::vector<GlCall>& calls) {
  // Holds the last texture name bound. A pass that begins before any bind is recorded with an
  // empty name.
  std::vector<std::string> textures;
  std::string bound;
  for (const GlCall& c : calls) {
    // glBindTexture takes (target, texture), so index 1 is the name.
    if (c.name == "glBindTexture") bound = c.arguments.at(1);
    // glUseProgram with "0" only unbinds the program, so it is not counted as a pass.
    if (c.name == "glUseProgram" && c.arguments.at(0) != "0") textures.push_back(bound);
  }
  return textures;
}

// The texture bound when the input frame was uploaded.
std::string UploadedTexture(const std::vector<GlCall>& calls) {
  // Returns at the first upload, so a later bind does not change the result. A frame that uploads
  // nothing, such as one without load, gives an empty string.
  std::string bound;
  for (const GlCall& c : calls) {
    if (c.name == "glBindTexture") bound = c.arguments.at(1);
    if (c.name == "glTexSubImage2D") return bound;
  }
  return {};
}

// The last calls of a frame, as "name arg arg ...", each pointer argument
// shown as "&".
std::vector<std::string> LastCalls(const std::vector<GlCall>& calls, std::size_t count) {
  std::vector<std::string> last;
  // The start index is clamped at 0, so a frame with fewer calls than `count` yields all of them.
  // For example, two calls with a count of 3 start at 0.
  for (std::size_t i = calls.size() >= count ? calls.size() - count : 0; i < calls.size(); ++i) {
    std::string text = calls[i].name;
    for (const std::string& arg : calls[i].arguments)
      text += " " + (arg.starts_with("0x") ? "&" : arg);
    last.push_back(text);
  }
  return last;
}

// The unbinding and deletion that end every frame that uploaded its input.
const std::vector<std::string> kFrameEnd = {
    "glBindFramebuffer GL_FRAMEBUFFER 0", "glBindTexture GL_TEXTURE_2D 0", "glDeleteTextures 1 &"};

std::vector<std::string> FrameEnd(const std::vector<GlCall>& calls) {
  // Takes as many trailing calls as kFrameEnd holds, three, so the comparison also fails if
  // anything follows the deletion.
  return LastCalls(calls, kFrameEnd.size());
}

// What the frame made of the thread's lasting objects.
struct Made {
  // Counts of creation calls within one frame, not of objects still alive.
  std::size_t vertexArrays, framebuffers, programs;
};
Made MadeIn(const std::vector<GlCall>& calls) {
  return {CountOf(calls, "glGenVertexArrays"), CountOf(calls, "glGenFramebuffers"),
          CountOf(calls, "glCreateProgram")};
}

TEST_F(GpuStageTest, FirstFrameWithoutLoadPreparesTheThreadButDrawsNothing) {
  const fxhost::World input = Pattern(48, 27);
  // A "GPU Load" of 0 means no round is drawn, but the thread's context and lasting objects are
  // still made.
  const Frame first = Render(0, input, 0);

  ASSERT_TRUE(first.result.ok()) << first.result.render.return_msg;
  EXPECT_TRUE(first.outputEqualsInput);
  EXPECT_EQ(gl().contextsOn(ThreadId(0)).size(), 1u) << "the thread's own context";
  const Made made = MadeIn(first.calls);
  EXPECT_EQ(made.vertexArrays, 1u);
  EXPECT_EQ(made.framebuffers, 1u);
  EXPECT_EQ(made.programs, 2u);
  // The input texture is only made when a frame has load, so the single allocation here is the
  // target.
  ASSERT_EQ(CountOf(first.calls, "glTexImage2D"), 1u) << "the target texture alone";
  for (const GlCall& c : first.calls) {
    if (c.name == "glTexImage2D") {
      // glTexImage2D takes (target, level, internalformat, width, height, …), so indices 3 and 4
      // must be the frame's 48 by 27.
      EXPECT_EQ(c.arguments.at(3), "48");
      EXPECT_EQ(c.arguments.at(4), "27");
    }
  }
  EXPECT_EQ(NamesAmong(first.calls, kLoadCalls), std::vector<std::string>{}) << "nothing drawn";
  // The pixel format is only asked for when there is something to upload. The rounds test, with
  // load, expects exactly one query.
  EXPECT_EQ(HostCalls(call::kGetPixelFormat), 0u);
  EXPECT_EQ(host().log().records_of(call::kAcquireSuite).size(), 1u);
  EXPECT_EQ(host().log().records_of(call::kAcquireSuite).at(0).text, kFXWorldSuite);
  EXPECT_EQ(HostCalls(call::kReleaseSuite), 1u);
  // The abort check runs once even in a frame that draws nothing. Failing frames elsewhere expect
  // zero.
  EXPECT_EQ(HostCalls(call::kAbort), 1u);
  EXPECT_EQ(host().findings(), std::vector<std::string>{}) << "the host's context current again";

  const Frame second = Render(0, input, 0);
  ASSERT_TRUE(second.result.ok());
  EXPECT_TRUE(second.outputEqualsInput);
  // The gl() recorder sees nothing at all, so the second frame does not even make a context
  // current through GL.
  EXPECT_EQ(second.calls.size(), 0u) << "same size, everything kept: no GL call at all";
  EXPECT_EQ(gl().contextsOn(ThreadId(0)).size(), 1u);
}

// The values a float uniform of that name is given, with the program it
// was given to, in order.
std::vector<std::pair<std::string, float>> FloatUniformsSet(const std::vector<GlCall>& calls,
                                                            const std::string& uniform) {
  // A value is counted only when its glUniform1f directly follows the glGetUniformLocation for
  // that name. A location looked up once and reused later would not be found.
  std::vector<std::pair<std::string, float>> set;
  for (std::size_t i = 1; i < calls.size(); ++i) {
    const GlCall& lookup = calls[i - 1];
    if (calls[i].name == "glUniform1f" && lookup.name == "glGetUniformLocation" &&
        lookup.arguments.at(1) == "\"" + uniform + "\"") {
      // The lookup's first argument is the program and its second the quoted uniform name. A call
      // without a recorded float gives -1, which fails every value check below.
      set.emplace_back(lookup.arguments.at(0), calls[i].lastFloat.value_or(-1.0f));
    }
  }
  return set;
}

// The parameter is both the "GPU Load" and the number of rounds the frame is expected to draw.
class GpuStageRoundsTest : public GpuStageTest, public ::testing::WithParamInterface<int> {};

TEST_P(GpuStageRoundsTest, EachRoundClearsAndDrawsTwiceAndFlushesOnce) {
  const int rounds = GetParam();
  const fxhost::World input = Pattern(64, 36);
  // Two frames are rendered: the first makes the thread's objects and the second reuses them. Both
  // must draw the same calls.
  for (int frameNumber = 0; frameNumber < 2; ++frameNumber) {
    SCOPED_TRACE(frameNumber == 0 ? "the thread's first frame" : "its second frame");
    const Frame frame = Render(0, input, rounds);

    ASSERT_TRUE(frame.result.ok()) << frame.result.render.return_msg;
    EXPECT_TRUE(frame.outputEqualsInput);
    const auto n = static_cast<std::size_t>(rounds);
    // One clear and one draw per pass, and two passes per round, give 2n. Only the blur pass
    // flushes, giving n.
    EXPECT_EQ(CountOf(frame.calls, "glClear"), 2 * n);
    EXPECT_EQ(CountOf(frame.calls, "glDrawArrays"), 2 * n);
    EXPECT_EQ(CountOf(frame.calls, "glFlush"), n);
    // NamesAmong keeps only the names in kLoadCalls, in call order, so this checks the exact order
    // of a frame's drawing calls.
    EXPECT_EQ(NamesAmong(frame.calls, kLoadCalls), LoadCallsOf(rounds));

    // Each round draws the input into the target, then the target back into
    // the input: the attachments alternate between the two.
    const std::string inputTexture = UploadedTexture(frame.calls);
    const std::vector<std::string> attached = AttachedTextures(frame.calls);
    ASSERT_EQ(attached.size(), 2 * n);
    // Even indices are the colour pass's target and odd indices the blur pass's input, so with
    // three rounds the six attachments read T, I, T, I, T, I.
    for (std::size_t i = 0; i < attached.size(); i += 2) {
      EXPECT_EQ(attached[i], attached[0]) << "the target texture";
      EXPECT_EQ(attached[i + 1], inputTexture);
    }
    EXPECT_NE(attached[0], inputTexture);
    // Each pass samples the texture the other one drew into.
    const std::vector<std::string> sampled = SampledTextures(frame.calls);
    ASSERT_EQ(sampled.size(), attached.size());
    for (std::size_t i = 0; i < sampled.size(); ++i) {
      // i ^ 1 flips the lowest bit, pairing each pass with the other pass of its round. Pass 0
      // samples attached[1], the input, and pass 1 samples attached[0], the target.
      EXPECT_EQ(sampled[i], attached[i ^ 1]) << "pass " << i;
    }
    for (const GlCall& c : frame.calls) {
      if (c.name == "glViewport") {
        // Both passes cover the whole 64 by 36 frame from the origin.
        EXPECT_EQ(c.arguments, (std::vector<std::string>{"0", "0", "64", "36"}));
      }
      if (c.name == "glClearColor") {
        EXPECT_EQ(c.arguments, (std::vector<std::string>{"0", "0", "0", "0"}));
      }
    }
    // The colour pass of every round writes the slider value, 0, as green.
    const auto sliders = FloatUniformsSet(frame.calls, "sliderVal");
    // Only the colour pass sets "sliderVal", so there is one value per round.
    ASSERT_EQ(sliders.size(), n);
    for (const auto& [program, value] : sliders) {
      EXPECT_EQ(value, 0.0f);
      // EXPECT_EQ treats -0.0 and 0.0 as equal, so the sign bit is checked separately.
      EXPECT_FALSE(std::signbit(value));
    }
    EXPECT_EQ(FrameEnd(frame.calls), kFrameEnd);
    // The host's log is cleared before each Render, so these counts are per frame. There is one
    // pixel-format query and one abort check for each frame with load.
    EXPECT_EQ(HostCalls(call::kGetPixelFormat), 1u);
    EXPECT_EQ(HostCalls(call::kAbort), 1u);
    if (frameNumber == 1) {
      // The context, targets and programs are kept; only the input texture
      // is made and deleted again.
      EXPECT_EQ(gl().contextsOn(ThreadId(0)).size(), 1u);
      const Made made = MadeIn(frame.calls);
      // Zero for the sum means none of the vertex arrays, framebuffers or programs was made again.
      EXPECT_EQ(made.vertexArrays + made.framebuffers + made.programs, 0u);
      EXPECT_EQ(CountOf(frame.calls, "glGenTextures"), 1u);
      EXPECT_EQ(CountOf(frame.calls, "glDeleteTextures"), 1u);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Rounds, GpuStageRoundsTest, ::testing::Values(1, 3),
                         [](const auto& testParam) {
                           // Gives the names "1Rounds" and "3Rounds".
                           return std::to_string(testParam.param) + "Rounds";
                         });

TEST_F(GpuStageTest, NewFrameSizeRemakesTheSizeBoundTargetsBeforeAnyPass) {
  // The first frame makes the targets at 64 by 36, so the second frame, at 32 by 18, must replace
  // them.
  ASSERT_TRUE(Render(0, Pattern(64, 36), 1).result.ok());
  const Frame frame = Render(0, Pattern(32, 18), 1);

  ASSERT_TRUE(frame.result.ok()) << frame.result.render.return_msg;
  EXPECT_TRUE(frame.outputEqualsInput);
  EXPECT_EQ(gl().contextsOn(ThreadId(0)).size(), 1u) << "no new context";
  for (const char* deleted : {"glDeleteFramebuffers", "glDeleteRenderbuffers", "glDeleteBuffers",
                              "glDeleteVertexArrays"}) {
    EXPECT_EQ(CountOf(frame.calls, deleted), 1u) << deleted;
  }
  // Two deletions: the 64 by 36 target when the targets are remade, and the new frame's input
  // texture at its end.
  EXPECT_EQ(CountOf(frame.calls, "glDeleteTextures"), 2u) << "the old target, then the input";
  const Made made = MadeIn(frame.calls);
  EXPECT_EQ(made.vertexArrays, 1u);
  EXPECT_EQ(made.framebuffers, 1u);
  EXPECT_EQ(made.programs, 0u) << "the programs do not depend on the size";

  // The call count stands for "no draw seen yet" until the first glDrawArrays is found.
  std::size_t firstDraw = frame.calls.size();
  std::size_t lastTargetMade = 0;
  for (std::size_t i = 0; i < frame.calls.size(); ++i) {
    const GlCall& c = frame.calls[i];
    if (c.name == "glDrawArrays" && firstDraw == frame.calls.size()) firstDraw = i;
    // Any vertex-array or framebuffer creation moves lastTargetMade, even after a draw, so a late
    // one also fails the ordering check.
    if (c.name == "glGenVertexArrays" || c.name == "glGenFramebuffers") lastTargetMade = i;
    if (c.name == "glTexImage2D") {
      // Only allocations before the first draw count as target creation. The input texture may be
      // allocated later without breaking the order.
      if (firstDraw == frame.calls.size()) lastTargetMade = i;
      EXPECT_EQ(c.arguments.at(3), "32");
      EXPECT_EQ(c.arguments.at(4), "18");
    }
    if (c.name == "glViewport") {
      EXPECT_EQ(c.arguments, (std::vector<std::string>{"0", "0", "32", "18"}));
    }
  }
  // Every size-bound object must be made before the first pass draws.
  EXPECT_LT(lastTargetMade, firstDraw);
  EXPECT_EQ(CountOf(frame.calls, "glDrawArrays"), 2u);
}

struct MultiplierCase {
  Depth depth;
  // The exact value each pass's "multiplier16bit" uniform is expected to receive at that depth.
  float multiplier;
};

class GpuStageMultiplierTest : public GpuStageTest,
                               public ::testing::WithParamInterface<MultiplierCase> {};

TEST_P(GpuStageMultiplierTest, BothPassesOfEveryRoundGetTheDepthsMultiplier) {
  const MultiplierCase c = GetParam();
  // Two rounds with two passes each give the four settings below.
  const Frame frame = Render(0, Pattern(40, 24, c.depth), 2);

  ASSERT_TRUE(frame.result.ok()) << frame.result.render.return_msg;
  EXPECT_TRUE(frame.outputEqualsInput);
  const auto set = FloatUniformsSet(frame.calls, "multiplier16bit");
  ASSERT_EQ(set.size(), 4u) << "two passes in each of two rounds";
  // The first setting is taken as the colour program and the second as the blur program. The loop
  // then requires them to alternate.
  const std::string colourProgram = set[0].first;
  const std::string blurProgram = set[1].first;
  EXPECT_NE(colourProgram, blurProgram);
  for (std::size_t i = 0; i < set.size(); ++i) {
    EXPECT_EQ(set[i].first, i % 2 == 0 ? colourProgram : blurProgram);
    // Exact comparison holds because 65535 / 32768 is 65535 × 2⁻¹⁵, which fits a float's 24-bit
    // significand.
    EXPECT_EQ(set[i].second, c.multiplier) << "exactly";
  }
}

INSTANTIATE_TEST_SUITE_P(Depths, GpuStageMultiplierTest,
                         ::testing::Values(MultiplierCase{Depth::k8, 1.0f},
                                           MultiplierCase{Depth::k16, 65535.0f / 32768.0f},
                                           MultiplierCase{Depth::k32, 1.0f}),
                         [](const auto& testParam) {
                           // The name is the Depth enumerator's integer value followed by "Bit".
                           return std::to_string(static_cast<int>(testParam.param.depth)) + "Bit";
                         });

TEST_F(GpuStageTest, RefusedWorldSuiteEndsTheStageBeforeAnyGlCall) {
  host().faults().refuse_suite(kFXWorldSuite);
  const Frame refused = Render(0, Pattern(32, 18), 2);

  EXPECT_EQ(refused.result.render.err, FX_Err_SUITE_REFUSED);
  EXPECT_EQ(refused.result.render.return_msg, "Not able to acquire FX Suite.");
  EXPECT_TRUE(refused.result.render.error_flag());
  EXPECT_TRUE(refused.outputEqualsInput);
  EXPECT_EQ(refused.calls.size(), 0u) << "no GL call";
  // The suite is acquired before the thread's context is opened, so a refusal leaves no context
  // and no GL call.
  EXPECT_EQ(gl().contextsOn(ThreadId(0)).size(), 0u) << "no context opened";
  EXPECT_EQ(HostCalls(call::kAbort), 0u) << "a failing stage skips the abort check";

  // Once the refusal is lifted, the same thread opens its context at the next frame and draws 2
  // rounds × 2 passes = 4.
  host().faults().reset();
  const Frame next = Render(0, Pattern(32, 18), 2);
  ASSERT_TRUE(next.result.ok()) << next.result.render.return_msg;
  EXPECT_EQ(gl().contextsOn(ThreadId(0)).size(), 1u);
  EXPECT_EQ(CountOf(next.calls, "glDrawArrays"), 4u);
}

struct FailureCase {
  const char* name;
  Depth depth;
  std::function<void(fxhost::Host&)> arrange;
  FX_Err expected;
  // When true, exactly one glGenTextures is expected in the failed frame, and it must be matched
  // by a deletion and the frame-end calls.
  bool uploadBegun;  // the input texture was made before the failure
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class GpuStageFailureTest : public GpuStageTest,
                            public ::testing::WithParamInterface<FailureCase> {};

TEST_P(GpuStageFailureTest, FailingFrameReturnsItsCodeAndLeavesNothingBehind) {
  const FailureCase& c = GetParam();
  const fxhost::World input = Pattern(32, 18, c.depth);
  // A first frame without load makes the context and targets, so the failing frame's calls contain
  // only that frame's own work.
  ASSERT_TRUE(Render(0, input, 0).result.ok()) << "the thread's targets are made";

  // Arranged after that first frame, so the fault hits only the frame under test.
  c.arrange(host());
  const Frame failed = Render(0, input, 2);

  EXPECT_EQ(failed.result.render.err, c.expected);
  EXPECT_TRUE(failed.outputEqualsInput);
  EXPECT_EQ(HostCalls(call::kAbort), 0u) << "a failing stage skips the abort check";
  EXPECT_EQ(NamesAmong(failed.calls, {"glClear", "glDrawArrays", "glFlush"}),
            std::vector<std::string>{})
      << "no round";
  EXPECT_EQ(CountOf(failed.calls, "glGenTextures"), c.uploadBegun ? 1u : 0u);
  EXPECT_EQ(CountOf(failed.calls, "glDeleteTextures"), CountOf(failed.calls, "glGenTextures"))
      << "the input texture is not left behind";
  if (c.uploadBegun) {
    const std::vector<std::string> end = FrameEnd(failed.calls);
    // Only the texture unbinding and the deletion are compared. The leading framebuffer unbinding
    // of kFrameEnd is skipped for these failures.
    EXPECT_EQ(std::vector<std::string>(end.begin() + 1, end.end()),
              std::vector<std::string>(kFrameEnd.begin() + 1, kFrameEnd.end()));
  }

  host().faults().reset();
  // A pixel-format override lives in the host's options, not in its faults, so it must be reset
  // separately before the recovery frame.
  host().options().pixel_format_override.reset();
  const Frame next = Render(0, input, 1);
  ASSERT_TRUE(next.result.ok()) << next.result.render.return_msg;
  EXPECT_EQ(CountOf(next.calls, "glDrawArrays"), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, GpuStageFailureTest,
    ::testing::Values(
        FailureCase{"PixelFormatQueryFails", Depth::k8,
                    [](fxhost::Host& host) {
                      host.faults().fail_call(call::kGetPixelFormat, 1, FX_Err_BAD_CALLBACK_PARAM);
                    },
                    FX_Err_BAD_CALLBACK_PARAM, false},
        FailureCase{"NoPixelFormat", Depth::k8,
                    [](fxhost::Host& host) {
                      host.options().pixel_format_override = FX_PixelFormat_INVALID;
                    },
                    FX_Err_MISSING_SUITE, true},
        FailureCase{"UnknownPixelFormat", Depth::k16,
                    [](fxhost::Host& host) {
                      host.options().pixel_format_override = FX_FOURCC_BE('y', 'u', 'v', 'a');
                    },
                    FX_Err_MISSING_SUITE, true},
        FailureCase{"FloatIterateSuiteRefused", Depth::k32,
                    [](fxhost::Host& host) { host.faults().refuse_suite(kFXIterateFloatSuite); },
                    FX_Err_MISSING_SUITE, true},
        FailureCase{"FloatIterateFails", Depth::k32,
                    [](fxhost::Host& host) {
                      host.faults().fail_call(call::kIterateFloat, 1, FX_Err_INTERRUPT_CANCEL);
                    },
                    FX_Err_INTERRUPT_CANCEL, true}),
    [](const auto& testParam) { return std::string(testParam.param.name); });

// A failure inside the rounds, here an exception thrown at a chosen draw as
// a failing attachment or pass throws, still unbinds the framebuffer and
// deletes the input texture.
struct InjectedGlFault {};

class GpuStageRoundFailureTest : public GpuStageTest, public ::testing::WithParamInterface<int> {};

TEST_P(GpuStageRoundFailureTest, FailureInsideTheRoundsStillUnbindsAndDeletesTheInput) {
  const int failingDraw = GetParam();
  const fxhost::World input = Pattern(32, 18);
  ASSERT_TRUE(Render(0, input, 0).result.ok()) << "the thread's targets are made";

  // Draws are counted in call order across all rounds, and the hook throws on the chosen one.
  int draws = 0;
  gl().setHook([&](const GlCall& c) {
    if (c.name == "glDrawArrays" && ++draws == failingDraw) throw InjectedGlFault{};
  });
  // Three rounds give six draws, so both chosen draws fall inside the frame.
  const Frame failed = Render(0, input, 3);
  gl().setHook(nullptr);

  EXPECT_EQ(failed.result.render.err, FX_Err_OUT_OF_MEMORY);
  EXPECT_TRUE(failed.outputEqualsInput);
  EXPECT_EQ(HostCalls(call::kAbort), 0u);
  std::vector<GlCall> after;
  int seen = 0;
  for (const GlCall& c : failed.calls) {
    // The check comes before the count is raised, so the throwing draw itself is not in `after`,
    // only the calls that follow it.
    if (seen == failingDraw) after.push_back(c);
    if (c.name == "glDrawArrays") ++seen;
  }
  // This reaches failingDraw only if the throwing draw was itself recorded, which means the hook
  // runs after the call is logged.
  EXPECT_EQ(seen, failingDraw) << "no draw after the failure";
  EXPECT_EQ(FrameEnd(after), kFrameEnd);
  // Exactly the three frame-end calls may follow the failure: no further check, clear or flush.
  EXPECT_EQ(after.size(), kFrameEnd.size()) << "nothing else after the failure";
  EXPECT_EQ(CountOf(failed.calls, "glGenTextures"), 1u);
  EXPECT_EQ(CountOf(failed.calls, "glDeleteTextures"), 1u);

  const Frame next = Render(0, input, 1);
  ASSERT_TRUE(next.result.ok()) << next.result.render.return_msg;
  EXPECT_EQ(CountOf(next.calls, "glDrawArrays"), 2u);
}

// The first round's colour pass; the second round's blur pass.
INSTANTIATE_TEST_SUITE_P(Draws, GpuStageRoundFailureTest, ::testing::Values(1, 4),
                         [](const auto& testParam) {
                           // Gives the names "Draw1" and "Draw4".
                           return "Draw" + std::to_string(testParam.param);
                         });

}  // namespace
