/*
 * Handles the two smart-render commands. Pre-render checks out the input layer under a fixed id
 * and widens the output rectangles by the input's. Render checks out the parameters, the input
 * pixels under that id and the output, then runs the render body and checks every parameter back
 * in.
 */
#include <cstring>

#include "effect/Handlers.h"
#include "effect/ParamIndices.h"
#include "effect/RenderUnderLoad.h"
#include "sdk/HostErrorCode.h"
#include "sdk/RectUtils.h"
#include "sdk/SuiteHandler.h"

namespace {

// Pre-render and render meet through this checkout id only.
constexpr std::int32_t kInputCheckoutId = 0;

}  // namespace

FX_Err SmartPreRender(FX_InData* in_data, FX_OutData*, FX_PreRenderExtra* extra) {
  // A local copy, so the host is handed this copy rather than the request it supplied.
  FX_RenderRequest request = extra->input->output_request;
  FX_CheckoutResult result{};
  const FX_Err err = extra->cb->checkout_layer(in_data->effect_ref, PARAM_INPUT, kInputCheckoutId,
                                               &request, in_data->current_time, in_data->time_step,
                                               in_data->time_scale, &result);
  if (err == FX_Err_NONE) {
    UnionRectInto(result.result_rect, extra->output->result_rect);
    UnionRectInto(result.max_result_rect, extra->output->max_result_rect);
  }
  return err;
}

FX_Err SmartRender(FX_InData* in_data, FX_OutData* out_data, FX_SmartRenderExtra* extra) {
  FX_Err err = FX_Err_NONE;
  FX_EffectWorld* input = nullptr;
  FX_EffectWorld* output = nullptr;
  // Asks for no suite: made only so that a missing basic suite ends the command with 516.
  HostSuiteHandler suites(in_data->basic_suiteP);

  FX_ParamDef copies[PARAM_COUNT];
  FX_ParamDef* params[PARAM_COUNT];
  // Zeroed so that any parameter left unchecked-out after a failure is still a defined block when
  // all 13 are checked in below.
  std::memset(copies, 0, sizeof(copies));
  for (std::int32_t i = 0; i < PARAM_COUNT; ++i) {
    params[i] = &copies[i];
  }

  for (std::int32_t i = 0; i < PARAM_COUNT && err == FX_Err_NONE; ++i) {
    err = in_data->inter.checkout_param(in_data->effect_ref, i, in_data->current_time,
                                        in_data->time_step, in_data->time_scale, params[i]);
  }
  if (err == FX_Err_NONE) {
    err = extra->cb->checkout_layer_pixels(in_data->effect_ref, kInputCheckoutId, &input);
  }
  if (err == FX_Err_NONE) {
    err = extra->cb->checkout_output(in_data->effect_ref, &output);
  }

  // The render body runs only with both worlds present and no error; an output alone is filled
  // instead.
  if (input != nullptr && output != nullptr) {
    if (err == FX_Err_NONE) {
      err = RenderUnderLoad(in_data, input, params, out_data, output);
    }
  } else if (output != nullptr) {
    in_data->utils->fill(in_data->effect_ref, nullptr, nullptr, output);
  }

  for (std::int32_t i = 0; i < PARAM_COUNT; ++i) {
    // Each parameter is checked in regardless of what failed before, and its result is folded into
    // err through KeepFirstError.
    KeepFirstError(err, [&]() -> FX_Err {
      return in_data->inter.checkin_param(in_data->effect_ref, params[i]);
    });
  }
  return err;
}
