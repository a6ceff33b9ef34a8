// A module that breaks one rule the host checks: its smart render copies
// the input to the output and then writes the last byte of the output's
// first row padding.
#include "sdk/FX_Interface.h"
#include "tests/host/modules/PreRenderWholeInput.h"

namespace {

FX_Err render(FX_InData* in_data, FX_SmartRenderExtra* extra) {
  FX_EffectWorld* input = nullptr;
  FX_EffectWorld* output = nullptr;
  if (FX_Err err = extra->cb->checkout_layer_pixels(in_data->effect_ref, 0, &input)) return err;
  if (FX_Err err = extra->cb->checkout_output(in_data->effect_ref, &output)) return err;
  if (input == nullptr || output == nullptr) return FX_Err_BAD_CALLBACK_PARAM;
  const FX_Err err = in_data->utils->copy(in_data->effect_ref, input, output, nullptr, nullptr);
  if (output->rowbytes > output->width * 4) {
    static_cast<char*>(output->data)[output->rowbytes - 1] ^= 0x5a;
  }
  return err;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) FX_Err EntryPointFunc(
    FX_Cmd cmd, FX_InData* in_data, FX_OutData*, FX_ParamDef*[], FX_EffectWorld*, void* extra) {
  switch (cmd) {
    case FX_Cmd_SMART_PRE_RENDER:
      return PreRenderWholeInput(in_data, static_cast<FX_PreRenderExtra*>(extra));
    case FX_Cmd_SMART_RENDER:
      return render(in_data, static_cast<FX_SmartRenderExtra*>(extra));
    default:
      return FX_Err_NONE;
  }
}
