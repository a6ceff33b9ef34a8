/*
 * Stores fault rules, refused suites and left-out records behind one mutex, and counts calls per
 * function name. Each setter adds or replaces an entry. on_call raises the count for a name before
 * it looks at any rule, so every call is counted, even for a name that has no rule. It then
 * returns the action of the first rule whose range holds the new count. Rules are checked in the
 * order they were added, so when two ranges overlap the earlier rule wins. reset clears rules and
 * counts together.
 */
#include "host/FaultPlan.h"

namespace fxhost {

void FaultPlan::fail_call(std::string_view function, int nth, FX_Err code) {
  MutexLock lock(mutex_);
  // first and last are both nth, so only that one call matches.
  rules_[std::string(function)].push_back({nth, nth, {FaultAction::Kind::kFail, code}});
}

void FaultPlan::fail_from(std::string_view function, int nth, FX_Err code) {
  MutexLock lock(mutex_);
  // A last of 0 marks an open range, so every call from nth onward matches.
  rules_[std::string(function)].push_back({nth, 0, {FaultAction::Kind::kFail, code}});
}

void FaultPlan::null_result(std::string_view function, int nth) {
  MutexLock lock(mutex_);
  rules_[std::string(function)].push_back({nth, nth, {FaultAction::Kind::kNullResult, 0}});
}

void FaultPlan::refuse_suite(std::string_view suite_name, FX_Err code) {
  MutexLock lock(mutex_);
  // Refusing the same suite again overwrites the earlier code rather than adding a second entry.
  refused_suites_[std::string(suite_name)] = code;
}

void FaultPlan::leave_out(HostRecord record) {
  MutexLock lock(mutex_);
  left_out_.insert(record);
}

void FaultPlan::reset() {
  MutexLock lock(mutex_);
  rules_.clear();
  counts_.clear();
  refused_suites_.clear();
  left_out_.clear();
}

std::optional<FaultAction> FaultPlan::on_call(std::string_view function) {
  MutexLock lock(mutex_);
  auto count = counts_.find(function);
  // The map compares with std::less<>, so find takes the string_view directly. A std::string key
  // is built only the first time a name is seen.
  if (count == counts_.end()) count = counts_.emplace(std::string(function), 0).first;
  const int n = ++count->second;
  const auto rules = rules_.find(function);
  if (rules == rules_.end()) return std::nullopt;
  for (const Rule& rule : rules->second) {
    // Example: with rules {3,3} and then {2,0}, call 2 gets the second rule's action. Call 3 gets
    // the first rule's action, because that rule comes first in the vector. Call 1 gets nothing.
    if (n >= rule.first && (rule.last == 0 || n <= rule.last)) return rule.action;
  }
  return std::nullopt;
}

std::optional<FX_Err> FaultPlan::suite_refusal(std::string_view suite_name) const {
  MutexLock lock(mutex_);
  const auto found = refused_suites_.find(suite_name);
  if (found == refused_suites_.end()) return std::nullopt;
  return found->second;
}

bool FaultPlan::left_out(HostRecord record) const {
  MutexLock lock(mutex_);
  return left_out_.count(record) != 0;
}

const char* record_name(HostRecord record) {
  switch (record) {
    case HostRecord::kOutData:
      return "out_data";
    case HostRecord::kUtils:
      return "in_data->utils";
    case HostRecord::kPreRenderInput:
      return "pre-render extra->input";
    case HostRecord::kPreRenderOutput:
      return "pre-render extra->output";
    case HostRecord::kPreRenderCallbacks:
      return "pre-render extra->cb";
    case HostRecord::kSmartRenderCallbacks:
      return "smart render extra->cb";
  }
  return "";
}

int FaultPlan::calls(std::string_view function) const {
  MutexLock lock(mutex_);
  const auto found = counts_.find(function);
  return found == counts_.end() ? 0 : found->second;
}

}  // namespace fxhost
