// The smart pre-render of the small test modules: checks out the whole
// input at the asked time and gives its rectangles as the output's.
#pragma once

#include "sdk/FX_Interface.h"

inline FX_Err PreRenderWholeInput(FX_InData* in_data, FX_PreRenderExtra* pre) {
  FX_CheckoutResult result;
  const FX_Err err = pre->cb->checkout_layer(in_data->effect_ref, 0, 0, &pre->input->output_request,
                                             in_data->current_time, in_data->time_step,
                                             in_data->time_scale, &result);
  if (err == FX_Err_NONE) {
    pre->output->result_rect = result.result_rect;
    pre->output->max_result_rect = result.max_result_rect;
  }
  return err;
}
