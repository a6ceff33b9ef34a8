/*
 * Finds three exported functions of a module already loaded from a path, without loading anything,
 * and calls through them to read or reset the module's load counters and to replace its
 * machine-memory query.
 */
#include "tests/support/host_fixtures/ModuleProbe.h"

#include <dlfcn.h>

#include <stdexcept>

namespace {

// A symbol of a library already loaded from `path`, or null.
void* LoadedSymbol(const std::string& path, const char* name) {
  // RTLD_NOLOAD returns null unless a library from that path is already loaded.
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (library == nullptr) return nullptr;
  void* symbol = dlsym(library, name);
  // Only the reference taken here goes: the host's keeps the module loaded.
  dlclose(library);
  return symbol;
}

}  // namespace

ModuleProbe::ModuleProbe(const std::string& path)
    : read_(reinterpret_cast<SnoozleReadTestProbeFunc>(LoadedSymbol(path, "SnoozleReadTestProbe"))),
      reset_(
          reinterpret_cast<SnoozleResetTestProbeFunc>(LoadedSymbol(path, "SnoozleResetTestProbe"))),
      setQuery_(reinterpret_cast<SnoozleSetMachineMemoryQueryFunc>(
          LoadedSymbol(path, "SnoozleSetMachineMemoryQuery"))) {
  // All three are required; a module exporting only some of them is rejected like one exporting
  // none.
  if (read_ == nullptr || reset_ == nullptr || setQuery_ == nullptr) {
    throw std::runtime_error("no loaded module with a test probe at " + path);
  }
}

bool ModuleProbe::Exported(const std::string& path) {
  // Only the read function is checked here.
  return LoadedSymbol(path, "SnoozleReadTestProbe") != nullptr;
}

SnoozleTestProbe ModuleProbe::Read() const {
  // Zeroed before the module fills it, so fields the module leaves untouched read as 0.
  SnoozleTestProbe probe{};
  read_(&probe);
  return probe;
}

void ModuleProbe::Reset() const { reset_(); }

void ModuleProbe::SetMachineMemoryQuery(SnoozleMachineMemoryQuery query) const { setQuery_(query); }
