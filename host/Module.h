// A loaded module: its registration, the library handle and the entry point.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "host/Registration.h"
#include "sdk/FX_Interface.h"

namespace fxhost {

class Module {
 public:
  // Reads and validates the registration resource from the file, then
  // loads the library and resolves the entry point the resource names.
  // Throws HostError with a clear message on every failure.
  static Module load(const std::string& path);

  // An entry point living in the calling program (for tests): no library,
  // no registration. `path` is what the module is told its file is.
  static Module in_process(FX_EntryPointFunc entry, std::string path);

  Module(Module&&) noexcept;
  Module& operator=(Module&&) noexcept;
  ~Module();  // unloads the library

  FX_EntryPointFunc entry_point() const { return entry_; }
  const std::string& path() const { return path_; }  // absolute path of the file
  const std::optional<Registration>& registration() const { return registration_; }

 private:
  Module() = default;
  std::string path_;
  std::optional<Registration> registration_;
  void* library_ = nullptr;
  FX_EntryPointFunc entry_ = nullptr;
};

}  // namespace fxhost
