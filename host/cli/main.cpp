// fxhost: drives an effect module from the command line through the
// headless host.
#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <map>

#include "Commands.h"

int main(int argc, char** argv) {
  CLI::App app{"Headless host for effect modules"};
  app.require_subcommand(1);
  std::map<std::string, fxcli::Runner> runners;
  runners["info"] = fxcli::add_info_command(app);
  runners["about"] = fxcli::add_about_command(app);
  runners["params"] = fxcli::add_params_command(app);
  runners["render"] = fxcli::add_render_command(app);
  CLI11_PARSE(app, argc, argv);
  for (CLI::App* command : app.get_subcommands()) {
    return runners.at(command->get_name())();
  }
  return 1;
}
