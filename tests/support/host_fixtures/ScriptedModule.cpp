/*
 * Holds one process-wide script that a fixed entry point runs; each scripted_module call replaces
 * it, so modules made earlier then run the newest script.
 */
#include "tests/support/host_fixtures/ScriptedModule.h"

namespace {

ModuleScript& current_script() {
  static ModuleScript script;
  return script;
}

FX_Err scripted_entry(FX_Cmd cmd, FX_InData* in_data, FX_OutData* out_data, FX_ParamDef* params[],
                      FX_EffectWorld* output, void* extra) {
  const ModuleScript& script = current_script();
  // An empty script answers every command with FX_Err_NONE.
  return script ? script(cmd, in_data, out_data, params, output, extra) : FX_Err_NONE;
}

}  // namespace

fxhost::Module scripted_module(ModuleScript script, std::string path) {
  current_script() = std::move(script);
  return fxhost::Module::in_process(scripted_entry, std::move(path));
}
