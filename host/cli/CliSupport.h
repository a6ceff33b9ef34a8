// What the fxhost subcommands share: the default module, the --module
// option, starting a host session and reporting failures.
#pragma once

#include <CLI/CLI.hpp>
#include <memory>
#include <string>

#include "CommandResult.h"
#include "Host.h"

namespace fxcli {

// RurozeraSnoozle.fxm beside the running executable.
std::string default_module_path();

// Adds --module PATH to a subcommand, defaulting to the module beside us.
void add_module_option(CLI::App& command, std::string& path);

// Prints a failed command's code and return message to standard error.
void report_failure(const fxhost::CommandResult& result);

// Loads the module and sends GLOBAL_SETUP and PARAMS_SETUP. Prints what
// failed and returns null on failure.
std::unique_ptr<fxhost::Host> start_session(const std::string& module_path);

// Sends UPDATE_PARAMS_UI when set-up asked for it; false (reported) on failure.
bool update_ui_if_asked(fxhost::Host& host);

}  // namespace fxcli
