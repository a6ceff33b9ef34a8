// The one exception type the host library throws for its own failures
// (a module that cannot be loaded, a parameter value the host refuses, a
// world it cannot make). Module errors are never exceptions: they come back
// as codes in a CommandResult.
#pragma once

#include <stdexcept>
#include <string>

namespace fxhost {

class HostError : public std::runtime_error {
 public:
  explicit HostError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace fxhost
