/*
 * Drives whole frames through the headless host to check the effect's smart render. The effect
 * checks out 13 parameters in index order, stops at the first failing checkout, checks every
 * parameter back in whatever happened, and reports the first error. Each Fault makes the nth call
 * of a named host call, counted from one, either fail or return a null world. Each RenderCase
 * gives the error and the number of checkouts, copies, abort checks and fills the log must show.
 * Other tests cover the frame time passed to checkouts, a failed layer checkout in pre-render, and
 * copying with rows of different widths at each depth.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host/WorldOps.h"
#include "tests/integration/effect_host_fixture.h"

namespace {

using fxhost::Depth;
using fxhost::World;
namespace call = fxhost::call;

// One injected host fault: the host call's name and which of its calls, counted from one, is hit.
struct Fault {
  std::string_view function;
  int nth = 0;
  FX_Err code = FX_Err_NONE;  // 0: the call succeeds but leaves its world null
};

// One table row: the faults, the code the abort check returns, the memory parameter, and what the
// frame must show.
struct RenderCase {
  const char* what;
  std::vector<Fault> faults;
  FX_Err abortCode;
  double memoryGB;
  FX_Err expected;
  std::size_t checkouts;  // parameter checkouts asked for
  bool rendered;          // the render body ran (copy made)
  bool aborted;           // the abort check was made
  std::size_t fills;
};

void PrintTo(const RenderCase& c, std::ostream* os) { *os << c.what; }

class SmartRenderTest : public EffectHostTest, public ::testing::WithParamInterface<RenderCase> {
 protected:
  // A check-in the host failed on purpose leaves its record checked out in
  // the host's eyes; that finding is the injected fault, not the effect's.
  void ForgiveFailedCheckins(const RenderCase& c) {
    // Only rows that fail a check-in need this; the findings of other rows are left untouched.
    const bool failsCheckins = std::any_of(c.faults.begin(), c.faults.end(), [](const Fault& f) {
      return f.function == call::kCheckinParam;
    });
    if (!failsCheckins) {
      return;
    }
    // Every finding must be about a parameter not checked in; any other kind still fails the row
    // before the list is cleared.
    for (const std::string& finding : host().findings()) {
      EXPECT_NE(finding.find("not checked in"), std::string::npos) << finding;
    }
    host().clear_findings();
  }
};

TEST_P(SmartRenderTest, FirstErrorWinsAndEveryParameterIsCheckedIn) {
  const RenderCase& c = GetParam();
  // In GB: 1000 must fail with out of memory, and values below one, negative ones included, must
  // allocate nothing.
  host().set_param("Memory Usage (GB)", c.memoryGB);
  host().options().abort_code = c.abortCode;
  for (const Fault& f : c.faults) {
    if (f.code == FX_Err_NONE) {
      // Code 0 means the call succeeds but hands back a null world, as Fault's comment says.
      host().faults().null_result(f.function, f.nth);
    } else {
      host().faults().fail_call(f.function, f.nth, f.code);
    }
  }
  const World input = fxhost::make_test_pattern(16, 8, Depth::k8, 3);
  World output(16, 8, Depth::k8, 3);

  const fxhost::FrameResult result = host().render_frame(input, output);
  // This must run before the findings are read anywhere else, so an injected check-in failure is
  // not blamed on the effect.
  ForgiveFailedCheckins(c);

  // No fault targets a pre-render call, so pre-render must succeed in every row.
  ASSERT_TRUE(result.pre_render.ok());
  EXPECT_EQ(result.render.err, c.expected);
  const auto checkouts = host().log().records_of(call::kCheckoutParam);
  // The log must hold exactly the expected number of checkouts, with indices 0, 1, 2 and so on: a
  // failure at index 5 leaves 6 records, the failing one included.
  ASSERT_EQ(checkouts.size(), c.checkouts);
  for (std::size_t i = 0; i < checkouts.size(); ++i) {
    EXPECT_EQ(checkouts[i].arg("index"), static_cast<std::int64_t>(i));
  }
  // All 13 check-ins happen even when a checkout failed early or a check-in itself failed.
  EXPECT_EQ(Count(call::kCheckinParam), 13u);
  EXPECT_EQ(Count(call::kCopy), c.rendered ? 1u : 0u);
  EXPECT_EQ(Count(call::kAbort), c.aborted ? 1u : 0u);
  // A row with a null input world but a live output still fills the output once; a null output
  // means no fill.
  EXPECT_EQ(Count(call::kFill), c.fills);
  if (c.rendered) {
    EXPECT_TRUE(fxhost::same_pixels(output, input)) << "the output holds the copy";
  }
  // No check-in for the layer pixels or the output, and check-ins come last.
  const auto calls = Calls({call::kCheckoutParam, call::kCheckinParam, call::kCheckoutLayerPixels,
                            call::kCheckoutOutput, call::kFill, call::kCopy, call::kAbort});
  // The last 13 calls of the filtered list must be check-ins, so nothing is checked out, filled,
  // copied or aborted after them; rfind with position 0 tests for the prefix.
  for (std::size_t i = calls.size() - 13; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i].rfind(std::string(call::kCheckinParam), 0), 0u) << calls[i];
  }
}

// A code no other row uses, so the test can tell where an error came from.
constexpr FX_Err kCode = 7;

// Occurrences count from one, so the fault for index 0 is call 1 and the fault for index 12 is
// call 13. In the row with failing check-ins, the checkout's 7 wins over the check-in codes 99 and
// 98 that come after it. In the out-of-memory row with a cancel code, the abort check is never
// made, so the earlier error stands.
INSTANTIATE_TEST_SUITE_P(
    Table, SmartRenderTest,
    ::testing::Values(
        RenderCase{"all succeed", {}, 0, 0, FX_Err_NONE, 13, true, true, 1},
        RenderCase{"checkout of index 0 fails",
                   {{call::kCheckoutParam, 1, kCode}},
                   0,
                   0,
                   kCode,
                   1,
                   false,
                   false,
                   0},
        RenderCase{"checkout of index 5 fails",
                   {{call::kCheckoutParam, 6, kCode}},
                   0,
                   0,
                   kCode,
                   6,
                   false,
                   false,
                   0},
        RenderCase{"checkout of index 12 fails",
                   {{call::kCheckoutParam, 13, kCode}},
                   0,
                   0,
                   kCode,
                   13,
                   false,
                   false,
                   0},
        RenderCase{"checkout fails, then check-ins fail: the checkout's code wins",
                   {{call::kCheckoutParam, 6, kCode},
                    {call::kCheckinParam, 1, 99},
                    {call::kCheckinParam, 13, 98}},
                   0,
                   0,
                   kCode,
                   6,
                   false,
                   false,
                   0},
        RenderCase{"a check-in fails after a good render",
                   {{call::kCheckinParam, 4, 99}},
                   0,
                   0,
                   99,
                   13,
                   true,
                   true,
                   1},
        RenderCase{"pixel checkout fails",
                   {{call::kCheckoutLayerPixels, 1, kCode}},
                   0,
                   0,
                   kCode,
                   13,
                   false,
                   false,
                   0},
        RenderCase{"output checkout fails",
                   {{call::kCheckoutOutput, 1, kCode}},
                   0,
                   0,
                   kCode,
                   13,
                   false,
                   false,
                   0},
        RenderCase{"no input pixels: the output is filled, no load",
                   {{call::kCheckoutLayerPixels, 1, FX_Err_NONE}},
                   0,
                   0,
                   FX_Err_NONE,
                   13,
                   false,
                   false,
                   1},
        RenderCase{
            "no input pixels and no output: nothing filled",
            {{call::kCheckoutLayerPixels, 1, FX_Err_NONE}, {call::kCheckoutOutput, 1, FX_Err_NONE}},
            0,
            0,
            FX_Err_NONE,
            13,
            false,
            false,
            0},
        RenderCase{"no output world: nothing filled or rendered",
                   {{call::kCheckoutOutput, 1, FX_Err_NONE}},
                   0,
                   0,
                   FX_Err_NONE,
                   13,
                   false,
                   false,
                   0},
        RenderCase{"the user stops the render",
                   {},
                   FX_Err_INTERRUPT_CANCEL,
                   0,
                   FX_Err_INTERRUPT_CANCEL,
                   13,
                   true,
                   true,
                   1},
        RenderCase{"the abort check is skipped after an error",
                   {},
                   FX_Err_INTERRUPT_CANCEL,
                   1000,
                   FX_Err_OUT_OF_MEMORY,
                   13,
                   true,
                   false,
                   1},
        RenderCase{"a block larger than the machine can give",
                   {},
                   0,
                   1000,
                   FX_Err_OUT_OF_MEMORY,
                   13,
                   true,
                   false,
                   1},
        RenderCase{
            "negative memory allocates nothing", {}, 0, -1000, FX_Err_NONE, 13, true, true, 1},
        RenderCase{
            "memory below one allocates nothing", {}, 0, 0.9, FX_Err_NONE, 13, true, true, 1}));

TEST_F(EffectHostTest, ParametersAreAskedForAtTheFramesTime) {
  host().options().time_step = 3;
  host().options().time_scale = 30;
  const World input = fxhost::make_test_pattern(4, 4, Depth::k8);
  World output(4, 4, Depth::k8);
  // Frame 5 with time step 3 must ask for time 15, both for the layer and for the first and last
  // parameters.
  ASSERT_TRUE(host().render_frame(input, output, 5).ok());
  const auto layer = host().log().records_of(call::kCheckoutLayer);
  const auto params = host().log().records_of(call::kCheckoutParam);
  ASSERT_EQ(layer.size(), 1u);
  ASSERT_EQ(params.size(), 13u);
  for (const auto& record : {layer[0], params[0], params[12]}) {
    EXPECT_EQ(record.arg("time"), 15);
    EXPECT_EQ(record.arg("time_step"), 3);
    EXPECT_EQ(record.arg("time_scale"), 30);
  }
  EXPECT_EQ(layer[0].arg("checkout_id"), 0);
  EXPECT_EQ(layer[0].arg("index"), 0);
  EXPECT_EQ(host().log().records_of(call::kCheckoutLayerPixels)[0].arg("checkout_id"), 0);
}

TEST_F(EffectHostTest, FailedLayerCheckoutFailsThePreRender) {
  host().faults().fail_call(call::kCheckoutLayer, 1, kCode);
  const World input = fxhost::make_test_pattern(4, 4, Depth::k8);
  World output(4, 4, Depth::k8);
  const fxhost::FrameResult result = host().render_frame(input, output);
  // The layer checkout's code fails the pre-render, and the result rectangle stays all zero.
  EXPECT_EQ(result.pre_render.err, kCode);
  const FX_LRect zero{};
  EXPECT_EQ(std::memcmp(&result.pre_render_output.result_rect, &zero, sizeof(zero)), 0);
}

// Odd sizes and a different row padding for each depth, so every byte width is tested with rows
// that do not line up.
struct DepthCase {
  Depth depth;
  int width, height, padding;
};

void PrintTo(const DepthCase& c, std::ostream* os) { *os << static_cast<int>(c.depth) << " bits"; }

class RenderOutputTest : public EffectHostTest, public ::testing::WithParamInterface<DepthCase> {};

TEST_P(RenderOutputTest, OutputEqualsInputWithPaddedRows) {
  const DepthCase& c = GetParam();
  host().set_param("CPU Load", 1);
  host().set_param("GPU Load", 1);
  const World input = fxhost::make_test_pattern(c.width, c.height, c.depth, c.padding);
  // Five more bytes of padding per row, so a copy that ignores row bytes lands in the wrong place.
  World output(c.width, c.height, c.depth, c.padding + 5);
  ASSERT_NE(input.rowbytes(), output.rowbytes());
  // Two frames, so a second render after the first must still copy correctly and leave no
  // parameter checked out.
  for (int frame = 0; frame < 2; ++frame) {
    const fxhost::FrameResult result = host().render_frame(input, output, frame);
    ASSERT_TRUE(result.ok()) << result.failed_or_last().err << " "
                             << result.failed_or_last().return_msg;
    EXPECT_TRUE(fxhost::same_pixels(output, input));
    // Neither world's padding bytes are written, so the copy stays within each row's pixels.
    EXPECT_TRUE(output.padding_intact());
    EXPECT_TRUE(input.padding_intact());
  }
  // The fixture's findings must stay empty after both frames.
  EXPECT_EQ(host().findings(), std::vector<std::string>{}) << "suites balanced, all checked in";
}

INSTANTIATE_TEST_SUITE_P(EveryDepth, RenderOutputTest,
                         ::testing::Values(DepthCase{Depth::k8, 33, 17, 3},
                                           DepthCase{Depth::k16, 20, 9, 1},
                                           DepthCase{Depth::k32, 7, 31, 2}));

}  // namespace
