// Ours and its baseline measured in turns within one benchmark, so that a
// change in the machine's speed while it runs (other work on it, a shared
// host) falls on both sides alike. Each side's figure is the median of its
// turns.
#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

namespace bench {

// Calls ours and baseline once each per iteration, the order swapped every
// other iteration; sets the iteration's manual time to the pair's time and,
// at the end, the counters "ours_s", "baseline_s" (median wall-clock
// seconds) and "ours_cpu_s", "baseline_cpu_s" (median processor seconds of
// the calling thread). A side that returns false ends the run.
void RunPaired(benchmark::State& state, const std::function<bool()>& ours,
               const std::function<bool()>& baseline);

// Processor time of the calling thread so far, in seconds.
double ThreadCpuSeconds();

// The median; NaN for none.
double Median(std::vector<double> values);

}  // namespace bench
