#include "effect/EffectLifetime.h"

#include "platform/ProcessStateSlot.h"

namespace {

// The effect's process-wide state.
struct EffectProcessState {
  std::string moduleFolder;
};

// Installed while an EffectLifetime's state exists.
constinit ProcessStateSlot<EffectProcessState> gEffectState;

EffectProcessState& EffectState() { return gEffectState.Get(); }

}  // namespace

EffectLifetime::EffectLifetime() { gEffectState.Make(); }

EffectLifetime::~EffectLifetime() { gEffectState.Destroy(); }

std::string& ModuleFolder() { return EffectState().moduleFolder; }
