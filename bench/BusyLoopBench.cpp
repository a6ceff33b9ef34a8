// The busy loop of "CPU Load" 100: the render body's loop, beside the same
// 32-bit remainder chain written as a plain loop.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "BusyLoop.h"
#include "Figures.h"
#include "LoadArithmetic.h"

namespace {

constexpr std::int32_t kCpuLoad = 100;
constexpr int kIterations = 6;

void BusyLoopOurs(benchmark::State& state) {
  for (auto _ : state) {
    RunBusyLoop(kCpuLoad);
  }
  // The steps the loop makes, counted by its own step hook.
  std::int64_t steps = 0;
  BusyLoop(BusyLoopBound(kCpuLoad), [&steps] { ++steps; });
  state.counters["steps"] = static_cast<double>(steps);
}

void BusyLoopBaseline(benchmark::State& state) {
  const std::int32_t bound = kCpuLoad * 999'999;
  for (auto _ : state) {
    // Every remainder is stored, as the render's loop stores it.
    volatile std::int32_t accumulator = 1;
    for (std::int32_t counter = 1; counter < bound; ++counter) {
      accumulator = accumulator % counter;
    }
  }
  state.counters["steps"] = bound - 1;
}

std::vector<bench::Row> Rows(const bench::Results& results) {
  const std::string figure = "busy loop, \"CPU Load\" 100 (CPU time)";
  const std::string goal = "0.95 to 1.05";
  const bench::Measured* ours = bench::Find(results, "busy_loop/ours");
  const bench::Measured* base = bench::Find(results, "busy_loop/baseline");
  if (ours == nullptr || base == nullptr || ours->error || base->error) {
    return {bench::MissingRow(figure, goal, ours, base)};
  }
  const double ratio = ours->cpuSeconds / base->cpuSeconds;
  const double steps = ours->Counter("steps");
  return {bench::Row{figure, bench::FormatSeconds(ours->cpuSeconds),
                     bench::FormatSeconds(base->cpuSeconds), bench::FormatRatio(ratio), goal,
                     bench::Verdict(ratio >= 0.95 && ratio <= 1.05),
                     bench::FormatCount(steps) + " steps (plain loop " +
                         bench::FormatCount(base->Counter("steps")) + "), " +
                         bench::FormatSeconds(ours->cpuSeconds / steps) + " a step"}};
}

[[maybe_unused]] const bool kRegistered = [] {
  benchmark::RegisterBenchmark("busy_loop/ours", BusyLoopOurs)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Iterations(kIterations);
  benchmark::RegisterBenchmark("busy_loop/baseline", BusyLoopBaseline)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Iterations(kIterations);
  return bench::RegisterFigure(20, Rows);
}();

}  // namespace
