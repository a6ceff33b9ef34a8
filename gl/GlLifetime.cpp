#include "gl/GlLifetime.h"

#include "gl/GL_base.h"
#include "gl/internal/GlProcessState.h"
#include "platform/ProcessStateSlot.h"

namespace FXGL {

namespace {
// Installed while a GlLifetime's state exists, its destruction included:
// the records destroyed then reach the members made before them through it.
constinit ProcessStateSlot<GlProcessState> gGlState;
}  // namespace

GlLifetime::GlLifetime() { gGlState.Make(); }

GlLifetime::~GlLifetime() {
  // The records destroyed here make their contexts current on the
  // unloading thread: it gets back what it had.
  const CurrentContextGuard unloadingThreads;
  gGlState.Destroy();
}

GlProcessState& GlState() { return gGlState.Get(); }

void ReleaseAtThreadEnd() { GlState().threadExit.Arm(); }

}  // namespace FXGL
