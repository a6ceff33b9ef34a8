#include <memory>

#include "effect/Handlers.h"
#include "effect/LoadArithmetic.h"
#include "effect/LoadBlock.h"
#include "effect/ParamIndices.h"
#include "sdk/SuiteHandler.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

FX_Err UserChangedParam(FX_InData* in_data, FX_OutData* out_data, FX_ParamDef* params[],
                        FX_EffectWorld*, const FX_UserChangedParamExtra* extra) {
  // Asks for no suite: made only so that a missing basic suite ends the command with 516.
  const HostSuiteHandler suites(in_data->basic_suiteP);
  const std::int32_t gib = TruncateToInt32(params[PARAM_MEMORY_GB]->u.fs_d.value);
  if (extra->param_index != PARAM_MEMORY_LEAK) {
    return FX_Err_NONE;
  }
  std::unique_ptr<double[]> block;
  const FX_Err err =
      AllocateLoadBlock(BlockElementCount(gib), BlockContent::kIndices, block, in_data, out_data);
  if (err != FX_Err_NONE) {
    return err;
  }
  // The button's whole point: the block stays allocated for the life of the
  // process, one more with every click.
  double* leaked = block.release();
#if defined(__SANITIZE_ADDRESS__)
  if (leaked != nullptr) {
    __lsan_ignore_object(leaked);
  }
#else
  static_cast<void>(leaked);
#endif
  return FX_Err_NONE;
}
