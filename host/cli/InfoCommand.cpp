// fxhost info: the module's registration, read from the file without
// loading it.
#include <fmt/format.h>

#include <cstdio>

#include "host/HostError.h"
#include "host/ModuleFile.h"
#include "host/Registration.h"
#include "host/cli/CliSupport.h"
#include "host/cli/Commands.h"
#include "host/cli/ExitCodes.h"

namespace fxcli {

// Registers info with --module and --raw. The returned runner reads the registration bytes from
// the module file without loading the module, then either writes them out as they are or parses
// them and prints one field per line.
Runner add_info_command(CLI::App& app) {
  CLI::App* command = app.add_subcommand("info", "Print the module's registration fields");
  // These are shared pointers because CLI11 writes the parsed values into them and the runner
  // reads them later, after this function has returned.
  auto module = std::make_shared<std::string>();
  auto raw = std::make_shared<bool>(false);
  add_module_option(*command, *module);
  command->add_flag("--raw", *raw, "Write the registration resource's bytes to standard output");
  return [module, raw]() -> int {
    std::vector<uint8_t> bytes;
    try {
      bytes = fxhost::read_registration_bytes(*module);
    } catch (const fxhost::HostError& e) {
      fmt::print(stderr, "error: {}\n", e.what());
      return kExitFailed;
    }
    if (*raw) {
      // A failed write shows when main checks standard output.
      std::fwrite(bytes.data(), 1, bytes.size(), stdout);
      return kExitOk;
    }
    // Parsing happens only without --raw, so --raw still writes the bytes when they would not
    // parse.
    const fxhost::RegistrationParse parsed = fxhost::parse_registration(bytes);
    if (!parsed) {
      fmt::print(stderr, "error: {}: {}\n", *module, parsed.error);
      return kExitFailed;
    }
    const fxhost::Registration& r = *parsed.registration;
    fmt::print("name:              {}\n", r.name);
    fmt::print("category:          {}\n", r.category);
    fmt::print("match name:        {}\n", r.match_name);
    fmt::print("entry point:       {}\n", r.entry_point);
    // version_text gives the readable form, and the raw number follows in hex.
    fmt::print("version:           {} ({:#x})\n", fxhost::version_text(r.version), r.version);
    fmt::print("out_flags:         {:#x}\n", r.out_flags);
    fmt::print("out_flags2:        {:#x}\n", r.out_flags2);
    fmt::print("interface version: {}.{}\n", r.interface_major, r.interface_minor);
    fmt::print("property layout:   {}.{}\n", r.layout_major, r.layout_minor);
    fmt::print("resource size:     {} bytes\n", r.bytes.size());
    return kExitOk;
  };
}

}  // namespace fxcli
