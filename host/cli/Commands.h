// The fxhost subcommands: each registers its options on the command line
// and runs when chosen, returning the process's exit code.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <string>

namespace fxcli {

using Runner = std::function<int()>;

// Each adds its subcommand to app and returns what runs it.
Runner add_info_command(CLI::App& app);
Runner add_about_command(CLI::App& app);
Runner add_params_command(CLI::App& app);
Runner add_render_command(CLI::App& app);

}  // namespace fxcli
