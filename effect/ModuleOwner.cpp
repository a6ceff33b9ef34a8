// The owner of the module's process-wide state (ModuleLifetime.h): made
// when the host loads the module file, before its first command, and
// destroyed when the host unloads it. Built into the module only.
#include "effect/ModuleLifetime.h"

namespace {
ModuleLifetime gModuleLifetime;
}  // namespace
