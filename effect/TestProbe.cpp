// The probe the test build of the module exports: tests find it with dlsym
// on the loaded module, read the load counters through it and replace the
// machine-memory query.
#include "effect/TestProbe.h"

#include <atomic>

#include "effect/LoadCounters.h"
#include "effect/MachineMemory.h"
#include "platform/PlatformTestHooks.h"

namespace {

// The test's own query, kept apart because it returns SnoozleMachineMemory; atomic because module
// threads read it.
std::atomic<SnoozleMachineMemoryQuery> gProbeQuery{nullptr};

MachineMemory AskTheProbesQuery() {
  const SnoozleMachineMemoryQuery query = gProbeQuery.load();
  if (query == nullptr) {
    // A thread that fetched the hook just before a clear can see the cleared query here, and then
    // gets the system's figure.
    return ReadMachineMemoryFromSystem();
  }
  const SnoozleMachineMemory machine = query();
  return MachineMemory{machine.availableBytes, machine.totalBytes};
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void SnoozleReadTestProbe(
    SnoozleTestProbe* probe) {
  if (probe != nullptr) {
    const load_counters::Counts counts = load_counters::Read();
    *probe = SnoozleTestProbe{};
    probe->busyLoops = counts.busyLoops;
    probe->busyLoopSteps = counts.busyLoopSteps;
    probe->renderBlocks = counts.renderBlocks;
    probe->lastRenderBlockElements = counts.lastRenderBlockElements;
    probe->lastRenderBlockBytes = counts.lastRenderBlockBytes;
    probe->leakBlocks = counts.leakBlocks;
    probe->lastLeakBlock = counts.lastLeakBlock;
    probe->lastLeakBlockElements = counts.lastLeakBlockElements;
    const platform_hooks::LiveObjects live = platform_hooks::CountLiveObjects();
    probe->liveContexts = live.contexts;
    probe->liveWindows = live.windows;
    probe->liveClasses = live.classes;
    probe->liveDeviceContexts = live.deviceContexts;
  }
}

// Resets the load counters only; the live platform object counts are read fresh on each read.
extern "C" __attribute__((visibility("default"))) void SnoozleResetTestProbe() {
  load_counters::Reset();
}

extern "C" __attribute__((visibility("default"))) void SnoozleSetMachineMemoryQuery(
    SnoozleMachineMemoryQuery query) {
  // Stored before the hook is installed, so the adapter never finds the hook set without this
  // query.
  gProbeQuery.store(query);
  SetMachineMemoryQuery(query != nullptr ? &AskTheProbesQuery : nullptr);
}
