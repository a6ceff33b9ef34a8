// The busy loop of "CPU Load" 100: the render body's loop, beside the same
// 32-bit remainder chain written as a plain loop, in turns on this thread.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/support/Figures.h"
#include "bench/support/Paired.h"
#include "effect/BusyLoop.h"
#include "effect/LoadArithmetic.h"

namespace {

constexpr std::int32_t kCpuLoad = 100;

void PlainLoop(std::int32_t bound) {
  // Every remainder is stored, as the render's loop stores it.
  volatile std::int32_t accumulator = 1;
  for (std::int32_t counter = 1; counter < bound; ++counter) {
    accumulator = accumulator % counter;
  }
}

void BusyLoopFigure(benchmark::State& state) {
  const auto bound = static_cast<std::int32_t>(BusyLoopBound(kCpuLoad));
  bench::RunPaired(
      state,
      [] {
        RunBusyLoop(kCpuLoad);
        return true;
      },
      [bound] {
        PlainLoop(bound);
        return true;
      });
  // The steps the render's loop makes, counted by its own step hook.
  std::int64_t steps = 0;
  BusyLoop(BusyLoopBound(kCpuLoad), [&steps] { ++steps; });
  state.counters["steps"] = static_cast<double>(steps);
  state.counters["plain_steps"] = bound - 1;
}

std::vector<bench::Row> Rows(const bench::Results& results) {
  const std::string figure = "busy loop, \"CPU Load\" 100 (processor time)";
  const std::string goal = "0.95 to 1.05";
  const bench::Measured* measured = bench::Find(results, "busy_loop");
  if (measured == nullptr || measured->error) {
    return {bench::MissingRow(figure, goal, measured, measured)};
  }
  const double ours = measured->Counter("ours_cpu_s");
  const double plain = measured->Counter("baseline_cpu_s");
  const double ratio = ours / plain;
  const double steps = measured->Counter("steps");
  return {bench::Row{
      figure, bench::FormatSeconds(ours), bench::FormatSeconds(plain), bench::FormatRatio(ratio),
      goal, bench::Verdict(ratio >= 0.95 && ratio <= 1.05),
      bench::FormatCount(steps) + " steps (plain loop " +
          bench::FormatCount(measured->Counter("plain_steps")) + "), " +
          bench::FormatSeconds(ours / steps) + " a step; wall-clock " +
          bench::FormatRatio(measured->Counter("ours_s") / measured->Counter("baseline_s"))}};
}

void RegisterBenchmarks() {
  benchmark::RegisterBenchmark("busy_loop", BusyLoopFigure)
      ->Unit(benchmark::kMillisecond)
      ->UseManualTime()
      ->Iterations(8);
}

[[maybe_unused]] const bool kRegistered = bench::RegisterFigure({20, 20, RegisterBenchmarks, Rows});

}  // namespace
