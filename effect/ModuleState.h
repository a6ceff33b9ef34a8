// The module's process-wide state and its one owner. Everything the module
// keeps for the whole process lives here, each layer's part held in the
// order it is made; the unload destroys them in reverse, which is the
// module's teardown order. Made when the module file is loaded and
// destroyed when it is unloaded (ModuleOwner.cpp, built into the module
// only); a program that links the layers without it (their tests) gets
// each layer's part at its first use, kept to the process's end.
#pragma once

#include <string>

#include "GlLifetime.h"
#include "PlatformLifetime.h"

class ModuleState {
 public:
  ModuleState();
  ~ModuleState();
  ModuleState(const ModuleState&) = delete;
  ModuleState& operator=(const ModuleState&) = delete;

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
  // The module's folder, ending in its separator; empty before the first
  // global set-up and after each global set-down, which alone write it.
  std::string moduleFolder;
};

// The module's folder (ModuleState::moduleFolder), which the GPU stage
// passes on.
std::string& ModuleFolder();
