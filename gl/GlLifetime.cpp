#include "GlLifetime.h"

#include "GlProcessState.h"

namespace FXGL {

namespace {
// Set while a GlLifetime's state exists, its destruction included: the
// records destroyed then reach the members made before them through it.
GlProcessState* gInstalled = nullptr;
}  // namespace

GlLifetime::GlLifetime() : state_(std::make_unique<GlProcessState>()) { gInstalled = state_.get(); }

GlLifetime::~GlLifetime() {
  // The records destroyed here make their contexts current on the
  // unloading thread: it gets back what it had.
  const CurrentContextGuard unloadingThreads;
  state_.reset();
  gInstalled = nullptr;
}

GlProcessState& GlState() {
  if (gInstalled != nullptr) {
    return *gInstalled;
  }
  // No owner in this program: made at first use, kept to the process's end.
  static GlProcessState* const standalone = new GlProcessState();
  return *standalone;
}

void ReleaseAtThreadEnd() { GlState().threadExit.Arm(); }

}  // namespace FXGL
