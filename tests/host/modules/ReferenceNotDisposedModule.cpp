// A module that breaks one rule the host checks: its UI update asks for a
// new effect reference and never disposes it (the suite it came through is
// released).
#include "sdk/FX_Interface.h"

extern "C" __attribute__((visibility("default"))) FX_Err EntryPointFunc(FX_Cmd cmd,
                                                                        FX_InData* in_data,
                                                                        FX_OutData*, FX_ParamDef*[],
                                                                        FX_EffectWorld*, void*) {
  if (cmd != FX_Cmd_UPDATE_PARAMS_UI) return FX_Err_NONE;
  const void* suite = nullptr;
  if (FX_Err err = in_data->basic_suiteP->AcquireSuite(kHGFXInterfaceSuite,
                                                       kHGFXInterfaceSuiteVersion1, &suite)) {
    return err;
  }
  HG_EffectRefH effect = nullptr;
  const FX_Err err = static_cast<const HG_FXInterfaceSuite1*>(suite)->HG_GetNewEffectForEffect(
      0, in_data->effect_ref, &effect);
  in_data->basic_suiteP->ReleaseSuite(kHGFXInterfaceSuite, kHGFXInterfaceSuiteVersion1);
  return err;
}
