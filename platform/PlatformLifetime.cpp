#include "PlatformLifetime.h"

#include "PlatformState.h"

using platform_detail::ProcessState;

namespace {
// Set while a PlatformLifetime's state exists.
ProcessState* gInstalled = nullptr;
}  // namespace

PlatformLifetime::PlatformLifetime() : state_(std::make_unique<ProcessState>()) {
  gInstalled = state_.get();
}

PlatformLifetime::~PlatformLifetime() {
  state_.reset();
  gInstalled = nullptr;
}

ProcessState& platform_detail::Process() {
  if (gInstalled != nullptr) {
    return *gInstalled;
  }
  // No owner in this program: made at first use, kept to the process's end.
  static ProcessState* const standalone = new ProcessState();
  return *standalone;
}
