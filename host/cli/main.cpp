// fxhost: drives an effect module from the command line through the
// headless host. Nothing leaves main as an exception: every failure is a
// message and an exit code (ExitCodes.h).
#include <CLI/CLI.hpp>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <map>
#include <new>
#include <string>

#include "host/cli/Commands.h"
#include "host/cli/ExitCodes.h"
#include "host/cli/StandardOutput.h"

namespace {

// The commands there are, for the messages that ask for one.
std::string command_names(const std::map<std::string, fxcli::Runner>& runners) {
  std::string names;
  size_t left = runners.size();
  for (const auto& [name, runner] : runners) {
    names += name;
    if (--left > 0) names += left == 1 ? " or " : ", ";
  }
  return names;
}

// A first word that names no command is refused with the commands there
// are, before CLI11 would call it an unexpected argument; so is a command
// line of options alone (other than --help and --version).
bool names_a_command(const std::map<std::string, fxcli::Runner>& runners, int argc, char** argv) {
  if (argc >= 2 && argv[1][0] != '-' && runners.count(argv[1]) == 0) {
    std::fprintf(stderr, "error: '%s' is not a command; the commands are %s (fxhost --help)\n",
                 argv[1], command_names(runners).c_str());
    return false;
  }
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (runners.count(arg) != 0 || arg == "--help" || arg == "-h" || arg == "--version") {
      return true;
    }
  }
  std::string given;
  for (int i = 1; i < argc; ++i) given += std::string(" ") + argv[i];
  std::fprintf(stderr, "error: a command is required: %s, e.g. fxhost render%s (fxhost --help)\n",
               command_names(runners).c_str(), given.c_str());
  return false;
}

int run(int argc, char** argv) {
  CLI::App app{"Headless host for effect modules"};
  app.require_subcommand(1);
  app.set_version_flag("--version", "fxhost " FXHOST_VERSION);
  app.footer(fxcli::kExitCodesHelp);
  std::map<std::string, fxcli::Runner> runners;
  runners["info"] = fxcli::add_info_command(app);
  runners["about"] = fxcli::add_about_command(app);
  runners["params"] = fxcli::add_params_command(app);
  runners["render"] = fxcli::add_render_command(app);
  for (CLI::App* command : app.get_subcommands({})) {
    if (command->get_footer().empty()) command->footer(fxcli::kExitCodesHelp);
  }
  if (!names_a_command(runners, argc, argv)) return fxcli::kExitUsage;
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // --help and --version are CLI11's successes; every other code of its
    // own is a usage error.
    return app.exit(e) == 0 ? fxcli::kExitOk : fxcli::kExitUsage;
  }
  for (CLI::App* command : app.get_subcommands()) return runners.at(command->get_name())();
  return fxcli::kExitUsage;
}

// What a command printed must have reached standard output: a full disk or
// a closed pipe is a failure, not a success with the text lost.
int check_standard_output(int code) {
  errno = 0;
  std::cout.flush();
  const bool flushed = std::fflush(stdout) == 0 && std::ferror(stdout) == 0 && std::cout.good() &&
                       fxcli::standard_output_error() == 0;
  if (flushed) return code;
  const int error = fxcli::standard_output_error() != 0 ? fxcli::standard_output_error() : errno;
  std::fprintf(stderr, "error: cannot write to standard output%s%s\n", error != 0 ? ": " : "",
               error != 0 ? std::strerror(error) : "");
  return fxcli::kExitFailed;
}

}  // namespace

int main(int argc, char** argv) {
  // A reader that goes away (fxhost render | head -1) ends the printing,
  // not the command: writes then fail with EPIPE and are reported.
  std::signal(SIGPIPE, SIG_IGN);
  try {
    return check_standard_output(run(argc, argv));
  } catch (const std::bad_alloc&) {
    std::fputs("error: out of memory\n", stderr);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "error: %s\n", e.what());
  } catch (...) {
    std::fputs("error: an unexpected failure\n", stderr);
  }
  check_standard_output(fxcli::kExitFailed);
  return fxcli::kExitFailed;
}
