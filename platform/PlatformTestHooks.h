// Test hooks of the platform stand-in: make chosen calls fail, replace the
// WGL extension string, count calls, look behind context handles and count
// live objects for leak checks.
//
// They exist in the platform's test flavour only (SNOOZLE_TEST_HOOKS 1);
// the shipped module's copy has none of them.
//
// A module carries its own hidden copy of the platform, out of reach of a
// test that drives it through a host. So the same failure and extension
// settings are also read, in the test flavour, once, at the first platform call, from the
// environment:
//   SNOOZLE_PLATFORM_FAULTS="wglCreateContext@2,ChoosePixelFormat@1+"
//     fails the 2nd call of wglCreateContext and every call of
//     ChoosePixelFormat from the 1st on ("+": that call and all after it);
//   SNOOZLE_WGL_EXTENSIONS="WGL_ARB_extensions_string"
//     replaces the string wglGetExtensionsStringARB returns.
#pragma once

#include <EGL/egl.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/Win32Platform.h"

namespace platform_hooks {

// Makes the nth call (1 for the next) of the named function, counted from
// now, return its failure value without any other effect; with
// fromThenOn, that call and every later one. A later setting for the same
// function replaces the earlier one.
void FailCall(const std::string& function, int nth, bool fromThenOn = false);

// Replaces the string wglGetExtensionsStringARB returns.
void SetWglExtensions(const std::string& extensions);

// Calls of the named platform function since the last Reset (or load).
int CallCount(const std::string& function);

// With record on, every platform call from now on is logged by name, in
// the order made.
void RecordCalls(bool record);
std::vector<std::string> RecordedCalls();

// Calls observer with the function's name at the start of every platform
// call, on the calling thread, before the call counts or does anything;
// an empty observer ends it. The observer may wait (the platform's lock is
// not held) but must not call the platform itself.
void ObserveCalls(std::function<void(const std::string&)> observer);

// Forgets every failure setting, ends the call observer, restores the extension string, sets every
// call count to 0 and stops and empties the call log. Live objects are not
// touched.
void Reset();

// The EGL context behind a handle, or EGL_NO_CONTEXT for an unknown one.
EGLContext EglContextOf(HGLRC context);

// The EGL display every context of this platform lives on.
EGLDisplay Display();

// Objects made and not yet released. Handles that wrap contexts made
// elsewhere are not counted.
struct LiveObjects {
  int contexts = 0;
  int windows = 0;
  int classes = 0;
  int deviceContexts = 0;
  bool operator==(const LiveObjects&) const = default;
};
LiveObjects CountLiveObjects();

}  // namespace platform_hooks
