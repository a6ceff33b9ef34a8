// fxhost about: the module's About text.
#include <fmt/format.h>

#include "host/cli/CliSupport.h"
#include "host/cli/Commands.h"
#include "host/cli/ExitCodes.h"

namespace fxcli {
namespace {

// The About text breaks its lines with a carriage return, as the host's
// About box reads it; a terminal needs a line feed.
std::string with_line_feeds(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      out += text[i];
    } else if (i + 1 >= text.size() || text[i + 1] != '\n') {
      out += '\n';
    }
  }
  return out;
}

}  // namespace

Runner add_about_command(CLI::App& app) {
  CLI::App* command = app.add_subcommand("about", "Print the module's About text");
  auto module = std::make_shared<std::string>();
  add_module_option(*command, *module);
  return [module]() -> int {
    auto host = start_session(*module);
    if (!host) return kExitFailed;
    const fxhost::CommandResult result = host->about();
    if (!result.ok()) {
      report_failure(result);
      return finish_session(*host, kExitFailed);
    }
    const std::string text = with_line_feeds(result.return_msg);
    fmt::print("{}", text);
    if (text.empty() || text.back() != '\n') fmt::print("\n");
    return finish_session(*host, kExitOk);
  };
}

}  // namespace fxcli
