// A frame with every load at 0: smart pre-render and render of a 1920x1080
// frame through the host and the module, beside the work the render asks of
// the host (clearing the output and copying the input into it) written with
// memset and memcpy. Both run on this thread only, so their processor time
// is the figure.
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench/support/Figures.h"
#include "bench/support/ModuleHost.h"
#include "bench/support/Paired.h"
#include "host/WorldOps.h"
#include "tests/support/gl_calls/GlCallCounter.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
// The padding the host gives its own worlds.
constexpr int kPadding = 4;
constexpr double kGoal = 1.2;

void Frame(benchmark::State& state, fxhost::Depth depth) {
  fxhost::Host& host = bench::SharedHost();
  bench::SetLoads(host, bench::Loads{});
  const fxhost::World input = fxhost::make_test_pattern(kWidth, kHeight, depth, kPadding);
  fxhost::World output(kWidth, kHeight, depth, kPadding);
  fxhost::World plainOutput(kWidth, kHeight, depth, kPadding);

  // The first frame of this size on this thread prepares the targets.
  host.render_frame(input, output);
  host.log().clear();
  {
    const GlCallCounter counter;
    host.render_frame(input, output);
    state.counters["gl_calls"] = static_cast<double>(counter.Total());
  }
  state.counters["host_calls"] = static_cast<double>(host.log().size());
  // Something the input never holds, so that a skipped copy shows.
  const FX_Pixel8 marker{1, 2, 3, 4};
  fxhost::fill_world(output.effect_world(), &marker, nullptr);
  host.clear_findings();

  std::string failure;
  const auto ours = [&] {
    const fxhost::FrameResult result = host.render_frame(input, output);
    host.log().clear();
    if (!result.ok()) failure = "render failed: " + result.failed_or_last().return_msg;
    return result.ok();
  };
  const std::size_t bytes = static_cast<std::size_t>(plainOutput.rowbytes()) * kHeight;
  std::byte* const target = plainOutput.row(0);
  const std::byte* const source = input.row(0);
  const auto baseline = [&] {
    benchmark::DoNotOptimize(target);
    std::memset(target, 0, bytes);
    benchmark::ClobberMemory();
    std::memcpy(target, source, bytes);
    benchmark::ClobberMemory();
    return true;
  };
  bench::RunPaired(state, ours, baseline);

  state.counters["output_is_input"] = fxhost::same_pixels(input, output) ? 1 : 0;
  if (failure.empty()) failure = bench::FirstFinding(host);
  if (!failure.empty()) state.SkipWithError(failure.c_str());
}

std::string Name(const char* depth) { return std::string("frame/") + depth; }

std::vector<bench::Row> Rows(const bench::Results& results) {
  std::vector<bench::Row> rows;
  for (const char* depth : {"8-bit", "32-bit"}) {
    const std::string figure =
        std::string("frame, every load 0, 1920x1080, ") + depth + " (processor time)";
    const std::string goal = "≤ 1.2";
    const bench::Measured* measured = bench::Find(results, Name(depth));
    if (measured == nullptr || measured->error) {
      rows.push_back(bench::MissingRow(figure, goal, measured, measured));
      continue;
    }
    const double ours = measured->Counter("ours_cpu_s");
    const double plain = measured->Counter("baseline_cpu_s");
    const double ratio = ours / plain;
    rows.push_back(bench::Row{
        figure, bench::FormatSeconds(ours), bench::FormatSeconds(plain), bench::FormatRatio(ratio),
        goal, bench::Verdict(ratio <= kGoal),
        std::string(measured->Counter("output_is_input") == 1 ? "output = input"
                                                              : "OUTPUT ≠ INPUT") +
            "; " + bench::FormatCount(measured->Counter("host_calls")) + " host calls, " +
            bench::FormatCount(measured->Counter("gl_calls")) + " GL calls a frame; wall-clock " +
            bench::FormatRatio(measured->Counter("ours_s") / measured->Counter("baseline_s"))});
  }
  return rows;
}

void RegisterBenchmarks() {
  for (const auto& [name, depth] :
       {std::pair{"8-bit", fxhost::Depth::k8}, std::pair{"32-bit", fxhost::Depth::k32}}) {
    benchmark::RegisterBenchmark(Name(name).c_str(), Frame, depth)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(201);
  }
}

[[maybe_unused]] const bool kRegistered = bench::RegisterFigure({10, 10, RegisterBenchmarks, Rows});

}  // namespace
