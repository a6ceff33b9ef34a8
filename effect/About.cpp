/*
 * Formats the About text into the host's return message with the host's sprintf; the
 * static_asserts in AboutText.h keep the formatted text within FX_MAX_RETURN_MSG.
 */
#include "effect/AboutText.h"
#include "effect/Handlers.h"
#include "sdk/SuiteHandler.h"

FX_Err About(FX_InData* in_data, FX_OutData* out_data, FX_ParamDef**, FX_EffectWorld*) {
  // The editor host gets no text: About returns at once, reading only the application identifier.
  if (in_data->appl_id == FX_APPL_ID_EDITOR) {
    return FX_Err_NONE;
  }
  if (out_data == nullptr) {
    return FX_Err_BAD_CALLBACK_PARAM;
  }
  HostSuiteHandler suites(in_data->basic_suiteP);
  suites.ANSICallbacksSuite1()->sprintf(out_data->return_msg, kAboutFormat, kDisplayName,
                                        kMajorVersion, kMinorVersion, kAboutDescription);
  return FX_Err_NONE;
}
