// A frame with every load at 0: smart pre-render and render of a 1920x1080
// frame through the host and the module, beside the work the render asks of
// the host (clearing the output and copying the input into it) written with
// memset and memcpy.
#include <benchmark/benchmark.h>

#include <cstring>

#include "Figures.h"
#include "GlCallCounter.h"
#include "ModuleHost.h"
#include "WorldOps.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
// The padding the host gives its own worlds.
constexpr int kPadding = 4;

void FrameOurs(benchmark::State& state, fxhost::Depth depth) {
  fxhost::Host& host = bench::SharedHost();
  bench::SetLoads(host, bench::Loads{});
  const fxhost::World input = fxhost::make_test_pattern(kWidth, kHeight, depth, kPadding);
  fxhost::World output(kWidth, kHeight, depth, kPadding);
  // The first frame of this size on this thread prepares the targets.
  host.render_frame(input, output);
  host.log().clear();
  {
    const bench::GlCallCounter counter;
    host.render_frame(input, output);
    state.counters["gl_calls"] = static_cast<double>(counter.Total());
  }
  state.counters["host_calls"] = static_cast<double>(host.log().size());
  // Something the input never holds, so that a skipped copy shows.
  const FX_Pixel8 marker{1, 2, 3, 4};
  fxhost::fill_world(output.effect_world(), &marker, nullptr);
  host.clear_findings();
  for (auto _ : state) {
    const fxhost::FrameResult result = host.render_frame(input, output);
    if (!result.ok()) {
      state.SkipWithError(("render failed: " + result.failed_or_last().return_msg).c_str());
      break;
    }
    state.PauseTiming();
    host.log().clear();
    state.ResumeTiming();
  }
  state.counters["output_is_input"] = fxhost::same_pixels(input, output) ? 1 : 0;
  if (const std::string finding = bench::FirstFinding(host); !finding.empty()) {
    state.SkipWithError(finding.c_str());
  }
}

void FrameBaseline(benchmark::State& state, fxhost::Depth depth) {
  const fxhost::World input = fxhost::make_test_pattern(kWidth, kHeight, depth, kPadding);
  fxhost::World output(kWidth, kHeight, depth, kPadding);
  const std::size_t bytes = static_cast<std::size_t>(output.rowbytes()) * kHeight;
  std::byte* const target = output.row(0);
  const std::byte* const source = input.row(0);
  for (auto _ : state) {
    benchmark::DoNotOptimize(target);
    std::memset(target, 0, bytes);
    benchmark::ClobberMemory();
    std::memcpy(target, source, bytes);
    benchmark::ClobberMemory();
  }
}

constexpr double kGoal = 1.2;

std::vector<bench::Row> Rows(const bench::Results& results) {
  std::vector<bench::Row> rows;
  for (const char* depth : {"8", "32"}) {
    const std::string figure =
        std::string("frame, every load 0, 1920x1080, ") + depth + "-bit (CPU time)";
    const std::string goal = "≤ 1.2";
    const bench::Measured* ours = bench::Find(results, std::string("frame/ours/") + depth + "-bit");
    const bench::Measured* base =
        bench::Find(results, std::string("frame/baseline/") + depth + "-bit");
    if (ours == nullptr || base == nullptr || ours->error || base->error) {
      rows.push_back(bench::MissingRow(figure, goal, ours, base));
      continue;
    }
    const double ratio = ours->cpuSeconds / base->cpuSeconds;
    rows.push_back(bench::Row{
        figure, bench::FormatSeconds(ours->cpuSeconds), bench::FormatSeconds(base->cpuSeconds),
        bench::FormatRatio(ratio), goal, bench::Verdict(ratio <= kGoal),
        std::string(ours->Counter("output_is_input") == 1 ? "output = input" : "OUTPUT ≠ INPUT") +
            "; " + bench::FormatCount(ours->Counter("host_calls")) + " host calls, " +
            bench::FormatCount(ours->Counter("gl_calls")) + " GL calls a frame"});
  }
  return rows;
}

[[maybe_unused]] const bool kRegistered = [] {
  for (const auto& [name, depth] :
       {std::pair{"8-bit", fxhost::Depth::k8}, std::pair{"32-bit", fxhost::Depth::k32}}) {
    benchmark::RegisterBenchmark((std::string("frame/ours/") + name).c_str(), FrameOurs, depth)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(1.0);
    benchmark::RegisterBenchmark((std::string("frame/baseline/") + name).c_str(), FrameBaseline,
                                 depth)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(1.0);
  }
  return bench::RegisterFigure(10, Rows);
}();

}  // namespace
