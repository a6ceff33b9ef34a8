// A parameter as the host holds it.
#pragma once

#include <optional>
#include <string>

#include "sdk/FX_Interface.h"

namespace fxhost {

struct HostParam {
  int index = 0;
  // The definition as the module added it (index 0: the host's input
  // layer); for a float slider, u.fs_d.value is the current value.
  FX_ParamDef def{};
  std::string name;         // def.name as text
  std::string button_text;  // the text behind namesptr, for a button
  // Flags set through the dynamic stream suite (HG_DynStreamFlag_*).
  int32_t dynamic_flags = 0;
  // The last definition the module sent through FX_UpdateParamUI, if any.
  std::optional<FX_ParamDef> ui_state;
  int ui_updates = 0;

  bool is_slider() const { return def.param_type == FX_Param_FLOAT_SLIDER; }
  bool is_button() const { return def.param_type == FX_Param_BUTTON; }
  bool hidden() const { return (dynamic_flags & HG_DynStreamFlag_HIDDEN) != 0; }
  // Disabled as the module last said through FX_UpdateParamUI, else as added.
  bool disabled() const {
    return ((ui_state ? ui_state->ui_flags : def.ui_flags) & FX_PUI_DISABLED) != 0;
  }
  double value() const { return def.u.fs_d.value; }
};

// Readable name of a parameter type ("float slider", "button", ...).
std::string param_type_name(int32_t type);

}  // namespace fxhost
