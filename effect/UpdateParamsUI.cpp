#include <cstring>

#include "Handlers.h"
#include "ParamUI.h"
#include "SuiteHandler.h"

namespace {

// The plug-in id passed to the host's reference calls.
constexpr HG_PluginID kPluginId = 0;

constexpr std::int32_t kHiddenParams[] = {PARAM_LEFT, PARAM_TOP, PARAM_RIGHT, PARAM_BOTTOM};
// UI states are sent for these parameters only.
constexpr std::int32_t kFirstUiParam = PARAM_ENTERPRISE_GROUP;

// Runs one step while err is still 0. A suite refused inside the step (a
// thrown host code) becomes err, so the clean-up after it still runs.
template <typename Step>
void RunStep(FX_Err& err, Step&& step) {
  if (err != FX_Err_NONE) {
    return;
  }
  try {
    err = step();
  } catch (const FX_Err& thrown) {
    err = thrown;
  }
}

// Runs a clean-up call whatever err is; its code counts only while err is 0.
template <typename Cleanup>
void RunCleanup(FX_Err& err, Cleanup&& cleanup) {
  FX_Err code = FX_Err_NONE;
  try {
    code = cleanup();
  } catch (const FX_Err& thrown) {
    code = thrown;
  }
  if (err == FX_Err_NONE) {
    err = code;
  }
}

}  // namespace

FX_Err CopyParamDefs(FX_ParamDef* const params[], FX_ParamDef copies[PARAM_COUNT]) {
  for (std::int32_t i = 0; i < PARAM_COUNT; ++i) {
    std::memcpy(&copies[i], params[i], sizeof(FX_ParamDef));
  }
  return FX_Err_NONE;
}

FX_Err SetParamStreamFlag(HostSuiteHandler& suites, std::int32_t param_index,
                          const HG_EffectRefH* effect, std::int32_t flag, bool set) {
  if (*effect == nullptr) {
    return FX_Err_NONE;
  }
  FX_Err err = FX_Err_NONE;
  HG_StreamRefH stream = nullptr;
  RunStep(err, [&] {
    return suites.StreamSuite7()->HG_GetNewEffectStreamByIndex(kPluginId, *effect, param_index,
                                                               &stream);
  });
  RunStep(err, [&] {
    return suites.DynamicStreamSuite2()->HG_SetDynamicStreamFlag(stream, flag, /*undoable=*/0,
                                                                 set ? 1 : 0);
  });
  if (stream != nullptr) {
    RunCleanup(err, [&] { return suites.StreamSuite7()->HG_DisposeStream(stream); });
  }
  return err;
}

FX_Err UpdateParamsUI(FX_InData* in_data, FX_OutData*, FX_ParamDef* params[], FX_EffectWorld*) {
  HostSuiteHandler suites(in_data->basic_suiteP);
  FX_ParamDef copies[PARAM_COUNT];
  HG_EffectRefH effect = nullptr;

  FX_Err err = CopyParamDefs(params, copies);
  RunStep(err, [&] {
    // The suite that disposes of the reference is at hand before there is one.
    suites.EffectSuite2();
    return suites.FXInterfaceSuite1()->HG_GetNewEffectForEffect(kPluginId, in_data->effect_ref,
                                                                &effect);
  });
  for (const std::int32_t index : kHiddenParams) {
    RunStep(err, [&] {
      return SetParamStreamFlag(suites, index, &effect, HG_DynStreamFlag_HIDDEN, true);
    });
  }
  for (std::int32_t i = kFirstUiParam; i < PARAM_COUNT; ++i) {
    copies[i].ui_flags &= ~FX_PUI_DISABLED;
  }
  for (std::int32_t i = kFirstUiParam; i < PARAM_COUNT; ++i) {
    RunStep(err, [&] {
      return suites.ParamUtilsSuite3()->FX_UpdateParamUI(in_data->effect_ref, i, &copies[i]);
    });
  }
  if (effect != nullptr) {
    RunCleanup(err, [&] { return suites.EffectSuite2()->HG_DisposeEffect(effect); });
  }
  return err;
}
