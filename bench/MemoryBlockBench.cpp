// The memory block of "Memory Usage (GB)" 1: the render body's block
// (allocated, every element written, freed), beside a fresh allocation of
// the same size written once with memset and freed, in turns on this thread.
// Resident memory shows that the block's pages are really there: while the
// block is held, and at its peak in a frame through the host and the module.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "bench/support/Figures.h"
#include "bench/support/ModuleHost.h"
#include "bench/support/Paired.h"
#include "effect/LoadArithmetic.h"
#include "effect/LoadBlock.h"
#include "host/WorldOps.h"
#include "tests/support/process/ProcessStats.h"

namespace {

constexpr std::int32_t kGiB = 1;

void MemoryBlock(benchmark::State& state) {
  const std::int64_t count = BlockElementCount(kGiB);
  const std::size_t bytes = static_cast<std::size_t>(count) * sizeof(double);
  std::int64_t oursGrowth = 0;
  std::int64_t plainGrowth = 0;
  // Reading the resident size takes microseconds, beside a second or more.
  const auto ours = [&] {
    const std::int64_t before = process_stats::ResidentBytes();
    std::unique_ptr<double[]> block;
    if (AllocateLoadBlock(count, BlockContent::kZeros, block) != FX_Err_NONE) return false;
    oursGrowth = process_stats::ResidentBytes() - before;
    block.reset();
    return true;
  };
  const auto baseline = [&] {
    const std::int64_t before = process_stats::ResidentBytes();
    void* block = std::malloc(bytes);
    if (block == nullptr) return false;
    benchmark::DoNotOptimize(block);
    std::memset(block, 0, bytes);
    benchmark::ClobberMemory();
    plainGrowth = process_stats::ResidentBytes() - before;
    std::free(block);
    return true;
  };
  bench::RunPaired(state, ours, baseline);
  state.counters["resident_growth_MiB"] = static_cast<double>(oursGrowth) / process_stats::kMiB;
  state.counters["plain_resident_growth_MiB"] =
      static_cast<double>(plainGrowth) / process_stats::kMiB;
}

// A small frame through the host and the module with the block: the peak
// resident size shows the block made inside the render.
void MemoryBlockModuleFrame(benchmark::State& state) {
  fxhost::Host& host = bench::SharedHost();
  bench::SetLoads(host, bench::Loads{0, kGiB, 0});
  const fxhost::World input = fxhost::make_test_pattern(64, 36, fxhost::Depth::k8, 4);
  fxhost::World output = input;
  std::int64_t growth = 0;
  bool peakKnown = true;
  for (auto _ : state) {
    state.PauseTiming();
    peakKnown = process_stats::ResetPeakResident() && peakKnown;
    const std::int64_t before = process_stats::ResidentBytes();
    state.ResumeTiming();
    const fxhost::FrameResult result = host.render_frame(input, output);
    state.PauseTiming();
    if (!result.ok()) {
      state.SkipWithError(("render failed: " + result.failed_or_last().return_msg).c_str());
      break;
    }
    growth = process_stats::PeakResidentBytes() - before;
    host.log().clear();
    state.ResumeTiming();
  }
  bench::SetLoads(host, bench::Loads{});
  state.counters["peak_growth_MiB"] =
      peakKnown ? static_cast<double>(growth) / process_stats::kMiB : std::nan("");
}

std::vector<bench::Row> Rows(const bench::Results& results) {
  const std::string figure = "memory block, 1 GiB (processor time)";
  const std::string goal = "≤ 1.1";
  const bench::Measured* measured = bench::Find(results, "memory_block");
  if (measured == nullptr || measured->error) {
    return {bench::MissingRow(figure, goal, measured, measured)};
  }
  const double ours = measured->Counter("ours_cpu_s");
  const double plain = measured->Counter("baseline_cpu_s");
  const double ratio = ours / plain;
  std::string evidence =
      "resident +" + bench::FormatCount(measured->Counter("resident_growth_MiB")) +
      " MiB while held (plain +" +
      bench::FormatCount(measured->Counter("plain_resident_growth_MiB")) + " MiB)";
  if (const bench::Measured* frame = bench::Find(results, "memory_block/module_frame");
      frame != nullptr && !frame->error) {
    evidence += "; a frame through the module: peak +" +
                bench::FormatCount(frame->Counter("peak_growth_MiB")) + " MiB, " +
                bench::FormatSeconds(frame->seconds);
  }
  evidence += "; wall-clock " +
              bench::FormatRatio(measured->Counter("ours_s") / measured->Counter("baseline_s"));
  return {bench::Row{figure, bench::FormatSeconds(ours), bench::FormatSeconds(plain),
                     bench::FormatRatio(ratio), goal, bench::Verdict(ratio <= 1.1), evidence}};
}

void RegisterBenchmarks() {
  // A 1 GiB block takes seconds where every page fault costs microseconds.
  benchmark::RegisterBenchmark("memory_block", MemoryBlock)
      ->Unit(benchmark::kMillisecond)
      ->UseManualTime()
      ->Iterations(3);
  benchmark::RegisterBenchmark("memory_block/module_frame", MemoryBlockModuleFrame)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Iterations(1);
}

[[maybe_unused]] const bool kRegistered = bench::RegisterFigure({30, 30, RegisterBenchmarks, Rows});

}  // namespace
