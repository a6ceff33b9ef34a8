// The real headless host, driving an in-process module whose entry point
// runs the test's code: what the GL layer asks of the host (a formatted
// print, pixel addresses, suites, the float iterate) is answered as the host
// answers any module, with its fault plan and its call log.
#pragma once

#include <functional>
#include <memory>

#include "host/Host.h"
#include "sdk/FX_Interface.h"

class HostCommand {
 public:
  HostCommand();
  ~HostCommand();
  HostCommand(const HostCommand&) = delete;
  HostCommand& operator=(const HostCommand&) = delete;

  fxhost::Host& host() { return *host_; }

  // Runs `body` on the calling thread inside a command (About) of the host,
  // with the command's in-data and out-data. A host error code the body
  // throws becomes the command's result.
  fxhost::CommandResult Run(const std::function<void(FX_InData*, FX_OutData*)>& body);

 private:
  std::unique_ptr<fxhost::Host> host_;
};
