// Hidden windows and their classes waiting for a thread that may release
// them. Not part of the layer's interface: reached through
// FXGL_ReleaseWindow and FXGL_ReleasePendingWindows (GL_base.h).
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "Win32Platform.h"

namespace FXGL {

struct PendingWindow {
  HWND window;  // null once destroyed
  std::string className;
  std::uint64_t creator;
};

class PendingWindows {
 public:
  PendingWindows() = default;
  PendingWindows(const PendingWindows&) = delete;
  PendingWindows& operator=(const PendingWindows&) = delete;
  // The module's unload: releases what it still can.
  ~PendingWindows();

  void Add(PendingWindow pending);
  // Destroys the waiting windows the calling thread created, and
  // unregisters the waiting classes whose windows are gone.
  void ReleaseAll();

 private:
  std::mutex mutex_;
  std::vector<PendingWindow> pending_;
};

}  // namespace FXGL
