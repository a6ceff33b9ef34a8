// The render body: copies the input to the output while loading the
// processor, the memory and the graphics processor.
#pragma once

#include <cstdint>

#include "sdk/FX_Interface.h"

// The three loads, each a slider value truncated toward zero.
struct RenderLoadInfo {
  std::int32_t cpuLoad;
  std::int32_t memoryGB;
  std::int32_t gpuLoad;
};

RenderLoadInfo ReadRenderLoadInfo(FX_ParamDef* const params[]);

// Called by SmartRender with both worlds present and its 13 parameter copies.
FX_Err RenderUnderLoad(FX_InData* in_data, FX_EffectWorld* input, FX_ParamDef* params[],
                       FX_OutData* out_data, FX_EffectWorld* output);
