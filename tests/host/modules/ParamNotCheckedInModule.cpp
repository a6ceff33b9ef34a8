// A module that breaks one rule the host checks: its UI update checks its
// one parameter out and never checks it in.
#include <cstring>

#include "sdk/FX_Interface.h"

namespace {

FX_Err params_setup(FX_InData* in_data, FX_OutData* out_data) {
  FX_ParamDef def;
  std::memset(&def, 0, sizeof def);
  def.param_type = FX_Param_FLOAT_SLIDER;
  std::strcpy(def.name, "Gain");
  def.u.fs_d.valid_max = 1;
  if (FX_Err err = in_data->inter.add_param(in_data->effect_ref, -1, &def)) return err;
  out_data->num_params = 2;
  return FX_Err_NONE;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) FX_Err EntryPointFunc(
    FX_Cmd cmd, FX_InData* in_data, FX_OutData* out_data, FX_ParamDef*[], FX_EffectWorld*, void*) {
  if (cmd == FX_Cmd_PARAMS_SETUP) return params_setup(in_data, out_data);
  if (cmd != FX_Cmd_UPDATE_PARAMS_UI) return FX_Err_NONE;
  static FX_ParamDef kept;
  return in_data->inter.checkout_param(in_data->effect_ref, 1, in_data->current_time,
                                       in_data->time_step, in_data->time_scale, &kept);
}
