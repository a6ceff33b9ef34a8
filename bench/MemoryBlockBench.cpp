// The memory block of "Memory Usage (GB)" 1: the render body's block
// (allocated, every element written, freed), beside a fresh allocation of
// the same size written once with memset and freed. Resident memory shows
// that the block's pages are really there.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "Figures.h"
#include "LoadArithmetic.h"
#include "LoadBlock.h"
#include "ModuleHost.h"
#include "ProcessMemory.h"
#include "WorldOps.h"

namespace {

constexpr std::int32_t kGiB = 1;
constexpr int kIterations = 3;

void MemoryBlockOurs(benchmark::State& state) {
  const std::int64_t count = BlockElementCount(kGiB);
  std::int64_t growth = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::int64_t before = bench::ResidentBytes();
    state.ResumeTiming();
    std::unique_ptr<double[]> block;
    if (AllocateLoadBlock(count, BlockContent::kZeros, block) != FX_Err_NONE) {
      state.SkipWithError("the block was refused");
      break;
    }
    state.PauseTiming();
    growth = bench::ResidentBytes() - before;
    state.ResumeTiming();
    block.reset();
  }
  state.counters["resident_growth_MiB"] = static_cast<double>(growth) / bench::kMiB;
}

void MemoryBlockBaseline(benchmark::State& state) {
  const std::size_t bytes = static_cast<std::size_t>(BlockElementCount(kGiB)) * sizeof(double);
  std::int64_t growth = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::int64_t before = bench::ResidentBytes();
    state.ResumeTiming();
    void* block = std::malloc(bytes);
    if (block == nullptr) {
      state.SkipWithError("malloc failed");
      break;
    }
    benchmark::DoNotOptimize(block);
    std::memset(block, 0, bytes);
    benchmark::ClobberMemory();
    state.PauseTiming();
    growth = bench::ResidentBytes() - before;
    state.ResumeTiming();
    std::free(block);
  }
  state.counters["resident_growth_MiB"] = static_cast<double>(growth) / bench::kMiB;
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
    peakKnown = bench::ResetPeakResident() && peakKnown;
    const std::int64_t before = bench::ResidentBytes();
    state.ResumeTiming();
    const fxhost::FrameResult result = host.render_frame(input, output);
    state.PauseTiming();
    if (!result.ok()) {
      state.SkipWithError(("render failed: " + result.failed_or_last().return_msg).c_str());
      break;
    }
    growth = bench::PeakResidentBytes() - before;
    host.log().clear();
    state.ResumeTiming();
  }
  bench::SetLoads(host, bench::Loads{});
  state.counters["peak_growth_MiB"] =
      peakKnown ? static_cast<double>(growth) / bench::kMiB : std::nan("");
}

std::vector<bench::Row> Rows(const bench::Results& results) {
  const std::string figure = "memory block, 1 GiB (CPU time)";
  const std::string goal = "≤ 1.1";
  const bench::Measured* ours = bench::Find(results, "memory_block/ours");
  const bench::Measured* base = bench::Find(results, "memory_block/baseline");
  if (ours == nullptr || base == nullptr || ours->error || base->error) {
    return {bench::MissingRow(figure, goal, ours, base)};
  }
  const double ratio = ours->cpuSeconds / base->cpuSeconds;
  std::string evidence = "resident +" + bench::FormatCount(ours->Counter("resident_growth_MiB")) +
                         " MiB while held (plain +" +
                         bench::FormatCount(base->Counter("resident_growth_MiB")) + " MiB)";
  if (const bench::Measured* frame = bench::Find(results, "memory_block/module_frame");
      frame != nullptr && !frame->error) {
    evidence += "; a frame through the module: peak +" +
                bench::FormatCount(frame->Counter("peak_growth_MiB")) + " MiB, " +
                bench::FormatSeconds(frame->seconds);
  }
  return {bench::Row{figure, bench::FormatSeconds(ours->cpuSeconds),
                     bench::FormatSeconds(base->cpuSeconds), bench::FormatRatio(ratio), goal,
                     bench::Verdict(ratio <= 1.1), evidence}};
}

[[maybe_unused]] const bool kRegistered = [] {
  benchmark::RegisterBenchmark("memory_block/ours", MemoryBlockOurs)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Iterations(kIterations);
  benchmark::RegisterBenchmark("memory_block/baseline", MemoryBlockBaseline)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Iterations(kIterations);
  benchmark::RegisterBenchmark("memory_block/module_frame", MemoryBlockModuleFrame)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Iterations(2);
  return bench::RegisterFigure(30, Rows);
}();

}  // namespace
