// A test that can hold only once per process (it needs a setting read at a
// library's first call, or state no earlier case may have touched) runs its
// body in a process of its own: a new run of this same program, started
// afresh, that runs only this case.
//
//   TEST(Suite, Name) {
//     EXPECT_PASSES_IN_OWN_PROCESS([] { ... the test's checks ... });
//   }
//
// The body's failures are printed by the child and fail the case; the
// program's static initialisers and the case's fixture set-up run again in
// the child before the body, and the child ends right after it (no
// tear-down, no static destructors).
#pragma once

#include <gtest/gtest.h>

#include <functional>

namespace own_process {

// Runs the body, prints each of its failures and ends the process: 0 when
// every check held, 1 when one failed.
[[noreturn]] void RunAndExit(const std::function<void()>& body);

// Makes the next death-test style case start a new run of the program
// (exec) rather than a copy of this process (fork), whose state would be
// this one's.
void UseFreshProcesses();

}  // namespace own_process

#define EXPECT_PASSES_IN_OWN_PROCESS(body)                                          \
  do {                                                                              \
    ::own_process::UseFreshProcesses();                                             \
    EXPECT_EXIT(::own_process::RunAndExit(body), ::testing::ExitedWithCode(0), ""); \
  } while (false)
