// Hidden windows and their classes, released under the platform's rules: a
// window is destroyed only by the thread that created it, and its class is
// unregistered only once no window of it remains.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Win32Platform.h"

namespace FXGL {

// A number for the calling thread that no other thread of the process ever
// has.
std::uint64_t FXGL_ThreadToken();
// Releases what waits for the calling thread (FXGL_ReleasePendingWindows),
// then destroys a record's window and unregisters its class when the
// calling thread may (it created the window, or the window is gone);
// otherwise they wait for a thread that may. Every teardown of a record
// and every context opening comes here.
void FXGL_ReleaseWindow(HWND window, const std::string& className, std::uint64_t creator);
// Releases the waiting windows the calling thread created, and the waiting
// classes whose windows are gone. The layer calls it at every context
// opening, every record's teardown and a rendering thread's end.
void FXGL_ReleasePendingWindows();

}  // namespace FXGL
