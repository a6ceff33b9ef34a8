/*
 * Runs ours and baseline in turns within each benchmark iteration, keeping wall-clock and
 * thread-CPU samples for each side. Each iteration's manual time is the pair's sum, and the
 * medians of each side's samples become counters when the loop ends.
 */
#include "bench/support/Paired.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <vector>

namespace bench {

double ThreadCpuSeconds() {
  timespec time{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) * 1e-9;
}

double Median(std::vector<double> values) {
  if (values.empty()) return std::nan("");
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  // For {4, 1, 3, 2}: sorted, middle is 2, so the median is (2 + 3) / 2 = 2.5.
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

namespace {

struct Turns {
  std::vector<double> wall;
  std::vector<double> cpu;

  bool Take(const std::function<bool()>& side) {
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = ThreadCpuSeconds();
    const bool ok = side();
    // Covers the calling thread only, so work that the side hands to other threads is not
    // included.
    cpu.push_back(ThreadCpuSeconds() - cpuStart);
    wall.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    return ok;
  }
};

}  // namespace

void RunPaired(benchmark::State& state, const std::function<bool()>& ours,
               const std::function<bool()>& baseline) {
  Turns oursTurns;
  Turns baselineTurns;
  bool forward = true;
  for (auto _ : state) {
    // && stops at the first failing side. That side's sample is still recorded and counts in the
    // medians, but the loop breaks before setting the iteration's time.
    const bool ok = forward ? oursTurns.Take(ours) && baselineTurns.Take(baseline)
                            : baselineTurns.Take(baseline) && oursTurns.Take(ours);
    // Alternates which side goes first, so neither one always runs right after the other.
    forward = !forward;
    if (!ok) break;
    state.SetIterationTime(oursTurns.wall.back() + baselineTurns.wall.back());
  }
  state.counters["ours_s"] = Median(oursTurns.wall);
  state.counters["baseline_s"] = Median(baselineTurns.wall);
  state.counters["ours_cpu_s"] = Median(oursTurns.cpu);
  state.counters["baseline_cpu_s"] = Median(baselineTurns.cpu);
}

}  // namespace bench
