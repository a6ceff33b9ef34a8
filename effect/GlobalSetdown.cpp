// Global set-down: destroys every thread's render data and the common data,
// forgets the module's folder and disposes sequence data the host hands in.
#include "effect/EffectLifetime.h"
#include "effect/Handlers.h"
#include "effect/SequenceData.h"
#include "gl/GL_base.h"
#include "gl/GL_context.h"
#include "gl/GL_registry.h"
#include "sdk/HostErrorCode.h"

FX_Err GlobalSetdown(FX_InData* in_data, FX_OutData* out_data, FX_ParamDef**, FX_EffectWorld*) {
  FX_Err err = FX_Err_NONE;
  KeepFirstError(err, [&]() -> FX_Err {
    FXGL::CurrentContextGuard guard;
    // A render data still held by a rendering thread dies there instead.
    FXGL::FXGL_ClearRenderData();
    FXGL::FXGL_CloseContext(FXGL::FXGL_CommonData().get());
    FXGL::FXGL_ExchangeCommonData(nullptr);
    ModuleFolder().clear();
    return DisposeSequenceData(in_data, out_data);
  });
  return err;
}
