// What the fxhost subcommands share: the default module, the --module
// option, starting and finishing a host session and reporting failures.
#pragma once

#include <CLI/CLI.hpp>
#include <memory>
#include <string>
#include <vector>

#include "host/CommandResult.h"
#include "host/Host.h"

namespace fxcli {

// The module fxhost loads when none is given: RurozeraSnoozle.fxm beside
// the running executable (the build tree), else in the installed layout's
// module folder (FXHOST_MODULE_DIR, relative to the executable's folder).
std::string default_module_path();

// Adds --module PATH to a subcommand, defaulting to default_module_path().
void add_module_option(CLI::App& command, std::string& path);

// Prints a failed command's code with its name and the module's return
// message to standard error; `context` (e.g. "frame 3") leads the line.
void report_failure(const fxhost::CommandResult& result, const std::string& context = {});

// Prints the host's findings to standard error, each distinct one once
// with its count. Returns whether there were any.
bool report_findings(const std::vector<std::string>& findings);

// Loads the module and sends GLOBAL_SETUP and PARAMS_SETUP. Prints what
// failed and returns null on failure.
std::unique_ptr<fxhost::Host> start_session(const std::string& module_path);

// Sends UPDATE_PARAMS_UI when set-up asked for it; false (reported) on failure.
bool update_ui_if_asked(fxhost::Host& host);

// Sends GLOBAL_SETDOWN; reports it and returns false when it fails.
bool set_down(fxhost::Host& host);

// Ends a session: sends GLOBAL_SETDOWN and reports it if it fails, then
// reports the host's findings. Returns `code`, or kExitFailed when the
// set-down failed or the host found a fault.
int finish_session(fxhost::Host& host, int code);

}  // namespace fxcli
