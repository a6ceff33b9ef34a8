// The processor load, observed through the load counters of the module's
// test build, which counts the busy loop's steps inside the loop itself: a
// frame with "CPU Load" N makes exactly the steps N asks for, one loop per
// frame, and none when there is nothing to render.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "host/WorldOps.h"
#include "tests/integration/effect_host_fixture.h"
#include "tests/support/host_fixtures/ModuleProbe.h"

namespace {

namespace call = fxhost::call;

using CpuLoadTest = ProbedHostTest;

struct StepCase {
  const char* name;
  double cpuLoad;       // "CPU Load"
  std::uint64_t steps;  // load x 999,999 - 1, or none
};

void PrintTo(const StepCase& c, std::ostream* os) { *os << "CPU Load " << c.cpuLoad; }

class BusyLoopStepsTest : public CpuLoadTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(BusyLoopStepsTest, FrameRunsOneLoopOfExactlyTheAskedSteps) {
  const StepCase& c = GetParam();
  host().set_param("CPU Load", c.cpuLoad);
  const SnoozleTestProbe before = Counters();

  ASSERT_TRUE(RenderSmallFrame().ok());

  const SnoozleTestProbe after = Counters();
  EXPECT_EQ(after.busyLoops - before.busyLoops, 1u);
  EXPECT_EQ(after.busyLoopSteps - before.busyLoopSteps, c.steps);
}

INSTANTIATE_TEST_SUITE_P(
    Loads, BusyLoopStepsTest,
    ::testing::Values(StepCase{"Zero", 0, 0}, StepCase{"Zero_7", 0.7, 0},
                      StepCase{"One", 1, 999'998}, StepCase{"One_9", 1.9, 999'998},
                      StepCase{"Two", 2, 1'999'997}, StepCase{"Seven", 7, 6'999'992},
                      // The default load.
                      StepCase{"Hundred", 100, 99'999'899}),
    [](const ::testing::TestParamInfo<StepCase>& test) { return std::string(test.param.name); });

TEST_F(CpuLoadTest, EveryFrameRunsItsOwnLoop) {
  host().set_param("CPU Load", 3);
  const SnoozleTestProbe before = Counters();
  for (int frame = 0; frame < 3; ++frame) ASSERT_TRUE(RenderSmallFrame().ok()) << frame;
  const SnoozleTestProbe after = Counters();
  EXPECT_EQ(after.busyLoops - before.busyLoops, 3u);
  EXPECT_EQ(after.busyLoopSteps - before.busyLoopSteps, 3u * 2'999'996u);
}

TEST_F(CpuLoadTest, FrameWithoutInputPixelsMakesNoLoadOfAnyKind) {
  host().set_param("CPU Load", 2);
  host().set_param("Memory Usage (GB)", 1);
  host().faults().null_result(call::kCheckoutLayerPixels, 1);
  const SnoozleTestProbe before = Counters();

  const fxhost::FrameResult frame = RenderSmallFrame();

  EXPECT_EQ(frame.render.err, FX_Err_NONE);
  const SnoozleTestProbe after = Counters();
  EXPECT_EQ(after.busyLoops, before.busyLoops);
  EXPECT_EQ(after.busyLoopSteps, before.busyLoopSteps);
  EXPECT_EQ(after.renderBlocks, before.renderBlocks);
  EXPECT_EQ(Count(call::kFill), 1u) << "the output is filled instead";
}

TEST_F(CpuLoadTest, OtherCommandsRunNoLoop) {
  host().set_param("CPU Load", 2);
  const SnoozleTestProbe before = Counters();
  ASSERT_TRUE(host().update_params_ui().ok());
  ASSERT_TRUE(host().about().ok());
  EXPECT_EQ(Counters().busyLoops, before.busyLoops);
}

}  // namespace
