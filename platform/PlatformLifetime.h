// The platform's owner, for the owner of the module's state
// (effect/ModuleLifetime.h): the tables behind every handle, the display,
// and the clean-up of a thread that ends (PlatformProcessState, in
// internal/PlatformState.h). One PlatformLifetime, made when the module is
// loaded, makes that state and makes it the one the platform's calls use;
// its end, when the module is unloaded, destroys the state and withdraws
// the thread-exit clean-up, so that no thread's end calls into an unloaded
// file. A program with no such owner (the platform's own tests) gets the
// state at its first platform call, kept to the process's end
// (ProcessStateSlot.h).
#pragma once

class PlatformLifetime {
 public:
  PlatformLifetime();
  ~PlatformLifetime();
  PlatformLifetime(const PlatformLifetime&) = delete;
  PlatformLifetime& operator=(const PlatformLifetime&) = delete;
};
