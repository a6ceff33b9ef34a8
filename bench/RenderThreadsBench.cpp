// Render threads: frames per second with "CPU Load" 100 through the host
// and the module on 1, 2, 4 and all cores' persistent host threads, beside
// one thread's rate times the thread count. For reference, the same
// remainder chain written plainly on as many threads shows how far the
// machine itself scales while the benchmark runs (other work on it counts).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <set>
#include <thread>

#include "Figures.h"
#include "LoadArithmetic.h"
#include "ModuleHost.h"
#include "WorldOps.h"

namespace {

constexpr double kCpuLoad = 100;
constexpr int kIterations = 4;

std::vector<int> ThreadCounts() {
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  std::set<int> counts;
  for (const int count : {1, 2, 4, cores}) counts.insert(std::min(count, cores));
  return {counts.begin(), counts.end()};
}

double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) * 1e-6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void RenderThreads(benchmark::State& state, int threads) {
  fxhost::Host& host = bench::SharedHost();
  bench::SetLoads(host, bench::Loads{kCpuLoad, 0, 0});
  const fxhost::World input = fxhost::make_test_pattern(64, 36, fxhost::Depth::k8, 4);
  std::vector<fxhost::World> outputs(static_cast<std::size_t>(threads), input);
  int frame = 0;
  // One frame on each thread at once, each on its own host thread.
  const auto renderOnAll = [&] {
    std::atomic<bool> ok{true};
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
  bool ok = renderOnAll();
  const double cpuBefore = ProcessCpuSeconds();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    ok = ok && renderOnAll();
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (!ok) {
      state.SkipWithError("a frame failed");
      break;
    }
  }
  state.counters["threads"] = threads;
  state.counters["cpu_seconds_per_frame"] =
      (ProcessCpuSeconds() - cpuBefore) / static_cast<double>(state.iterations() * threads);
  bench::SetLoads(host, bench::Loads{});
  if (const std::string finding = bench::FirstFinding(host); !finding.empty()) {
    state.SkipWithError(finding.c_str());
  }
}

// The busy loop's remainder chain on `threads` plain threads at once.
void PlainThreads(benchmark::State& state, int threads) {
  const std::int32_t bound =
      static_cast<std::int32_t>(BusyLoopBound(static_cast<std::int32_t>(kCpuLoad)));
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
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
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}

std::string Name(int threads) { return "render_threads/" + std::to_string(threads); }
std::string PlainName(int threads) { return "render_threads/plain/" + std::to_string(threads); }

std::vector<bench::Row> Rows(const bench::Results& results) {
  std::vector<bench::Row> rows;
  const bench::Measured* one = bench::Find(results, Name(1));
  const bench::Measured* plainOne = bench::Find(results, PlainName(1));
  for (const int threads : ThreadCounts()) {
    const std::string figure =
        "render threads, \"CPU Load\" 100, " + std::to_string(threads) + " thread(s)";
    const std::string goal = "≥ 0.9";
    const bench::Measured* ours = bench::Find(results, Name(threads));
    if (ours == nullptr || ours->error || one == nullptr || one->error) {
      rows.push_back(bench::MissingRow(figure, goal, ours, one));
      continue;
    }
    const double fps = threads / ours->seconds;
    const double linear = threads / one->seconds;
    const double ratio = fps / linear;
    char rate[64];
    std::snprintf(rate, sizeof rate, "%.2f fps", fps);
    char linearRate[64];
    std::snprintf(linearRate, sizeof linearRate, "%.2f fps", linear);
    std::string evidence = bench::FormatSeconds(ours->Counter("cpu_seconds_per_frame")) +
                           " CPU a frame for " +
                           bench::FormatCount(static_cast<double>(BusyLoopSteps(100))) + " steps";
    const bench::Measured* plain = bench::Find(results, PlainName(threads));
    if (plain != nullptr && !plain->error && plainOne != nullptr && !plainOne->error) {
      evidence += "; plain loop on as many threads: " +
                  bench::FormatRatio(plainOne->seconds / plain->seconds) + " of linear";
    }
    rows.push_back(bench::Row{figure, rate, linearRate, bench::FormatRatio(ratio), goal,
                              bench::Verdict(ratio >= 0.9), evidence});
  }
  return rows;
}

[[maybe_unused]] const bool kRegistered = [] {
  for (const int threads : ThreadCounts()) {
    benchmark::RegisterBenchmark(Name(threads).c_str(), RenderThreads, threads)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(kIterations);
    benchmark::RegisterBenchmark(PlainName(threads).c_str(), PlainThreads, threads)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(kIterations);
  }
  return bench::RegisterFigure(60, Rows);
}();

}  // namespace
