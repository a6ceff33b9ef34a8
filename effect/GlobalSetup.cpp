#include "Handlers.h"

// Reports the version and flags only, until the OpenGL layer stands.
FX_Err GlobalSetup(FX_InData*, FX_OutData* out_data, FX_ParamDef**, FX_EffectWorld*) {
  out_data->my_version = 0x80001;
  out_data->out_flags = 0x6000004;
  out_data->out_flags2 = 0x1400;
  return FX_Err_NONE;
}
