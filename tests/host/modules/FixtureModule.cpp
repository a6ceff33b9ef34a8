// A small module for the host's tests: it carries the registration
// resource and answers set-up, parameter set-up and smart render by
// copying its input, or with the fault its "Gain" value picks.
#include <cstring>

#include "sdk/FX_Interface.h"
#include "tests/host/modules/PreRenderWholeInput.h"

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

// "Gain" also picks a fault for the host's command-line tests:
//   2  the output is left as the host handed it (it differs from the input);
//   3  the output is copied and its first row's padding written;
//   4  frame 1 fails with error 4 and a message; the others are copied.
enum class Fault { kNone = 0, kNoCopy = 2, kPadding = 3, kFailFrameOne = 4 };

Fault fault_chosen(FX_InData* in_data) {
  FX_ParamDef gain;
  std::memset(&gain, 0, sizeof gain);
  if (in_data->inter.checkout_param(in_data->effect_ref, 1, in_data->current_time,
                                    in_data->time_step, in_data->time_scale, &gain)) {
    return Fault::kNone;
  }
  const double value = gain.u.fs_d.value;
  in_data->inter.checkin_param(in_data->effect_ref, &gain);
  return static_cast<Fault>(static_cast<int>(value));
}

FX_Err smart_render(FX_InData* in_data, FX_OutData* out_data, FX_SmartRenderExtra* extra) {
  const Fault fault = fault_chosen(in_data);
  const int32_t frame = in_data->time_step != 0 ? in_data->current_time / in_data->time_step : 0;
  if (fault == Fault::kFailFrameOne && frame == 1) {
    in_data->utils->ansi.sprintf(out_data->return_msg, "frame %d refused", frame);
    out_data->out_flags |= FX_OutFlag_DISPLAY_ERROR_MESSAGE;
    return FX_Err_OUT_OF_MEMORY;
  }
  FX_EffectWorld* input = nullptr;
  FX_EffectWorld* output = nullptr;
  if (FX_Err err = extra->cb->checkout_layer_pixels(in_data->effect_ref, 0, &input)) return err;
  if (FX_Err err = extra->cb->checkout_output(in_data->effect_ref, &output)) return err;
  if (input == nullptr || output == nullptr) return FX_Err_BAD_CALLBACK_PARAM;
  if (fault == Fault::kNoCopy) return FX_Err_NONE;
  const FX_Err err = in_data->utils->copy(in_data->effect_ref, input, output, nullptr, nullptr);
  if (fault == Fault::kPadding && output->rowbytes > output->width * 4) {
    static_cast<char*>(output->data)[output->rowbytes - 1] = 0;
  }
  return err;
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
    case FX_Cmd_SMART_PRE_RENDER:
      return PreRenderWholeInput(in_data, static_cast<FX_PreRenderExtra*>(extra));
    case FX_Cmd_SMART_RENDER:
      return smart_render(in_data, out_data, static_cast<FX_SmartRenderExtra*>(extra));
    default:
      return FX_Err_NONE;
  }
}
