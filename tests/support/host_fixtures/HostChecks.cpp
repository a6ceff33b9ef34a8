/*
 * Applies the first-error rule to a host call log. OfCommand picks one command's records from a
 * starting index and marks those a null injection targets, matched by function and per-function
 * call number. CodeOf maps a record to the code its failure gives the command, or nullopt when it
 * does not count. FirstErrorCode, AnyCountedFailure and CallsAfterFirstError walk that selection
 * in order. UnexplainedFindings drops host findings that a matching injected failure accounts for.
 */
#include "tests/support/host_fixtures/HostChecks.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>

#include "host/CallNames.h"

namespace checks {
namespace call = fxhost::call;

// Built once on first call; kEntryPoint is not listed, since it is the effect's entry call rather
// than a host function.
const std::vector<std::string_view>& AllHostFunctions() {
  static const std::vector<std::string_view> functions = {
      call::kAddParam,
      call::kCheckoutParam,
      call::kCheckinParam,
      call::kAbort,
      call::kFill,
      call::kCopy,
      call::kSprintf,
      call::kStrcpy,
      call::kGetPlatformData,
      call::kHostDisposeHandle,
      call::kGetPixelData8,
      call::kGetPixelData16,
      call::kCheckoutLayer,
      call::kCheckoutLayerPixels,
      call::kCheckoutOutput,
      call::kAcquireSuite,
      call::kReleaseSuite,
      call::kSuiteSprintf,
      call::kSuiteStrcpy,
      call::kGetNewEffectForEffect,
      call::kGetNewEffectStreamByIndex,
      call::kDisposeStream,
      call::kSetDynamicStreamFlag,
      call::kUpdateParamUI,
      call::kDisposeEffect,
      call::kGetPixelFormat,
      call::kIterateFloat,
  };
  return functions;
}

// kEntryPoint is listed so that the entry call itself never sets the command's code.
bool ResultIgnored(std::string_view function) {
  return function == call::kFill || function == call::kCopy || function == call::kSprintf ||
         function == call::kStrcpy || function == call::kSuiteSprintf ||
         function == call::kSuiteStrcpy || function == call::kGetPlatformData ||
         function == call::kHostDisposeHandle || function == call::kReleaseSuite ||
         function == call::kEntryPoint;
}

bool CleanUp(std::string_view function) {
  return function == call::kCheckinParam || function == call::kDisposeStream ||
         function == call::kDisposeEffect || function == call::kReleaseSuite ||
         function == call::kEntryPoint;
}

// Checks run in order: ignored functions first, then suite acquisition, then null pixel addresses,
// then the host's result. Example: a kGetPixelData8 that returned FX_Err_NONE but was injected a
// null pointer gives FX_Err_OUT_OF_MEMORY.
std::optional<FX_Err> CodeOf(const fxhost::CallRecord& record, bool nullResult) {
  if (ResultIgnored(record.function)) {
    return std::nullopt;
  }
  if (record.function == call::kAcquireSuite) {
    if (record.result == FX_Err_NONE && !nullResult) {
      return std::nullopt;
    }
    // An acquisition counts when it failed, or when it succeeded with a null table. The world
    // suite gets the refused code; any other suite gets the missing-suite code.
    return record.text == kFXWorldSuite ? FX_Err_SUITE_REFUSED : FX_Err_MISSING_SUITE;
  }
  if (nullResult &&
      (record.function == call::kGetPixelData8 || record.function == call::kGetPixelData16)) {
    return FX_Err_OUT_OF_MEMORY;
  }
  if (record.result == FX_Err_NONE) {
    return std::nullopt;
  }
  return record.result;
}

namespace {

// The records of one command, each with whether it is a null injection.
std::vector<std::pair<const fxhost::CallRecord*, bool>> OfCommand(
    const CommandRecords& command, const std::vector<NullInjection>& nulls) {
  std::vector<std::pair<const fxhost::CallRecord*, bool>> result;
  std::map<std::string, int, std::less<>> seen;
  for (std::size_t i = 0; i < command.records.size(); ++i) {
    const fxhost::CallRecord& record = command.records[i];
    // Counted over every record before the skip test, including earlier commands and entry calls,
    // so nth follows the fault plan's numbering. For example, the third kCheckoutParam overall has
    // nth 3 even if it is this command's first.
    const int nth = ++seen[record.function];
    // Skips records before `from`, records of other commands, and the entry call.
    if (i < command.from || record.command != command.command ||
        record.function == call::kEntryPoint) {
      continue;
    }
    const bool isNull = std::any_of(nulls.begin(), nulls.end(), [&](const NullInjection& null) {
      return null.function == record.function && null.nth == nth;
    });
    result.emplace_back(&record, isNull);
  }
  return result;
}

}  // namespace

// Only the first counted failure decides; later failures in the same command do not change the
// code.
FX_Err FirstErrorCode(const CommandRecords& command, const std::vector<NullInjection>& nulls) {
  for (const auto& [record, isNull] : OfCommand(command, nulls)) {
    if (const auto code = CodeOf(*record, isNull)) {
      return *code;
    }
  }
  return FX_Err_NONE;
}

bool AnyCountedFailure(const CommandRecords& command, const std::vector<NullInjection>& nulls) {
  for (const auto& [record, isNull] : OfCommand(command, nulls)) {
    if (CodeOf(*record, isNull)) {
      return true;
    }
  }
  return false;
}

std::vector<std::string> CallsAfterFirstError(const CommandRecords& command,
                                              const std::vector<NullInjection>& nulls) {
  std::vector<std::string> after;
  bool failed = false;
  for (const auto& [record, isNull] : OfCommand(command, nulls)) {
    // The failing call is never listed, because `failed` is updated only after this check.
    // Clean-up calls after a failure are expected and left out.
    if (failed && !CleanUp(record->function)) {
      const auto index = record->arg("index");
      // An "index" argument is appended, so checkouts of different parameters stay
      // distinguishable.
      after.push_back(index ? record->function + ":" + std::to_string(*index) : record->function);
    }
    failed = failed || CodeOf(*record, isNull).has_value();
  }
  return after;
}

std::vector<std::string> UnexplainedFindings(const std::vector<std::string>& findings,
                                             const std::vector<fxhost::CallRecord>& records) {
  // Searches the whole record list, not just one command, for an injected failure of the function.
  const auto injected = [&](std::string_view function) {
    return std::any_of(records.begin(), records.end(), [&](const fxhost::CallRecord& r) {
      return r.injected && r.function == function;
    });
  };
  // Each entry pairs the function whose injected failure explains a finding with a phrase the
  // finding's text contains.
  const std::pair<std::string_view, std::string_view> explained[] = {
      {call::kCheckinParam, "checked out and not checked in"},
      {call::kReleaseSuite, "more than released"},
      {call::kDisposeStream, "was not disposed"},
      {call::kDisposeEffect, "an effect reference was not disposed"},
  };
  std::vector<std::string> unexplained;
  for (const std::string& finding : findings) {
    const bool isExplained =
        std::any_of(std::begin(explained), std::end(explained), [&](const auto& entry) {
          // A finding is explained only when its text has the phrase and that same function had an
          // injected failure.
          return finding.find(entry.second) != std::string::npos && injected(entry.first);
        });
    if (!isExplained) {
      unexplained.push_back(finding);
    }
  }
  return unexplained;
}

}  // namespace checks
