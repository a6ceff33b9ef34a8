// The GPU stage of the render body: loads the graphics processor with
// "GPU Load" rounds of the colour and blur passes on the calling thread's
// own context. Ends normally or by an exception (a host error code, an
// FXGL_Fault, or anything from below); the render body maps it to a code.
#pragma once

#include <cstdint>

#include "sdk/FX_Interface.h"

class HostSuiteHandler;

void RunGpuStage(FX_InData* in_data, FX_OutData* out_data, FX_EffectWorld* input,
                 FX_EffectWorld* output, std::int32_t gpuLoad, HostSuiteHandler& suites);
