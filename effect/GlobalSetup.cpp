// Global set-up: reports the version and flags, opens the common OpenGL
// context every rendering thread's context shares with, and records the
// module's folder.
#include <cstdint>
#include <memory>

#include "effect/EffectLifetime.h"
#include "effect/Handlers.h"
#include "effect/ModuleFolder.h"
#include "gl/GL_base.h"
#include "gl/GL_context.h"
#include "gl/GL_registry.h"
#include "resources/ModuleFlags.h"
#include "sdk/HostErrorCode.h"
#include "sdk/SuiteHandler.h"

FX_Err GlobalSetup(FX_InData* in_data, FX_OutData* out_data, FX_ParamDef**, FX_EffectWorld*) {
  if (in_data == nullptr || out_data == nullptr) {
    return FX_Err_BAD_CALLBACK_PARAM;
  }
  FX_Err err = FX_Err_NONE;
  // Reported whatever comes next.
  out_data->my_version = kModuleVersion;
  out_data->out_flags = static_cast<std::int32_t>(kModuleOutFlags);
  out_data->out_flags2 = static_cast<std::int32_t>(kModuleOutFlags2);
  KeepFirstError(err, [&] {
    // Gives the thread its previous context back on every way out.
    FXGL::CurrentContextGuard guard;
    // Asks for no suite: made only so that a missing basic suite ends set-up with 516.
    HostSuiteHandler suites(in_data->basic_suiteP);
    // A common data from an earlier set-up is let go here, before the new
    // one opens its context (a rendering thread still opening its own
    // context with it lets it go when done).
    FXGL::FXGL_ExchangeCommonData(nullptr);
    std::shared_ptr<FXGL::FXGL_EffectCommonData> common(new FXGL::FXGL_EffectCommonData());
    // Opened before rendering threads can see it; kept also when the
    // opening fails, for set-down to release.
    try {
      // Not current here once rendering threads can share with it.
      FXGL::CurrentContextGuard opening;
      FXGL::FXGL_OpenContext(common.get(), nullptr);
    } catch (...) {
      FXGL::FXGL_ExchangeCommonData(std::move(common));
      throw;
    }
    FXGL::FXGL_ExchangeCommonData(std::move(common));
    ModuleFolder() = ModuleFolderPath(in_data);
  });
  return err;
}
