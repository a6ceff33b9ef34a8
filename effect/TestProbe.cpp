// The probe the test build of the module exports: tests find it with dlsym
// on the loaded module and read the load counters through it.
#include "LoadCounters.h"

extern "C" __attribute__((visibility("default"))) void SnoozleReadTestProbe(
    SnoozleTestProbe* probe) {
  if (probe != nullptr) {
    *probe = load_counters::Read();
  }
}

extern "C" __attribute__((visibility("default"))) void SnoozleResetTestProbe() {
  load_counters::Reset();
}
