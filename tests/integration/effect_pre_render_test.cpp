/*
 * Checks the effect's smart pre-render through the headless host. The effect must check out the
 * input layer once through the callback it is handed, pass the host's output request on unchanged,
 * and fold the layer's rectangles into the output rectangles the host set. AnswerLayerCheckout is
 * that callback: it records its arguments in the global gAnswer and answers with the rectangles
 * and code each case stores there, so gAnswer is reset before every run.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "tests/integration/effect_host_fixture.h"

namespace {

// The layer checkout answers with these rectangles and keeps what it got.
struct LayerAnswer {
  FX_Err code = FX_Err_NONE;
  FX_LRect result{};
  FX_LRect max{};
  FX_RenderRequest request{};
  // The -1 defaults differ from the expected index and checkout id of 0, so a callback that never
  // ran cannot pass by accident.
  std::int32_t index = -1, checkout_id = -1, time = -1, time_step = -1;
  std::uint32_t time_scale = 0;
  int calls = 0;
};
// The callback is a free function pointer, so it reaches its answers and leaves its record only
// through this global.
LayerAnswer gAnswer;

FX_Err AnswerLayerCheckout(FX_ProgPtr, std::int32_t index, std::int32_t checkout_id,
                           const FX_RenderRequest* req, std::int32_t what_time,
                           std::int32_t time_step, std::uint32_t time_scale,
                           FX_CheckoutResult* result) {
  ++gAnswer.calls;
  gAnswer.index = index;
  gAnswer.checkout_id = checkout_id;
  // The request is copied by value so the test can compare it byte for byte after the command has
  // returned.
  gAnswer.request = *req;
  gAnswer.time = what_time;
  gAnswer.time_step = time_step;
  gAnswer.time_scale = time_scale;
  result->result_rect = gAnswer.result;
  result->max_result_rect = gAnswer.max;
  return gAnswer.code;
}

// Compares bytewise, so every coordinate must match, including those of an empty rectangle.
bool Same(const FX_LRect& a, const FX_LRect& b) { return std::memcmp(&a, &b, sizeof(a)) == 0; }

// One table row gives the output rectangles the host set beforehand, the layer's answer and code,
// and the rectangles the output must hold afterwards.
struct UnionCase {
  const char* what;
  FX_LRect outResult, outMax;  // as the host set them
  FX_LRect layerResult, layerMax;
  FX_Err code;
  FX_LRect expectedResult, expectedMax;
};

// gtest prints the row's description instead of raw bytes when a parameterised case fails.
void PrintTo(const UnionCase& c, std::ostream* os) { *os << c.what; }

class PreRenderTest : public EffectHostTest, public ::testing::WithParamInterface<UnionCase> {};

TEST_P(PreRenderTest, UnionsTheLayerRectanglesIntoTheOutput) {
  const UnionCase& c = GetParam();
  // Clears the counts and captured arguments the previous row left behind.
  gAnswer = LayerAnswer{};
  gAnswer.code = c.code;
  gAnswer.result = c.layerResult;
  gAnswer.max = c.layerMax;

  FX_PreRenderInput input{};
  // Nonzero fields, so the memcmp below shows the request reached the callback unchanged and not
  // zeroed.
  input.output_request = FX_RenderRequest{{3, 4, 50, 60}, 1, 0xE, 1, 0};
  FX_PreRenderOutput output{};
  output.result_rect = c.outResult;
  output.max_result_rect = c.outMax;
  FX_PreRenderCallbacks callbacks{&AnswerLayerCheckout};
  FX_PreRenderExtra extra{&input, &output, &callbacks};

  // Even a failing checkout's code must come back as the command's error.
  const fxhost::CommandResult result = host().run_command(FX_Cmd_SMART_PRE_RENDER, &extra);

  EXPECT_EQ(result.err, c.code);
  EXPECT_EQ(gAnswer.calls, 1);
  EXPECT_EQ(gAnswer.index, 0);
  EXPECT_EQ(gAnswer.checkout_id, 0);
  EXPECT_EQ(std::memcmp(&gAnswer.request, &input.output_request, sizeof(FX_RenderRequest)), 0)
      << "the input is asked for exactly what the host asks of the effect";
  EXPECT_TRUE(Same(output.result_rect, c.expectedResult));
  EXPECT_TRUE(Same(output.max_result_rect, c.expectedMax));
  // The effect sets no flags and keeps no pre-render data for the render that follows.
  EXPECT_EQ(output.flags, 0);
  EXPECT_EQ(output.pre_render_data, nullptr);
  const FX_OutData zero{};
  EXPECT_EQ(std::memcmp(&result.out, &zero, sizeof(zero)), 0) << "out-data untouched";
  // The log holds only entry-point records, so the effect made no other host call during
  // pre-render.
  EXPECT_EQ(host().log().size(), Count(fxhost::call::kEntryPoint)) << "no host call but ours";
}

constexpr FX_LRect kEmpty{0, 0, 0, 0};

// Rectangles unite by taking the smaller of the first two coordinates and the larger of the last
// two: in the second row {10,10,20,20} and {0,15,15,30} give {0,10,20,30}. An empty output is
// replaced, not united, otherwise row one would give {0,0,30,40}. An empty layer rectangle, or a
// failed checkout with code 9, leaves the host's rectangles as they were.
INSTANTIATE_TEST_SUITE_P(Table, PreRenderTest,
                         ::testing::Values(UnionCase{"empty output takes the layer's",
                                                     kEmpty,
                                                     kEmpty,
                                                     {1, 2, 30, 40},
                                                     {0, 0, 64, 48},
                                                     FX_Err_NONE,
                                                     {1, 2, 30, 40},
                                                     {0, 0, 64, 48}},
                                           UnionCase{"set output grows to the union",
                                                     {10, 10, 20, 20},
                                                     {5, 5, 10, 10},
                                                     {0, 15, 15, 30},
                                                     {0, 0, 64, 48},
                                                     FX_Err_NONE,
                                                     {0, 10, 20, 30},
                                                     {0, 0, 64, 48}},
                                           UnionCase{"empty layer result changes nothing",
                                                     {10, 10, 20, 20},
                                                     {0, 0, 8, 8},
                                                     {5, 5, 5, 9},
                                                     {0, 0, 0, 0},
                                                     FX_Err_NONE,
                                                     {10, 10, 20, 20},
                                                     {0, 0, 8, 8}},
                                           UnionCase{"failed checkout leaves the host's rectangles",
                                                     {10, 10, 20, 20},
                                                     kEmpty,
                                                     {0, 0, 64, 48},
                                                     {0, 0, 64, 48},
                                                     9,
                                                     {10, 10, 20, 20},
                                                     kEmpty}));

// Time step and scale set in the host's options must reach the layer checkout unchanged.
TEST_F(EffectHostTest, PreRenderUsesTheFramesTime) {
  host().options().time_step = 2;
  host().options().time_scale = 25;
  gAnswer = LayerAnswer{};
  FX_PreRenderInput input{};
  FX_PreRenderOutput output{};
  FX_PreRenderCallbacks callbacks{&AnswerLayerCheckout};
  FX_PreRenderExtra extra{&input, &output, &callbacks};
  ASSERT_TRUE(host().run_command(FX_Cmd_SMART_PRE_RENDER, &extra).ok());
  EXPECT_EQ(gAnswer.time_step, 2);
  EXPECT_EQ(gAnswer.time_scale, 25u);
}

}  // namespace
