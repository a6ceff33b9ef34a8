// The probe the test build of the module exports: tests find it with dlsym
// on the loaded module and read the load counters through it.
#include "LoadCounters.h"
#include "PlatformTestHooks.h"

extern "C" __attribute__((visibility("default"))) void SnoozleReadTestProbe(
    SnoozleTestProbe* probe) {
  if (probe != nullptr) {
    *probe = load_counters::Read();
    const platform_hooks::LiveObjects live = platform_hooks::CountLiveObjects();
    probe->liveContexts = live.contexts;
    probe->liveWindows = live.windows;
    probe->liveClasses = live.classes;
    probe->liveDeviceContexts = live.deviceContexts;
  }
}

extern "C" __attribute__((visibility("default"))) void SnoozleResetTestProbe() {
  load_counters::Reset();
}
