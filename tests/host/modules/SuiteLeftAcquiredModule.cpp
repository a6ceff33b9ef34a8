// A module that breaks one rule the host checks: its About acquires the
// ANSI suite and never releases it.
#include "sdk/FX_Interface.h"

extern "C" __attribute__((visibility("default"))) FX_Err EntryPointFunc(FX_Cmd cmd,
                                                                        FX_InData* in_data,
                                                                        FX_OutData*, FX_ParamDef*[],
                                                                        FX_EffectWorld*, void*) {
  if (cmd != FX_Cmd_ABOUT) return FX_Err_NONE;
  const void* suite = nullptr;
  return in_data->basic_suiteP->AcquireSuite(kFXANSISuite, kFXANSISuiteVersion1, &suite);
}
