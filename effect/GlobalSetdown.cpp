#include "Handlers.h"

// Nothing to release until the OpenGL layer stands.
FX_Err GlobalSetdown(FX_InData*, FX_OutData*, FX_ParamDef**, FX_EffectWorld*) {
  return FX_Err_NONE;
}
