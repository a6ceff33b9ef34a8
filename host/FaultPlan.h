// Fault injection: make the k-th call of a named callback or suite function
// fail with a chosen code, or "succeed" while leaving its out-pointer null;
// refuse named suites; leave records out of the commands. Calls are counted
// per function name from 1, over the host's life (or since reset()).
// Thread-safe.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/FX_Interface.h"
#include "sdk/ThreadSafety.h"

namespace fxhost {

struct FaultAction {
  enum class Kind { kFail, kNullResult };
  Kind kind = Kind::kFail;
  FX_Err code = FX_Err_NONE;  // returned for kFail; kNullResult returns 0
};

// Records a host hands in with a command, which a careless host may leave
// out (hand in as null).
enum class HostRecord {
  kOutData,              // the out-data of every command
  kUtils,                // in_data.utils, the utility callbacks
  kPreRenderInput,       // the smart pre-render extra's input
  kPreRenderOutput,      // the smart pre-render extra's output
  kPreRenderCallbacks,   // the smart pre-render extra's cb
  kSmartRenderCallbacks  // the smart render extra's cb
};

// The record's name, for messages.
const char* record_name(HostRecord record);
// Every record in the order above.
inline constexpr HostRecord kAllHostRecords[] = {HostRecord::kOutData,
                                                 HostRecord::kUtils,
                                                 HostRecord::kPreRenderInput,
                                                 HostRecord::kPreRenderOutput,
                                                 HostRecord::kPreRenderCallbacks,
                                                 HostRecord::kSmartRenderCallbacks};

class FaultPlan {
 public:
  // The nth call (1-based) of function returns code.
  void fail_call(std::string_view function, int nth, FX_Err code);
  // Every call of function from the nth on returns code.
  void fail_from(std::string_view function, int nth, FX_Err code);
  // The nth call of function reports success but leaves its out-pointer
  // null (an effect or stream reference, a pixel address, a world).
  void null_result(std::string_view function, int nth);
  // AcquireSuite refuses the suite (every version) with code.
  void refuse_suite(std::string_view suite_name, FX_Err code = FX_Err_BAD_CALLBACK_PARAM);
  // Every command from now on gets null instead of the record.
  void leave_out(HostRecord record);
  void reset();  // forgets every fault and every count

  // Called by the host at the start of each call: counts it and says what
  // to do instead of the normal work, if anything.
  std::optional<FaultAction> on_call(std::string_view function);
  std::optional<FX_Err> suite_refusal(std::string_view suite_name) const;
  bool left_out(HostRecord record) const;
  // Calls of function seen so far.
  int calls(std::string_view function) const;

 private:
  struct Rule {
    int first = 0;
    int last = 0;  // 0: no end
    FaultAction action;
  };
  mutable Mutex mutex_;
  std::map<std::string, std::vector<Rule>, std::less<>> rules_ GUARDED_BY(mutex_);
  std::map<std::string, int, std::less<>> counts_ GUARDED_BY(mutex_);
  std::map<std::string, FX_Err, std::less<>> refused_suites_ GUARDED_BY(mutex_);
  std::set<HostRecord> left_out_ GUARDED_BY(mutex_);
};

}  // namespace fxhost
