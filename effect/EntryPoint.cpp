// The module's only export: hands each host command to its handler and
// makes sure no exception ever reaches the host.
#include "effect/Handlers.h"
#include "sdk/FX_Interface.h"
#include "sdk/HostErrorCode.h"

namespace {

// A handled command needs the records it reads: the in-data and the
// out-data, and the parameter array, extra record or callbacks it uses;
// without them it cannot run at all. Global set-down releases what the
// module holds whatever is missing and skips only what needs the missing
// record; About from the editor host reads nothing but the in-data's
// application identifier. Both check the rest themselves.
bool HasWhatTheCommandReads(FX_Cmd cmd, const FX_InData* in_data, const FX_OutData* out_data,
                            FX_ParamDef* const params[], const void* extra) {
  if (cmd == FX_Cmd_GLOBAL_SETDOWN) {
    return true;
  }
  if (in_data == nullptr) {
    return false;
  }
  if (cmd == FX_Cmd_ABOUT) {
    return true;
  }
  if (out_data == nullptr) {
    return false;
  }
  switch (cmd) {
    case FX_Cmd_PARAMS_SETUP:
      return in_data->utils != nullptr;
    case FX_Cmd_USER_CHANGED_PARAM:
      return params != nullptr && extra != nullptr;
    case FX_Cmd_UPDATE_PARAMS_UI:
      return params != nullptr;
    case FX_Cmd_SMART_PRE_RENDER: {
      const auto* pre = static_cast<const FX_PreRenderExtra*>(extra);
      return pre != nullptr && pre->input != nullptr && pre->output != nullptr &&
             pre->cb != nullptr;
    }
    case FX_Cmd_SMART_RENDER: {
      const auto* render = static_cast<const FX_SmartRenderExtra*>(extra);
      return in_data->utils != nullptr && render != nullptr && render->cb != nullptr;
    }
    default:
      return true;
  }
}

using Handler = FX_Err (*)(FX_InData*, FX_OutData*, FX_ParamDef*[], FX_EffectWorld*, void*);

// The handler of each command the module handles, null for any other: the
// module answers those with no error.
Handler HandlerOf(FX_Cmd cmd) {
  switch (cmd) {
    case FX_Cmd_ABOUT:
      return [](FX_InData* in_data, FX_OutData* out_data, FX_ParamDef* params[],
                FX_EffectWorld* output, void*) { return About(in_data, out_data, params, output); };
    case FX_Cmd_GLOBAL_SETUP:
      return [](FX_InData* in_data, FX_OutData* out_data, FX_ParamDef* params[],
                FX_EffectWorld* output,
                void*) { return GlobalSetup(in_data, out_data, params, output); };
    case FX_Cmd_GLOBAL_SETDOWN:
      return [](FX_InData* in_data, FX_OutData* out_data, FX_ParamDef* params[],
                FX_EffectWorld* output,
                void*) { return GlobalSetdown(in_data, out_data, params, output); };
    case FX_Cmd_PARAMS_SETUP:
      return [](FX_InData* in_data, FX_OutData* out_data, FX_ParamDef* params[],
                FX_EffectWorld* output,
                void*) { return ParamsSetup(in_data, out_data, params, output); };
    case FX_Cmd_USER_CHANGED_PARAM:
      return [](FX_InData* in_data, FX_OutData* out_data, FX_ParamDef* params[],
                FX_EffectWorld* output, void* extra) {
        return UserChangedParam(in_data, out_data, params, output,
                                static_cast<const FX_UserChangedParamExtra*>(extra));
      };
    case FX_Cmd_UPDATE_PARAMS_UI:
      return [](FX_InData* in_data, FX_OutData* out_data, FX_ParamDef* params[],
                FX_EffectWorld* output,
                void*) { return UpdateParamsUI(in_data, out_data, params, output); };
    case FX_Cmd_SMART_PRE_RENDER:
      return [](FX_InData* in_data, FX_OutData* out_data, FX_ParamDef*[], FX_EffectWorld*,
                void* extra) {
        return SmartPreRender(in_data, out_data, static_cast<FX_PreRenderExtra*>(extra));
      };
    case FX_Cmd_SMART_RENDER:
      return [](FX_InData* in_data, FX_OutData* out_data, FX_ParamDef*[], FX_EffectWorld*,
                void* extra) {
        return SmartRender(in_data, out_data, static_cast<FX_SmartRenderExtra*>(extra));
      };
    default:
      return nullptr;
  }
}

FX_Err Dispatch(FX_Cmd cmd, FX_InData* in_data, FX_OutData* out_data, FX_ParamDef* params[],
                FX_EffectWorld* output, void* extra) {
  const Handler handler = HandlerOf(cmd);
  if (handler == nullptr) {
    return FX_Err_NONE;
  }
  if (!HasWhatTheCommandReads(cmd, in_data, out_data, params, extra)) {
    return FX_Err_BAD_CALLBACK_PARAM;
  }
  return handler(in_data, out_data, params, output, extra);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) FX_Err EntryPointFunc(
    FX_Cmd cmd, FX_InData* in_data, FX_OutData* out_data, FX_ParamDef* params[],
    FX_EffectWorld* output, void* extra) {
  // Handlers map their own failures; this is the last guard before the
  // host, whose interface carries only the returned code.
  FX_Err result = FX_Err_NONE;
  KeepFirstError(
      result, [&]() -> FX_Err { return Dispatch(cmd, in_data, out_data, params, output, extra); });
  return result;
}
