// fxhost about: the module's About text.
#include <fmt/format.h>

#include "CliSupport.h"
#include "Commands.h"

namespace fxcli {

Runner add_about_command(CLI::App& app) {
  CLI::App* command = app.add_subcommand("about", "Print the module's About text");
  auto module = std::make_shared<std::string>();
  add_module_option(*command, *module);
  return [module]() -> int {
    auto host = start_session(*module);
    if (!host) return 1;
    const fxhost::CommandResult result = host->about();
    if (!result.ok()) {
      report_failure(result);
      return 1;
    }
    fmt::print("{}", result.return_msg);
    if (result.return_msg.empty() || result.return_msg.back() != '\n') fmt::print("\n");
    return 0;
  };
}

}  // namespace fxcli
