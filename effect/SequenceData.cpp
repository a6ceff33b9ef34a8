#include "effect/SequenceData.h"

FX_Err DisposeSequenceData(const FX_InData* in_data, FX_OutData* out_data) {
  if (in_data == nullptr || out_data == nullptr) {
    return FX_Err_BAD_CALLBACK_PARAM;
  }
  if (in_data->sequence_data == nullptr) {
    return FX_Err_NONE;
  }
  if (in_data->utils == nullptr || in_data->utils->host_dispose_handle == nullptr) {
    return FX_Err_BAD_CALLBACK_PARAM;
  }
  // The host's result is not ours to report: the handle is gone either way.
  in_data->utils->host_dispose_handle(in_data->sequence_data);
  out_data->sequence_data = nullptr;
  return FX_Err_NONE;
}
