// A small module for the host's tests: it carries the registration
// resource and answers set-up, parameter set-up and smart render by
// copying its input.
#include <FX_Interface.h>

#include <cstring>

namespace {

FX_Err params_setup(FX_InData* in_data, FX_OutData* out_data) {
  FX_ParamDef def;
  std::memset(&def, 0, sizeof def);
  def.param_type = FX_Param_FLOAT_SLIDER;
  in_data->utils->ansi.strcpy(def.name, "Gain");
  def.u.fs_d.valid_min = -10, def.u.fs_d.valid_max = 10;
  def.u.fs_d.value = 1, def.u.fs_d.dephault = 1;
  if (FX_Err err = in_data->inter.add_param(in_data->effect_ref, -1, &def)) return err;
  out_data->num_params = 2;
  return FX_Err_NONE;
}

FX_Err smart_render(FX_InData* in_data, FX_SmartRenderExtra* extra) {
  FX_EffectWorld* input = nullptr;
  FX_EffectWorld* output = nullptr;
  if (FX_Err err = extra->cb->checkout_layer_pixels(in_data->effect_ref, 0, &input)) return err;
  if (FX_Err err = extra->cb->checkout_output(in_data->effect_ref, &output)) return err;
  if (input == nullptr || output == nullptr) return FX_Err_BAD_CALLBACK_PARAM;
  return in_data->utils->copy(in_data->effect_ref, input, output, nullptr, nullptr);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) FX_Err EntryPointFunc(
    FX_Cmd cmd, FX_InData* in_data, FX_OutData* out_data, FX_ParamDef*[], FX_EffectWorld*,
    void* extra) {
  switch (cmd) {
    case FX_Cmd_GLOBAL_SETUP:
      out_data->my_version = 0x80001;
      out_data->out_flags = 0x6000004;
      out_data->out_flags2 = 0x1400;
      return FX_Err_NONE;
    case FX_Cmd_PARAMS_SETUP:
      return params_setup(in_data, out_data);
    case FX_Cmd_SMART_PRE_RENDER: {
      auto* pre = static_cast<FX_PreRenderExtra*>(extra);
      FX_CheckoutResult result;
      FX_Err err = pre->cb->checkout_layer(in_data->effect_ref, 0, 0, &pre->input->output_request,
                                           in_data->current_time, in_data->time_step,
                                           in_data->time_scale, &result);
      if (err == FX_Err_NONE) {
        pre->output->result_rect = result.result_rect;
        pre->output->max_result_rect = result.max_result_rect;
      }
      return err;
    }
    case FX_Cmd_SMART_RENDER:
      return smart_render(in_data, static_cast<FX_SmartRenderExtra*>(extra));
    default:
      return FX_Err_NONE;
  }
}
