// An entry point living in the test program: each test gives it a script,
// and the host drives it like any module.
#pragma once

#include <functional>
#include <string>

#include "host/Module.h"
#include "sdk/FX_Interface.h"

using ModuleScript =
    std::function<FX_Err(FX_Cmd cmd, FX_InData* in_data, FX_OutData* out_data,
                         FX_ParamDef* params[], FX_EffectWorld* output, void* extra)>;

// A module whose entry point runs the script. The path is what
// get_platform_data reports.
fxhost::Module scripted_module(ModuleScript script,
                               std::string path = "/modules/Scripted Module.fxm");

// Helpers for scripts: acquire a suite through the basic suite.
template <class Suite>
const Suite* acquire(FX_InData* in_data, const char* name, int32_t version) {
  const void* suite = nullptr;
  if (in_data->basic_suiteP->AcquireSuite(name, version, &suite) != FX_Err_NONE) return nullptr;
  return static_cast<const Suite*>(suite);
}
