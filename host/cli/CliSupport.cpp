/*
 * Carries a subcommand's host session from start to end. start_session builds the host with call
 * recording off and sends global set-up, then params set-up, handing back the host only when both
 * succeed. finish_session sends global set-down and turns a failed set-down, or any finding, into
 * exit code 1. report_failure and report_findings print each failing step's reason to standard
 * error.
 */
#include "host/cli/CliSupport.h"

#include <fmt/format.h>

#include <filesystem>
#include <map>

#include "host/HostError.h"
#include "host/ProcessInfo.h"
#include "host/cli/ExitCodes.h"

namespace fxcli {

std::string default_module_path() {
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(fxhost::executable_path()).parent_path();
  const fs::path beside = folder / "RurozeraSnoozle.fxm";
  const fs::path installed =
      (folder / FXHOST_MODULE_DIR / "RurozeraSnoozle.fxm").lexically_normal();
  std::error_code error;
  // The copy beside the executable wins whenever it exists. The installed one is used only when it
  // exists and the copy beside is missing. If neither exists, the beside path is returned so that
  // the load error names it. An error from exists counts as absent.
  if (!fs::exists(beside, error) && fs::exists(installed, error)) return installed.string();
  return beside.string();
}

void add_module_option(CLI::App& command, std::string& path) {
  path = default_module_path();
  // A missing or unreadable file is a module that cannot be loaded (exit
  // code 1), reported by the host with its reason.
  command.add_option("--module", path, "The module file to load")->capture_default_str();
}

void report_failure(const fxhost::CommandResult& result, const std::string& context) {
  fmt::print(stderr, "error: {}{}{} returned {}", context, context.empty() ? "" : ": ",
             fxhost::command_name(result.cmd), fxhost::error_text(result.err));
  if (!result.return_msg.empty())
    fmt::print(stderr, " (the module says: \"{}\")", result.return_msg);
  fmt::print(stderr, "\n");
}

bool report_findings(const std::vector<std::string>& findings) {
  if (findings.empty()) return false;
  std::vector<std::string> order;
  std::map<std::string, int> counts;
  for (const std::string& finding : findings) {
    // counts[finding]++ yields the count before the increment, so only a finding's first sighting
    // enters order: for findings a, b, a the order is a, b, and a prints with " (2 times)".
    if (counts[finding]++ == 0) order.push_back(finding);
  }
  fmt::print(stderr, "error: the host found {} in the module's calls:\n",
             findings.size() == 1 ? "a fault" : fmt::format("{} faults", findings.size()));
  for (const std::string& finding : order) {
    const int count = counts[finding];
    fmt::print(stderr, "  {}{}\n", finding, count > 1 ? fmt::format(" ({} times)", count) : "");
  }
  return true;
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
  const fxhost::CommandResult setup = host->global_setup();
  if (!setup.ok()) {
    // Nothing to set down after a failed set-up.
    report_failure(setup);
    report_findings(host->findings());
    return nullptr;
  }
  const fxhost::CommandResult params = host->params_setup();
  if (!params.ok()) {
    report_failure(params);
    // Set-up succeeded, so set-down is due; its exit code is dropped because null already means
    // failure.
    finish_session(*host, kExitFailed);
    return nullptr;
  }
  return host;
}

bool update_ui_if_asked(fxhost::Host& host) {
  if ((host.setup_out().out_flags & FX_OutFlag_SEND_UPDATE_PARAMS_UI) == 0) return true;
  const fxhost::CommandResult result = host.update_params_ui();
  if (!result.ok()) report_failure(result);
  return result.ok();
}

bool set_down(fxhost::Host& host) {
  const fxhost::CommandResult setdown = host.global_setdown();
  if (!setdown.ok()) report_failure(setdown);
  return setdown.ok();
}

int finish_session(fxhost::Host& host, int code) {
  if (!set_down(host)) code = kExitFailed;
  if (report_findings(host.findings())) code = kExitFailed;
  return code;
}

}  // namespace fxcli
