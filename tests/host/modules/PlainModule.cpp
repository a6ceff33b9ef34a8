// A shared object with an entry point but no resource section.
#include "sdk/FX_Interface.h"

extern "C" __attribute__((visibility("default"))) FX_Err EntryPointFunc(FX_Cmd, FX_InData*,
                                                                        FX_OutData*, FX_ParamDef*[],
                                                                        FX_EffectWorld*, void*) {
  return FX_Err_NONE;
}
