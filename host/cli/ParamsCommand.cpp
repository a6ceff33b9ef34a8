// fxhost params: the parameters as the host holds them after set-up and
// one UI update.
#include <fmt/format.h>

#include "host/cli/CliSupport.h"
#include "host/cli/Commands.h"
#include "host/cli/ExitCodes.h"

namespace fxcli {
namespace {

void print_param(const fxhost::HostParam& p) {
  // A layer-type parameter at index 0 is shown as (input layer); every other parameter shows its
  // name in quotes.
  std::string name = p.index == 0 && p.def.param_type == FX_Param_LAYER
                         ? "(input layer)"
                         : fmt::format("\"{}\"", p.name);
  if (p.is_button()) name += fmt::format(" [{}]", p.button_text);
  // The index is right-aligned in 2 columns, the name left-aligned in 24 and the type in 12; fmt
  // pads to these widths but does not cut longer text, so a long name pushes the rest of the line
  // out.
  fmt::print("{:>2}  {:<24} {:<12}", p.index, name, fxhost::param_type_name(p.def.param_type));
  if (p.is_slider()) {
    const FX_FloatSliderDef& s = p.def.u.fs_d;
    fmt::print("  valid {} to {}, slider {} to {}, default {}, value {}, precision {}", s.valid_min,
               s.valid_max, s.slider_min, s.slider_max, s.dephault, s.value, s.precision);
  }
  fmt::print("  flags {:#x}  {}{}\n", p.def.flags, p.disabled() ? "disabled" : "enabled",
             p.hidden() ? ", hidden" : "");
}

}  // namespace

Runner add_params_command(CLI::App& app) {
  CLI::App* command = app.add_subcommand(
      "params", "Print the parameters as the host holds them after set-up and a UI update");
  auto module = std::make_shared<std::string>();
  add_module_option(*command, *module);
  return [module]() -> int {
    auto host = start_session(*module);
    if (!host) return kExitFailed;
    // A failed UI update still ends the session, so set-down runs and the findings print, but no
    // parameter is listed.
    if (!update_ui_if_asked(*host)) return finish_session(*host, kExitFailed);
    // params() is read after the UI update, so the list shows what that update left.
    for (const fxhost::HostParam& param : host->params()) print_param(param);
    return finish_session(*host, kExitOk);
  };
}

}  // namespace fxcli
