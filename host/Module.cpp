/*
 * Loads a module file in a fixed order. The path is made absolute and checked to be a regular
 * file, the registration resource is parsed from the bytes on disk, and only then is the library
 * opened and the entry point named by the registration looked up. Each failure throws HostError
 * naming the path as given. A Module owns its dlopen handle: a move hands it over and nulls the
 * source, and the destructor or a move assignment closes it. in_process makes a Module with no
 * handle and no registration.
 */
#include "host/Module.h"

#include <dlfcn.h>
#include <fmt/format.h>

#include <filesystem>
#include <utility>

#include "host/HostError.h"
#include "host/ModuleFile.h"

namespace fxhost {

Module Module::load(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  Module module;
  // When absolute() fails the path is kept as given; otherwise, for example, "a/../m.so" from /w
  // becomes "/w/m.so".
  module.path_ = ec ? path : absolute.lexically_normal().string();
  const std::filesystem::file_status status = std::filesystem::status(module.path_, ec);
  if (std::filesystem::is_directory(status)) {
    throw HostError(fmt::format("cannot load module {}: a folder, not a module file", path));
  }
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    throw HostError(fmt::format(
        "cannot load module {}: not a regular file (a device, a pipe or a socket)", path));
  }
  if (!std::filesystem::is_regular_file(status)) {
    throw HostError(fmt::format("cannot load module {}: no such file", path));
  }
  const std::vector<uint8_t> bytes = read_registration_bytes(module.path_);
  RegistrationParse parsed = parse_registration(bytes);
  if (!parsed) throw HostError(fmt::format("cannot load module {}: {}", path, parsed.error));
  module.registration_ = std::move(parsed.registration);

  // Clearing dlerror first makes the message read after a failure belong to this dlopen.
  dlerror();
  module.library_ = dlopen(module.path_.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module.library_ == nullptr) {
    const char* why = dlerror();
    throw HostError(fmt::format("cannot load module {}: {}", path, why ? why : "dlopen failed"));
  }
  dlerror();
  void* symbol = dlsym(module.library_, module.registration_->entry_point.c_str());
  // A throw here unwinds through the local module's destructor, which closes the library just
  // opened.
  if (symbol == nullptr) {
    throw HostError(fmt::format("cannot load module {}: it exports no entry point '{}'", path,
                                module.registration_->entry_point));
  }
  module.entry_ = reinterpret_cast<FX_EntryPointFunc>(symbol);
  return module;
}

Module Module::in_process(FX_EntryPointFunc entry, std::string path) {
  Module module;
  module.entry_ = entry;
  module.path_ = std::move(path);
  return module;
}

Module::Module(Module&& other) noexcept
    : path_(std::move(other.path_)),
      registration_(std::move(other.registration_)),
      library_(std::exchange(other.library_, nullptr)),
      entry_(std::exchange(other.entry_, nullptr)) {}

Module& Module::operator=(Module&& other) noexcept {
  if (this != &other) {
    if (library_ != nullptr) dlclose(library_);
    path_ = std::move(other.path_);
    registration_ = std::move(other.registration_);
    library_ = std::exchange(other.library_, nullptr);
    entry_ = std::exchange(other.entry_, nullptr);
  }
  return *this;
}

Module::~Module() {
  if (library_ != nullptr) dlclose(library_);
}

}  // namespace fxhost
