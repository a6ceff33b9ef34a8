/*
 * Updates the parameter UI. It hides the four edge sliders' streams through a host effect
 * reference, clears the disabled flag on every parameter from the enterprise group on, sends those
 * copies to the host, and disposes of the reference. Each step runs only while no error has
 * occurred, and the stream and the reference are disposed of whenever they were obtained.
 */
#include <cstring>

#include "effect/Handlers.h"
#include "effect/ParamUI.h"
#include "sdk/HostErrorCode.h"
#include "sdk/SuiteHandler.h"

namespace {

// The plug-in id passed to the host's reference calls.
constexpr HG_PluginID kPluginId = 0;

constexpr std::int32_t kHiddenParams[] = {PARAM_LEFT, PARAM_TOP, PARAM_RIGHT, PARAM_BOTTOM};
// UI states are sent for these parameters only.
constexpr std::int32_t kFirstUiParam = PARAM_ENTERPRISE_GROUP;

}  // namespace

// params must hold 13 valid pointers; the copies let the UI flags change without touching the
// host's definitions.
FX_Err CopyParamDefs(FX_ParamDef* const params[], FX_ParamDef copies[PARAM_COUNT]) {
  for (std::int32_t i = 0; i < PARAM_COUNT; ++i) {
    std::memcpy(&copies[i], params[i], sizeof(FX_ParamDef));
  }
  return FX_Err_NONE;
}

FX_Err SetParamStreamFlag(HostSuiteHandler& suites, std::int32_t param_index,
                          const HG_EffectRefH* effect, std::int32_t flag, bool set) {
  // Without an effect reference nothing is asked of the host, and the result is 0.
  if (*effect == nullptr) {
    return FX_Err_NONE;
  }
  FX_Err err = FX_Err_NONE;
  HG_StreamRefH stream = nullptr;
  RunWhileNoError(err, [&] {
    return suites.StreamSuite7()->HG_GetNewEffectStreamByIndex(kPluginId, *effect, param_index,
                                                               &stream);
  });
  RunWhileNoError(err, [&] {
    return suites.DynamicStreamSuite2()->HG_SetDynamicStreamFlag(stream, flag, /*undoable=*/0,
                                                                 set ? 1 : 0);
  });
  // Disposed of even when setting the flag failed.
  if (stream != nullptr) {
    KeepFirstError(err, [&] { return suites.StreamSuite7()->HG_DisposeStream(stream); });
  }
  return err;
}

FX_Err UpdateParamsUI(FX_InData* in_data, FX_OutData*, FX_ParamDef* params[], FX_EffectWorld*) {
  HostSuiteHandler suites(in_data->basic_suiteP);
  FX_ParamDef copies[PARAM_COUNT];
  HG_EffectRefH effect = nullptr;

  FX_Err err = CopyParamDefs(params, copies);
  RunWhileNoError(err, [&] {
    // The suite that disposes of the reference is at hand before there is one.
    suites.EffectSuite2();
    return suites.FXInterfaceSuite1()->HG_GetNewEffectForEffect(kPluginId, in_data->effect_ref,
                                                                &effect);
  });
  // Each edge slider is hidden without an undo entry; an earlier failure skips the remaining
  // sliders.
  for (const std::int32_t index : kHiddenParams) {
    RunWhileNoError(err, [&] {
      return SetParamStreamFlag(suites, index, &effect, HG_DynStreamFlag_HIDDEN, true);
    });
  }
  // Indices 2 to 12 only: the input and CPU Load keep their UI flags and are never sent.
  for (std::int32_t i = kFirstUiParam; i < PARAM_COUNT; ++i) {
    copies[i].ui_flags &= ~FX_PUI_DISABLED;
  }
  for (std::int32_t i = kFirstUiParam; i < PARAM_COUNT; ++i) {
    RunWhileNoError(err, [&] {
      return suites.ParamUtilsSuite3()->FX_UpdateParamUI(in_data->effect_ref, i, &copies[i]);
    });
  }
  if (effect != nullptr) {
    KeepFirstError(err, [&] { return suites.EffectSuite2()->HG_DisposeEffect(effect); });
  }
  return err;
}
