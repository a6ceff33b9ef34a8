// Readable names of commands, error codes and parameter types.
#include "host/CommandResult.h"
#include "host/HostParam.h"

namespace fxhost {

// Any command not listed, including values the enum does not name, gets the generic word
// "command", so a caller always has text to print. Every result is a string literal and needs no
// freeing.
const char* command_name(FX_Cmd cmd) {
  switch (cmd) {
    case FX_Cmd_ABOUT:
      return "ABOUT";
    case FX_Cmd_GLOBAL_SETUP:
      return "GLOBAL_SETUP";
    case FX_Cmd_GLOBAL_SETDOWN:
      return "GLOBAL_SETDOWN";
    case FX_Cmd_PARAMS_SETUP:
      return "PARAMS_SETUP";
    case FX_Cmd_SEQUENCE_SETUP:
      return "SEQUENCE_SETUP";
    case FX_Cmd_SEQUENCE_RESETUP:
      return "SEQUENCE_RESETUP";
    case FX_Cmd_SEQUENCE_FLATTEN:
      return "SEQUENCE_FLATTEN";
    case FX_Cmd_SEQUENCE_SETDOWN:
      return "SEQUENCE_SETDOWN";
    case FX_Cmd_DO_DIALOG:
      return "DO_DIALOG";
    case FX_Cmd_FRAME_SETUP:
      return "FRAME_SETUP";
    case FX_Cmd_RENDER:
      return "RENDER";
    case FX_Cmd_FRAME_SETDOWN:
      return "FRAME_SETDOWN";
    case FX_Cmd_USER_CHANGED_PARAM:
      return "USER_CHANGED_PARAM";
    case FX_Cmd_UPDATE_PARAMS_UI:
      return "UPDATE_PARAMS_UI";
    case FX_Cmd_SMART_PRE_RENDER:
      return "SMART_PRE_RENDER";
    case FX_Cmd_SMART_RENDER:
      return "SMART_RENDER";
    default:
      return "command";
  }
}

// Known codes carry their meaning after the number; for example, FX_Err_OUT_OF_MEMORY gives "error
// N: out of memory", with N its numeric value. Unknown codes give the number alone.
std::string error_text(FX_Err err) {
  const char* meaning = nullptr;
  switch (err) {
    case FX_Err_NONE:
      meaning = "no error";
      break;
    case FX_Err_INTERRUPT_CANCEL:
      meaning = "interrupted";
      break;
    case FX_Err_OUT_OF_MEMORY:
      meaning = "out of memory";
      break;
    case FX_Err_BAD_CALLBACK_PARAM:
      meaning = "bad callback parameter";
      break;
    case FX_Err_SUITE_REFUSED:
      meaning = "suite refused";
      break;
    case FX_Err_MISSING_SUITE:
      meaning = "missing suite";
      break;
    default:
      return "error " + std::to_string(err);
  }
  return "error " + std::to_string(err) + ": " + meaning;
}

// Unknown types fall back to their number; for example, 42 gives "type 42", so an unexpected type
// from a module still prints.
std::string param_type_name(int32_t type) {
  switch (type) {
    case FX_Param_LAYER:
      return "layer";
    case FX_Param_FLOAT_SLIDER:
      return "float slider";
    case FX_Param_GROUP_START:
      return "group start";
    case FX_Param_GROUP_END:
      return "group end";
    case FX_Param_BUTTON:
      return "button";
    default:
      return "type " + std::to_string(type);
  }
}

}  // namespace fxhost
