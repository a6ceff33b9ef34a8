// Global set-down: destroys every thread's render data and the common data,
// forgets the module's folder and disposes sequence data the host hands in.
#include <mutex>

#include "GL_base.h"
#include "Handlers.h"
#include "ModuleFolder.h"

FX_Err GlobalSetdown(FX_InData* in_data, FX_OutData* out_data, FX_ParamDef**, FX_EffectWorld*) {
  if (in_data == nullptr || out_data == nullptr) {
    return FX_Err_BAD_CALLBACK_PARAM;
  }
  FX_Err err = FX_Err_NONE;
  try {
    FXGL::CurrentContextGuard guard;
    {
      // A render data still held by a rendering thread dies there instead.
      std::lock_guard<std::recursive_mutex> lock(FXGL::gRenderDataMutex);
      FXGL::gRenderDataMap.clear();
    }
    FXGL::FXGL_CloseContext(FXGL::FXGL_CommonData().get());
    FXGL::FXGL_ExchangeCommonData(nullptr);
    FXGL::FXGL_ReleasePendingWindows();
    gModuleFolder.clear();
    if (in_data->sequence_data != nullptr && in_data->utils != nullptr &&
        in_data->utils->host_dispose_handle != nullptr) {
      in_data->utils->host_dispose_handle(in_data->sequence_data);
      out_data->sequence_data = nullptr;
    }
  } catch (const FX_Err& thrown) {
    err = thrown;
  } catch (...) {
    err = FX_Err_OUT_OF_MEMORY;
  }
  return err;
}
