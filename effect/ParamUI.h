// Helpers of the parameter UI update.
#pragma once

#include <cstdint>

#include "effect/ParamIndices.h"
#include "sdk/FX_Interface.h"

class HostSuiteHandler;

// Copies the whole definition behind each of the 13 entries of params into
// copies. Cannot fail; returns 0.
FX_Err CopyParamDefs(FX_ParamDef* const params[], FX_ParamDef copies[PARAM_COUNT]);

// Sets or clears one dynamic stream flag on the stream of one parameter,
// without an undo entry. Does nothing when *effect is null.
FX_Err SetParamStreamFlag(HostSuiteHandler& suites, std::int32_t param_index,
                          const HG_EffectRefH* effect, std::int32_t flag, bool set);
