// The owner of the module's process-wide state: each layer's owner, held in
// the order it is made; the unload destroys them in reverse, which is the
// module's teardown order. Made when the module file is loaded and
// destroyed when it is unloaded (ModuleOwner.cpp, built into the module
// only); a program that links the layers without it (their tests) gets
// each layer's state at its first use, kept to the process's end
// (ProcessStateSlot.h).
//
// The module's lifetime on one page, each event with the function that
// handles it, what it makes, releases, makes current and gives back, and
// the tests that guard it: LIFETIME.md, beside this file.
#pragma once

#include "effect/EffectLifetime.h"
#include "gl/GlLifetime.h"
#include "platform/PlatformLifetime.h"

struct ModuleLifetime {
  // The platform's tables of windows, classes, device contexts and
  // contexts, the display, and the platform's clean-up of a thread that
  // ends. Last to go: every part below calls the platform as it goes.
  PlatformLifetime platform;
  // glbinding's states and their lock, the windows waiting for their
  // release, the render-data registry and the common record, in that order
  // (GlProcessState.h), and the release of a rendering thread's render
  // data when it ends. Render data and the common record a host left
  // without set-down are destroyed here, on the unloading thread.
  FXGL::GlLifetime gl;
  // The module's folder.
  EffectLifetime effect;
};
