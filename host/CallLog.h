// A thread-safe record of every call the module makes into the host, in
// the order the calls were made.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "sdk/FX_Interface.h"
#include "sdk/ThreadSafety.h"

namespace fxhost {

struct CallRecord {
  std::string function;    // a name from CallNames.h
  std::thread::id thread;  // the calling thread
  FX_Cmd command = -1;     // the command in progress on that thread, -1 for none
  std::string text;        // a name argument: suite name, parameter name, format
  // Key integer arguments by name, e.g. {"index", 9}, {"flag", 2},
  // {"version", 1}, {"checkout_id", 0}, {"cmd", 24}.
  std::vector<std::pair<std::string, int64_t>> args;
  FX_Err result = FX_Err_NONE;
  bool injected = false;  // the result came from fault injection

  // The named argument, or nullopt.
  std::optional<int64_t> arg(std::string_view key) const;
};

class CallLog {
 public:
  void record(CallRecord record);
  // Everything recorded so far, in order.
  std::vector<CallRecord> records() const;
  // The records of one function, in order.
  std::vector<CallRecord> records_of(std::string_view function) const;
  // Records of the functions named, in order (others left out).
  std::vector<CallRecord> records_of(std::initializer_list<std::string_view> functions) const;
  size_t count(std::string_view function) const;
  size_t size() const;
  void clear();

 private:
  mutable Mutex mutex_;
  std::vector<CallRecord> records_ GUARDED_BY(mutex_);
};

}  // namespace fxhost
