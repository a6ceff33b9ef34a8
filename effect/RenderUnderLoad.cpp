#include "effect/RenderUnderLoad.h"

#include <memory>

#include "effect/BusyLoop.h"
#include "effect/GpuStage.h"
#include "effect/LoadArithmetic.h"
#include "effect/LoadBlock.h"
#include "effect/ParamIndices.h"
#include "sdk/HostErrorCode.h"
#include "sdk/SuiteHandler.h"

RenderLoadInfo ReadRenderLoadInfo(FX_ParamDef* const params[]) {
  return RenderLoadInfo{
      TruncateToInt32(params[PARAM_CPU_LOAD]->u.fs_d.value),
      TruncateToInt32(params[PARAM_MEMORY_GB]->u.fs_d.value),
      TruncateToInt32(params[PARAM_GPU_LOAD]->u.fs_d.value),
  };
}

FX_Err RenderUnderLoad(FX_InData* in_data, FX_EffectWorld* input, FX_ParamDef* params[],
                       FX_OutData* out_data, FX_EffectWorld* output) {
  FX_Err err = FX_Err_NONE;
  // Asks for no suite: made only so that a missing basic suite ends the frame with 516.
  HostSuiteHandler suites(in_data->basic_suiteP);

  in_data->utils->fill(in_data->effect_ref, nullptr, nullptr, output);

  const RenderLoadInfo load = ReadRenderLoadInfo(params);

  RunBusyLoop(load.cpuLoad);

  // Held while the host copies the frame and the GPU stage runs; freed on
  // every path when this function returns.
  std::unique_ptr<double[]> block;
  err = AllocateLoadBlock(BlockElementCount(load.memoryGB), BlockContent::kZeros, block, in_data,
                          out_data);

  in_data->utils->copy(in_data->effect_ref, input, output, nullptr, nullptr);

  if (err == FX_Err_NONE) {
    // A frame without pixels has nothing to upload or draw: the stage makes
    // only its preparation for it.
    const bool hasPixels = input->width > 0 && input->height > 0;
    KeepFirstError(err, [&] {
      RunGpuStage(in_data, out_data, input, output, hasPixels ? load.gpuLoad : 0, suites);
    });
  }

  if (err == FX_Err_NONE) {
    err = in_data->inter.abort(in_data->effect_ref);
  }
  return err;
}
