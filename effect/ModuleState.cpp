#include "ModuleState.h"

namespace {
ModuleState* gInstalled = nullptr;
}  // namespace

ModuleState::ModuleState() { gInstalled = this; }

ModuleState::~ModuleState() { gInstalled = nullptr; }

std::string& ModuleFolder() {
  if (gInstalled != nullptr) {
    return gInstalled->moduleFolder;
  }
  // No owner in this program: made at first use, kept to the process's end.
  static std::string* const standalone = new std::string();
  return *standalone;
}
