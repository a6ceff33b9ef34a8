// The GPU stage with "GPU Load" 0 on frames of an unchanged size: its time
// per frame and its GL calls. The stage is measured as a unit: the effect's
// own handlers and stage, linked in, answer the host's commands from inside
// this program, and the render command runs the stage alone, timed around
// it. Nothing to compare with: the stage should cost next to nothing.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

#include "bench/support/Figures.h"
#include "bench/support/ModuleHost.h"
#include "effect/GpuStage.h"
#include "effect/Handlers.h"
#include "host/WorldOps.h"
#include "sdk/SuiteHandler.h"
#include "tests/support/gl_calls/GlCallCounter.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// Seconds the last stage took; written and read on the calling thread.
double gStageSeconds = 0;

FX_Err RenderStageOnly(FX_InData* in_data, FX_OutData* out_data, FX_SmartRenderExtra* extra) {
  FX_EffectWorld* input = nullptr;
  FX_EffectWorld* output = nullptr;
  FX_Err err = extra->cb->checkout_layer_pixels(in_data->effect_ref, 0, &input);
  if (err == FX_Err_NONE) err = extra->cb->checkout_output(in_data->effect_ref, &output);
  if (err != FX_Err_NONE) return err;
  if (input == nullptr || output == nullptr) return FX_Err_BAD_CALLBACK_PARAM;
  HostSuiteHandler suites(in_data->basic_suiteP);
  const auto start = std::chrono::steady_clock::now();
  RunGpuStage(in_data, out_data, input, output, 0, suites);
  gStageSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return FX_Err_NONE;
}

FX_Err StageEntryPoint(FX_Cmd cmd, FX_InData* in_data, FX_OutData* out_data, FX_ParamDef* params[],
                       FX_EffectWorld* output, void* extra) {
  try {
    switch (cmd) {
      case FX_Cmd_GLOBAL_SETUP:
        return GlobalSetup(in_data, out_data, params, output);
      case FX_Cmd_GLOBAL_SETDOWN:
        return GlobalSetdown(in_data, out_data, params, output);
      case FX_Cmd_SMART_PRE_RENDER:
        return SmartPreRender(in_data, out_data, static_cast<FX_PreRenderExtra*>(extra));
      case FX_Cmd_SMART_RENDER:
        return RenderStageOnly(in_data, out_data, static_cast<FX_SmartRenderExtra*>(extra));
      default:
        return FX_Err_NONE;
    }
  } catch (const FX_Err& err) {
    return err;
  } catch (...) {
    return FX_Err_OUT_OF_MEMORY;
  }
}

void GpuStageLoadZero(benchmark::State& state) {
  fxhost::Host host(fxhost::Module::in_process(StageEntryPoint, bench::ModulePath()));
  if (!host.global_setup().ok()) {
    state.SkipWithError("global set-up failed");
    return;
  }
  const fxhost::World input = fxhost::make_test_pattern(kWidth, kHeight, fxhost::Depth::k8, 4);
  fxhost::World output = input;
  const auto render = [&] {
    const fxhost::FrameResult result = host.render_frame(input, output);
    host.log().clear();
    return result.ok();
  };
  // The thread's first frame opens its context and makes its targets.
  bool ok = render();
  state.counters["first_frame_us"] = gStageSeconds * 1e6;
  {
    const GlCallCounter counter;
    ok = render() && ok;
    state.counters["gl_calls_next_frame"] = static_cast<double>(counter.Total());
  }
  for (auto _ : state) {
    if (!ok || !render()) {
      state.SkipWithError("a frame failed");
      break;
    }
    state.SetIterationTime(gStageSeconds);
  }
  if (const std::string finding = bench::FirstFinding(host); !finding.empty()) {
    state.SkipWithError(finding.c_str());
  }
}

std::vector<bench::Row> Rows(const bench::Results& results) {
  const std::string figure = "GPU stage, \"GPU Load\" 0, frame size unchanged";
  const std::string goal = "report µs; 0 GL calls";
  const bench::Measured* ours = bench::Find(results, "gpu_stage/gpu_load_0");
  if (ours == nullptr || ours->error) return {bench::MissingRow(figure, goal, ours, nullptr)};
  const double calls = ours->Counter("gl_calls_next_frame");
  std::string evidence = bench::FormatCount(calls) + " GL calls a frame";
  if (const bench::Measured* frame = bench::Find(results, "frame/8-bit");
      frame != nullptr && !frame->error) {
    evidence +=
        " (a whole frame through the module: " + bench::FormatCount(frame->Counter("gl_calls")) +
        ")";
  }
  evidence += "; a thread's first frame, which opens its context and builds the programs: " +
              bench::FormatSeconds(ours->Counter("first_frame_us") * 1e-6);
  return {bench::Row{figure, bench::FormatSeconds(ours->seconds), "-", "-", goal,
                     bench::Verdict(calls == 0), evidence}};
}

void RegisterBenchmarks() {
  benchmark::RegisterBenchmark("gpu_stage/gpu_load_0", GpuStageLoadZero)
      ->Unit(benchmark::kMicrosecond)
      ->UseManualTime()
      ->Iterations(2000);
}

// Runs after every other figure. The stage's own copy of the OpenGL layer
// numbers its contexts as the module's copy does, and glbinding, which both
// share, knows contexts by those numbers: once both copies have made
// contexts, a thread that never made one current cannot open its first.
[[maybe_unused]] const bool kRegistered = bench::RegisterFigure({50, 90, RegisterBenchmarks, Rows});

}  // namespace
