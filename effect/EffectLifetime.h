// The effect's owner, for the owner of the module's state
// (ModuleLifetime.h): the module's folder. One EffectLifetime, made when the
// module is loaded, makes that state and makes it the one the commands use;
// its end, when the module is unloaded, destroys it. A program with no such
// owner (the effect's own tests) gets the state at its first use, kept to
// the process's end (ProcessStateSlot.h).
#pragma once

#include <string>

class EffectLifetime {
 public:
  EffectLifetime();
  ~EffectLifetime();
  EffectLifetime(const EffectLifetime&) = delete;
  EffectLifetime& operator=(const EffectLifetime&) = delete;
};

// The module's folder, ending in its separator; empty before the first
// global set-up and after each global set-down, which alone write it. The
// GPU stage passes it on.
std::string& ModuleFolder();
