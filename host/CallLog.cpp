/*
 * Keeps call records under one mutex. Every reader works while holding that mutex and returns a
 * copy, so other threads can keep appending while a caller inspects the result.
 */
#include "host/CallLog.h"

#include <algorithm>

namespace fxhost {

// The search is a linear scan, and when a key appears twice the first match wins.
std::optional<int64_t> CallRecord::arg(std::string_view key) const {
  for (const auto& [name, value] : args) {
    if (name == key) return value;
  }
  return std::nullopt;
}

void CallLog::record(CallRecord record) {
  MutexLock lock(mutex_);
  records_.push_back(std::move(record));
}

std::vector<CallRecord> CallLog::records() const {
  MutexLock lock(mutex_);
  // A copy is returned, which stays valid after the lock is released.
  return records_;
}

std::vector<CallRecord> CallLog::records_of(std::string_view function) const {
  // Delegates to the list form, passing a list with one name.
  return records_of({function});
}

std::vector<CallRecord> CallLog::records_of(
    std::initializer_list<std::string_view> functions) const {
  MutexLock lock(mutex_);
  std::vector<CallRecord> out;
  for (const CallRecord& r : records_) {
    // Records come back in the log's order, not in the order of the names, and an empty list
    // yields nothing.
    if (std::find(functions.begin(), functions.end(), r.function) != functions.end()) {
      out.push_back(r);
    }
  }
  return out;
}

size_t CallLog::count(std::string_view function) const {
  MutexLock lock(mutex_);
  return static_cast<size_t>(
      std::count_if(records_.begin(), records_.end(),
                    [&](const CallRecord& r) { return r.function == function; }));
}

size_t CallLog::size() const {
  MutexLock lock(mutex_);
  return records_.size();
}

void CallLog::clear() {
  MutexLock lock(mutex_);
  records_.clear();
}

}  // namespace fxhost
