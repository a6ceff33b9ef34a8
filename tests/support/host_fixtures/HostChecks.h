// Checks shared by the reliability tests and the command fuzzer: what the
// first-error rule makes of a command's calls, and which host findings a
// test's own injected failures explain.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/CallLog.h"
#include "host/Host.h"
#include "sdk/FX_Interface.h"

namespace checks {

// Every callback and suite function the host can fail.
const std::vector<std::string_view>& AllHostFunctions();

// A host call whose result the effect ignores: a failure of it leaves the
// command's code alone.
bool ResultIgnored(std::string_view function);

// A clean-up call: made whatever the code, also after a failure.
bool CleanUp(std::string_view function);

// The code a failing call gives the command: 516 for a suite refused to the
// command's suite handler, 13 for the world suite the GPU stage holds
// through a scoped suite, 4 for a pixel address left null, otherwise the
// host's own code. Nullopt when the call's failure does not count.
std::optional<FX_Err> CodeOf(const fxhost::CallRecord& record, bool nullResult);

// An injected fault whose effect is a null out-pointer: the function and
// its call number, counted since the fault plan was reset.
struct NullInjection {
  std::string function;
  int nth = 0;
};

// The records since the fault plan was reset, and where in them one
// command's records begin: the calls of that command are those from
// `from` on that carry its selector.
struct CommandRecords {
  const std::vector<fxhost::CallRecord>& records;
  FX_Cmd command;
  std::size_t from = 0;
};

// What the first-error rule gives for one command: the code of the first
// of its calls whose failure counts, or 0.
FX_Err FirstErrorCode(const CommandRecords& command, const std::vector<NullInjection>& nulls);

// Whether any call of the command failed in a way that counts.
bool AnyCountedFailure(const CommandRecords& command, const std::vector<NullInjection>& nulls);

// Host calls the command made after its first counted failure that are no
// clean-up (each "function" or "function:index"). Empty when the command
// stopped asking the host for work at its first error.
std::vector<std::string> CallsAfterFirstError(const CommandRecords& command,
                                              const std::vector<NullInjection>& nulls);

// The host's findings less those that the test's own injected failures
// explain: a failed check-in leaves its record checked out in the host's
// eyes, a failed release its suite acquired, a failed disposal its
// reference alive.
std::vector<std::string> UnexplainedFindings(const std::vector<std::string>& findings,
                                             const std::vector<fxhost::CallRecord>& records);

}  // namespace checks
