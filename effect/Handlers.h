// The effect's command handlers, one per host command. Each returns a host
// error code; a host error code thrown inside reaches the entry point.
#pragma once

#include "sdk/FX_Interface.h"

FX_Err About(FX_InData* in_data, FX_OutData* out_data, FX_ParamDef* params[],
             FX_EffectWorld* output);
FX_Err GlobalSetup(FX_InData* in_data, FX_OutData* out_data, FX_ParamDef* params[],
                   FX_EffectWorld* output);
FX_Err GlobalSetdown(FX_InData* in_data, FX_OutData* out_data, FX_ParamDef* params[],
                     FX_EffectWorld* output);
FX_Err ParamsSetup(FX_InData* in_data, FX_OutData* out_data, FX_ParamDef* params[],
                   FX_EffectWorld* output);
FX_Err UserChangedParam(FX_InData* in_data, FX_OutData* out_data, FX_ParamDef* params[],
                        FX_EffectWorld* output, const FX_UserChangedParamExtra* extra);
FX_Err UpdateParamsUI(FX_InData* in_data, FX_OutData* out_data, FX_ParamDef* params[],
                      FX_EffectWorld* output);
FX_Err SmartPreRender(FX_InData* in_data, FX_OutData* out_data, FX_PreRenderExtra* extra);
FX_Err SmartRender(FX_InData* in_data, FX_OutData* out_data, FX_SmartRenderExtra* extra);
