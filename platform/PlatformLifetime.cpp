/*
 * Each PlatformLifetime makes the slot's platform state when constructed and destroys it when it
 * ends; PlatformState returns the state that the slot holds at the time of the call.
 */
#include "platform/PlatformLifetime.h"

#include "platform/ProcessStateSlot.h"
#include "platform/internal/PlatformState.h"

using platform_detail::PlatformProcessState;

namespace {
// Installed while a PlatformLifetime's state exists.
constinit ProcessStateSlot<PlatformProcessState> gPlatformState;
}  // namespace

PlatformLifetime::PlatformLifetime() { gPlatformState.Make(); }

PlatformLifetime::~PlatformLifetime() { gPlatformState.Destroy(); }

PlatformProcessState& platform_detail::PlatformState() { return gPlatformState.Get(); }
