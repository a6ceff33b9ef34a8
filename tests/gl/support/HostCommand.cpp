/*
 * Runs a test body inside a scripted module's command through a real fxhost::Host. Run stores the
 * body in a file-level slot, issues the host's about command and then clears the slot. The module
 * calls the body and turns a thrown FX_Err into its return value. Because the slot is shared, only
 * one body can run at a time.
 */
#include "tests/gl/support/HostCommand.h"

#include "tests/support/host_fixtures/ScriptedModule.h"

namespace {

std::function<void(FX_InData*, FX_OutData*)> gBody;

}  // namespace

HostCommand::HostCommand()
    : host_(std::make_unique<fxhost::Host>(
          scripted_module([](FX_Cmd, FX_InData* in_data, FX_OutData* out_data, FX_ParamDef**,
                             FX_EffectWorld*, void*) -> FX_Err {
            // With no body stored, the command succeeds and does nothing.
            if (!gBody) return FX_Err_NONE;
            try {
              gBody(in_data, out_data);
            } catch (FX_Err err) {
              return err;
            }
            return FX_Err_NONE;
          }))) {}

// Clearing the slot makes any later module call a no-op.
HostCommand::~HostCommand() { gBody = nullptr; }

fxhost::CommandResult HostCommand::Run(const std::function<void(FX_InData*, FX_OutData*)>& body) {
  gBody = body;
  fxhost::CommandResult result = host_->about();
  gBody = nullptr;
  return result;
}
