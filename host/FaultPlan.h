// Fault injection: make the k-th call of a named callback or suite function
// fail with a chosen code, or "succeed" while leaving its out-pointer null;
// refuse named suites. Calls are counted per function name from 1, over
// the host's life (or since reset()). Thread-safe.
#pragma once

#include <FX_Interface.h>

#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace fxhost {

struct FaultAction {
  enum class Kind { kFail, kNullResult };
  Kind kind = Kind::kFail;
  FX_Err code = FX_Err_NONE;  // returned for kFail; kNullResult returns 0
};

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
  void reset();  // forgets every fault and every count

  // Called by the host at the start of each call: counts it and says what
  // to do instead of the normal work, if anything.
  std::optional<FaultAction> on_call(std::string_view function);
  std::optional<FX_Err> suite_refusal(std::string_view suite_name) const;
  // Calls of function seen so far.
  int calls(std::string_view function) const;

 private:
  struct Rule {
    int first = 0;
    int last = 0;  // 0: no end
    FaultAction action;
  };
  mutable std::mutex mutex_;
  std::map<std::string, std::vector<Rule>, std::less<>> rules_;
  std::map<std::string, int, std::less<>> counts_;
  std::map<std::string, FX_Err, std::less<>> refused_suites_;
};

}  // namespace fxhost
