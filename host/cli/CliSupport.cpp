#include "CliSupport.h"

#include <fmt/format.h>

#include <filesystem>

#include "HostError.h"
#include "ProcessInfo.h"

namespace fxcli {

std::string default_module_path() {
  const std::filesystem::path exe = fxhost::executable_path();
  return (exe.parent_path() / "RurozeraSnoozle.fxm").string();
}

void add_module_option(CLI::App& command, std::string& path) {
  path = default_module_path();
  command.add_option("--module", path, "The module file to load")->capture_default_str();
}

void report_failure(const fxhost::CommandResult& result) {
  fmt::print(stderr, "error: {} returned error {}", fxhost::command_name(result.cmd), result.err);
  if (!result.return_msg.empty()) fmt::print(stderr, ": {}", result.return_msg);
  fmt::print(stderr, "\n");
}

std::unique_ptr<fxhost::Host> start_session(const std::string& module_path) {
  std::unique_ptr<fxhost::Host> host;
  try {
    // Nothing here reads the call log: a long render must not keep it.
    fxhost::HostOptions options;
    options.record_calls = false;
    host = std::make_unique<fxhost::Host>(module_path, options);
  } catch (const fxhost::HostError& e) {
    fmt::print(stderr, "error: {}\n", e.what());
    return nullptr;
  }
  for (auto command : {&fxhost::Host::global_setup, &fxhost::Host::params_setup}) {
    const fxhost::CommandResult result = ((*host).*command)();
    if (!result.ok()) {
      report_failure(result);
      return nullptr;
    }
  }
  return host;
}

bool update_ui_if_asked(fxhost::Host& host) {
  if ((host.setup_out().out_flags & FX_OutFlag_SEND_UPDATE_PARAMS_UI) == 0) return true;
  const fxhost::CommandResult result = host.update_params_ui();
  if (!result.ok()) report_failure(result);
  return result.ok();
}

}  // namespace fxcli
