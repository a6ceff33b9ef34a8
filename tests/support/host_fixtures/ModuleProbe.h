// The load counters of a loaded test build of the module, read through the
// probe it exports (TestProbe.h), and its machine-memory query. The module is found among the
// libraries this process has loaded, by its path; nothing is loaded here.
#pragma once

#include <string>

#include "effect/TestProbe.h"

class ModuleProbe {
 public:
  // The probe of the module loaded from `path`. Throws std::runtime_error
  // when no such module is loaded or it exports no probe (the shipped one).
  explicit ModuleProbe(const std::string& path);

  // Whether the module loaded from `path` exports a probe (false also when
  // it is not loaded).
  static bool Exported(const std::string& path);

  SnoozleTestProbe Read() const;
  void Reset() const;
  // Makes the module ask `query` for the machine's memory; null makes it
  // ask the system again.
  void SetMachineMemoryQuery(SnoozleMachineMemoryQuery query) const;

 private:
  SnoozleReadTestProbeFunc read_ = nullptr;
  SnoozleResetTestProbeFunc reset_ = nullptr;
  SnoozleSetMachineMemoryQueryFunc setQuery_ = nullptr;
};
