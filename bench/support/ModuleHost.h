// The headless host with the built module loaded, set up and its loads set,
// as a user would drive it.
#pragma once

#include <memory>
#include <string>

#include "host/Host.h"

namespace bench {

// The three slider values of a render.
struct Loads {
  double cpu = 0;     // "CPU Load"
  double memory = 0;  // "Memory Usage (GB)"
  double gpu = 0;     // "GPU Load"
};

// The module's file, built beside the benchmarks.
std::string ModulePath();

// Global set-up, parameter set-up and UI update sent, the loads set.
// Throws fxhost::HostError (or std::runtime_error when a command fails).
std::unique_ptr<fxhost::Host> MakeModuleHost(const Loads& loads);
// The same on a host of the caller's (an in-process module, say).
void SetUpHost(fxhost::Host& host, const Loads& loads);
void SetLoads(fxhost::Host& host, const Loads& loads);

// One host of the module for the whole run, made on first use (loading the
// module and opening its contexts once). Benchmarks set the loads they need.
fxhost::Host& SharedHost();
// Sends global set-down and unloads the module; call before exit.
void ReleaseSharedHost();

// Empty when the host found nothing wrong, else the first finding.
std::string FirstFinding(const fxhost::Host& host);

}  // namespace bench
