// fxhost: drives an effect module from the command line through the
// headless host. Nothing leaves main as an exception: every failure is a
// message and an exit code (ExitCodes.h).
#include <CLI/CLI.hpp>
#include <cstdio>
#include <exception>
#include <map>
#include <new>

#include "Commands.h"
#include "ExitCodes.h"

namespace {

int run(int argc, char** argv) {
  CLI::App app{"Headless host for effect modules"};
  app.require_subcommand(1);
  app.footer(fxcli::kExitCodesHelp);
  std::map<std::string, fxcli::Runner> runners;
  runners["info"] = fxcli::add_info_command(app);
  runners["about"] = fxcli::add_about_command(app);
  runners["params"] = fxcli::add_params_command(app);
  runners["render"] = fxcli::add_render_command(app);
  for (CLI::App* command : app.get_subcommands({})) command->footer(fxcli::kExitCodesHelp);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // --help is CLI11's success; every other code of its own is a usage error.
    return app.exit(e) == 0 ? fxcli::kExitOk : fxcli::kExitUsage;
  }
  for (CLI::App* command : app.get_subcommands()) return runners.at(command->get_name())();
  return fxcli::kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fputs("error: out of memory\n", stderr);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "error: %s\n", e.what());
  } catch (...) {
    std::fputs("error: an unexpected failure\n", stderr);
  }
  return fxcli::kExitFailed;
}
