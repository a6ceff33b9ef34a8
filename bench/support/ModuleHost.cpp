/*
 * Drives the host in the order of a user's session: global set-up, parameter set-up, UI update,
 * then the three sliders. A command that fails throws with its code and message. SharedHost builds
 * one host lazily and keeps it until ReleaseSharedHost.
 */
#include "bench/support/ModuleHost.h"

#include <stdexcept>

namespace bench {
namespace {

void Require(const fxhost::CommandResult& result, const char* what) {
  if (!result.ok()) {
    throw std::runtime_error(std::string(what) + " failed with code " + std::to_string(result.err) +
                             ": " + result.return_msg);
  }
}

}  // namespace

std::string ModulePath() { return SNOOZLE_MODULE_PATH; }

void SetLoads(fxhost::Host& host, const Loads& loads) {
  host.set_param("CPU Load", loads.cpu);
  host.set_param("Memory Usage (GB)", loads.memory);
  host.set_param("GPU Load", loads.gpu);
}

void SetUpHost(fxhost::Host& host, const Loads& loads) {
  Require(host.global_setup(), "global set-up");
  Require(host.params_setup(), "parameter set-up");
  Require(host.update_params_ui(), "parameter UI update");
  SetLoads(host, loads);
  // Clears the log so the set-up commands do not appear in what a benchmark later reads.
  host.log().clear();
}

std::unique_ptr<fxhost::Host> MakeModuleHost(const Loads& loads) {
  auto host = std::make_unique<fxhost::Host>(ModulePath());
  SetUpHost(*host, loads);
  return host;
}

namespace {
std::unique_ptr<fxhost::Host>& SharedHostSlot() {
  static std::unique_ptr<fxhost::Host> host;
  return host;
}
}  // namespace

fxhost::Host& SharedHost() {
  std::unique_ptr<fxhost::Host>& host = SharedHostSlot();
  // The first call loads the module with all loads at zero; later calls return that same host.
  if (!host) host = MakeModuleHost(Loads{});
  return *host;
}

// Destroys the host; a later SharedHost call builds a fresh one.
void ReleaseSharedHost() { SharedHostSlot().reset(); }

std::string FirstFinding(const fxhost::Host& host) {
  const std::vector<std::string> findings = host.findings();
  return findings.empty() ? std::string() : findings.front();
}

}  // namespace bench
