// Arbitrary sequences of commands, parameter values and injected failures,
// sent through the headless host to the built module. Shared by the fuzzer
// and the regression test.
//
// An input is read as a list of operations, one byte naming each and the
// bytes after it its arguments:
//   set a slider through the host (a value within its range), or hand the
//   effect any value at all through a proxy between host and module; make
//   the k-th call of a host function fail, fail from then on, or leave its
//   result null; refuse a suite; change how the host presents itself (no
//   basic suite, another application, an abort code, a pixel format not the
//   world's, its own OpenGL context); send About, parameter set-up, UI
//   update, a click or user change, global set-up or set-down, a frame of
//   any small size and depth on the main thread or a render thread, or any
//   selector without its records.
// Loads that would take long (a busy loop past a few million steps, more
// than two GPU rounds, a memory block the machine could hold) are skipped,
// and so is every global set-down of an input after its first (each makes
// every render thread build its programs again).
//
// After every command the promises the effect keeps are checked: nothing
// escapes the entry point, the host finds nothing its own injected
// failures do not explain, no work is asked of the host after the first
// failing call but clean-up, a failing call makes the command fail (with
// its code when nothing else can fail), every parameter is checked in and
// a successful frame's output equals its input. A broken promise aborts
// with its name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// The module file the host loads, loaded at once; set once, before the
// first input.
void SetModulePath(std::string path);

// Runs one input. The host, its render threads and the module stay loaded
// from one input to the next; each input starts from a host set up with
// its parameters declared, no fault planned and default options.
void RunCommandInput(const std::uint8_t* data, std::size_t size);

// Operations and commands run so far.
struct CommandCounts {
  std::int64_t operations = 0;
  std::int64_t commands = 0;
};
CommandCounts Counts();

}  // namespace fuzz
