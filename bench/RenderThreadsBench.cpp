// Render threads: frames per second with "CPU Load" 100 through the host
// and the module on 1, 2, 4 and all cores' persistent host threads, beside
// one thread's rate times the thread count. Each benchmark measures both
// rates in turns, so that they see the machine alike. For reference, the
// busy loop's remainder chain written plainly, on one thread and on as many
// threads, shows how far the machine itself scales while the benchmark runs
// (other work on it counts).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <future>
#include <set>
#include <thread>

#include "Figures.h"
#include "LoadArithmetic.h"
#include "ModuleHost.h"
#include "Paired.h"
#include "ProcessStats.h"
#include "WorldOps.h"

namespace {

constexpr std::int32_t kCpuLoad = 100;

std::vector<int> ThreadCounts() {
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  std::set<int> counts;
  for (const int count : {1, 2, 4, cores}) counts.insert(std::min(count, cores));
  return {counts.begin(), counts.end()};
}

double SecondsOf(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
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
  // One frame on each of the first `count` host threads, all at once.
  const auto renderOn = [&](int count) {
    std::vector<std::future<void>> done;
    for (int t = 0; t < count; ++t) {
      done.push_back(host.thread(t).post([&, t, number = frame + t] {
        if (!host.render_frame(input, outputs[static_cast<std::size_t>(t)], number).ok()) {
          ok = false;
        }
      }));
    }
    for (auto& f : done) f.get();
    frame += count;
    host.log().clear();
  };
  // Each thread's first frame opens its context.
  renderOn(threads);

  std::vector<double> one;
  std::vector<double> many;
  std::vector<double> plainOne;
  std::vector<double> plainMany;
  double cpu = 0;
  bool forward = true;
  for (auto _ : state) {
    const auto manyFrames = [&] {
      const double cpuStart = process_stats::ProcessCpuSeconds();
      many.push_back(SecondsOf([&] { renderOn(threads); }));
      cpu += process_stats::ProcessCpuSeconds() - cpuStart;
    };
    const auto oneFrame = [&] { one.push_back(SecondsOf([&] { renderOn(1); })); };
    const auto plain = [&] {
      plainOne.push_back(SecondsOf([] { PlainThreads(1); }));
      plainMany.push_back(SecondsOf([threads] { PlainThreads(threads); }));
    };
    if (forward) {
      oneFrame();
      manyFrames();
      plain();
    } else {
      plain();
      manyFrames();
      oneFrame();
    }
    forward = !forward;
    state.SetIterationTime(one.back() + many.back() + plainOne.back() + plainMany.back());
    if (!ok) {
      state.SkipWithError("a frame failed");
      break;
    }
  }
  state.counters["one_thread_s"] = bench::Median(one);
  state.counters["threads_s"] = bench::Median(many);
  state.counters["plain_one_thread_s"] = bench::Median(plainOne);
  state.counters["plain_threads_s"] = bench::Median(plainMany);
  state.counters["cpu_seconds_per_frame"] =
      cpu / static_cast<double>(std::max<std::size_t>(many.size(), 1) * threads);
  bench::SetLoads(host, bench::Loads{});
  if (const std::string finding = bench::FirstFinding(host); !finding.empty()) {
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
    const double fps = threads / measured->Counter("threads_s");
    const double linear = threads / measured->Counter("one_thread_s");
    const double ratio = fps / linear;
    const double plainRatio =
        measured->Counter("plain_one_thread_s") / measured->Counter("plain_threads_s");
    rows.push_back(bench::Row{
        figure, Rate(fps), Rate(linear), bench::FormatRatio(ratio), goal,
        bench::Verdict(ratio >= 0.9),
        bench::FormatSeconds(measured->Counter("cpu_seconds_per_frame")) + " CPU a frame for " +
            bench::FormatCount(static_cast<double>(BusyLoopSteps(kCpuLoad))) +
            " steps; plain loop on as many threads: " + bench::FormatRatio(plainRatio) +
            " of linear"});
  }
  return rows;
}

void RegisterBenchmarks() {
  for (const int threads : ThreadCounts()) {
    benchmark::RegisterBenchmark(Name(threads).c_str(), RenderThreads, threads)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(4);
  }
}

[[maybe_unused]] const bool kRegistered = bench::RegisterFigure({60, 60, RegisterBenchmarks, Rows});

}  // namespace
