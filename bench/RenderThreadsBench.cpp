// Render threads: frames per second with "CPU Load" 100 through the host
// and the module on 1, 2, 4 and all cores' persistent host threads, one
// frame on each thread at once, beside the busy loop's remainder chain
// written plainly on as many plain threads at once. The two take turns
// within the run (bench::RunPaired), so that both see the machine alike:
// the ratio says what the module and the host cost over the work itself on
// that many threads, whatever the machine makes of that many threads (other
// work on it counts on both sides).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <future>
#include <set>
#include <thread>

#include "bench/support/Figures.h"
#include "bench/support/ModuleHost.h"
#include "bench/support/Paired.h"
#include "effect/LoadArithmetic.h"
#include "host/WorldOps.h"
#include "tests/support/process/ProcessStats.h"

namespace {

constexpr std::int32_t kCpuLoad = 100;

std::vector<int> ThreadCounts() {
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  std::set<int> counts;
  for (const int count : {1, 2, 4, cores}) counts.insert(std::min(count, cores));
  return {counts.begin(), counts.end()};
}

// The busy loop's remainder chain on `threads` plain threads at once.
void PlainThreads(int threads) {
  const auto bound = static_cast<std::int32_t>(BusyLoopBound(kCpuLoad));
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([bound] {
      volatile std::int32_t accumulator = 1;
      for (std::int32_t counter = 1; counter < bound; ++counter) {
        accumulator = accumulator % counter;
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
}

void RenderThreads(benchmark::State& state, int threads) {
  fxhost::Host& host = bench::SharedHost();
  bench::SetLoads(host, bench::Loads{kCpuLoad, 0, 0});
  const fxhost::World input = fxhost::make_test_pattern(64, 36, fxhost::Depth::k8, 4);
  std::vector<fxhost::World> outputs(static_cast<std::size_t>(threads), input);
  int frame = 0;
  std::atomic<bool> ok{true};
  // One frame on each host thread, all at once.
  const auto renderFrames = [&] {
    std::vector<std::future<void>> done;
    for (int t = 0; t < threads; ++t) {
      done.push_back(host.thread(t).post([&, t, number = frame + t] {
        if (!host.render_frame(input, outputs[static_cast<std::size_t>(t)], number).ok()) {
          ok = false;
        }
      }));
    }
    for (auto& f : done) f.get();
    frame += threads;
    host.log().clear();
    return ok.load();
  };
  // Each thread's first frame opens its context.
  renderFrames();

  double cpu = 0;
  int turns = 0;
  bench::RunPaired(
      state,
      [&] {
        const double cpuStart = process_stats::ProcessCpuSeconds();
        const bool rendered = renderFrames();
        cpu += process_stats::ProcessCpuSeconds() - cpuStart;
        ++turns;
        return rendered;
      },
      [threads] {
        PlainThreads(threads);
        return true;
      });
  state.counters["cpu_seconds_per_frame"] = cpu / static_cast<double>(std::max(turns, 1) * threads);
  bench::SetLoads(host, bench::Loads{});
  if (!ok) {
    state.SkipWithError("a frame failed");
  } else if (const std::string finding = bench::FirstFinding(host); !finding.empty()) {
    state.SkipWithError(finding.c_str());
  }
}

std::string Name(int threads) { return "render_threads/" + std::to_string(threads); }

std::string Rate(double framesPerSecond) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f fps", framesPerSecond);
  return text;
}

std::vector<bench::Row> Rows(const bench::Results& results) {
  std::vector<bench::Row> rows;
  for (const int threads : ThreadCounts()) {
    const std::string figure =
        "render threads, \"CPU Load\" 100, " + std::to_string(threads) + " thread(s)";
    const std::string goal = "≥ 0.9";
    const bench::Measured* measured = bench::Find(results, Name(threads));
    if (measured == nullptr || measured->error) {
      rows.push_back(bench::MissingRow(figure, goal, measured, measured));
      continue;
    }
    // Frames a second through the module, loops a second written plainly.
    const double ours = threads / measured->Counter("ours_s");
    const double plain = threads / measured->Counter("baseline_s");
    const double ratio = ours / plain;
    rows.push_back(bench::Row{
        figure, Rate(ours), Rate(plain), bench::FormatRatio(ratio), goal,
        bench::Verdict(ratio >= 0.9),
        bench::FormatSeconds(measured->Counter("cpu_seconds_per_frame")) + " CPU a frame for " +
            bench::FormatCount(static_cast<double>(BusyLoopSteps(kCpuLoad))) +
            " steps; baseline: the plain loop on as many threads, in turns; medians of " +
            bench::FormatCount(static_cast<double>(measured->iterations))});
  }
  return rows;
}

void RegisterBenchmarks() {
  for (const int threads : ThreadCounts()) {
    benchmark::RegisterBenchmark(Name(threads).c_str(), RenderThreads, threads)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(6);
  }
}

[[maybe_unused]] const bool kRegistered = bench::RegisterFigure({60, 60, RegisterBenchmarks, Rows});

}  // namespace
