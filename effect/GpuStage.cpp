#include "GpuStage.h"

// Empty until the OpenGL layer stands.
void RunGpuStage(FX_InData*, FX_OutData*, FX_EffectWorld*, FX_EffectWorld*, std::int32_t,
                 HostSuiteHandler&) {}
