/* What the test build of the module counts of its loads, the two functions
   it exports (besides the entry point) to read and reset the counts, and
   the one that replaces its machine-memory query, so that a test plays a
   machine of any size. The shipped module counts nothing and exports none
   of them. */
#ifndef SNOOZLE_TEST_PROBE_H
#define SNOOZLE_TEST_PROBE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct SnoozleTestProbe {
  uint64_t busyLoops;              /* busy loops run (one per rendered frame) */
  uint64_t busyLoopSteps;          /* steps those loops made, in all */
  uint64_t renderBlocks;           /* render blocks allocated and written */
  int64_t lastRenderBlockElements; /* elements of the latest one */
  uint64_t lastRenderBlockBytes;   /* and its size as the allocator gave it */
  uint64_t leakBlocks;             /* leak blocks allocated, written and kept */
  const double* lastLeakBlock;     /* the latest one, still allocated */
  int64_t lastLeakBlockElements;   /* and its elements */
  /* The module's platform objects alive now (its own copy of the platform):
     rendering contexts, hidden windows, window classes, device contexts. */
  int64_t liveContexts;
  int64_t liveWindows;
  int64_t liveClasses;
  int64_t liveDeviceContexts;
} SnoozleTestProbe;

typedef void (*SnoozleReadTestProbeFunc)(SnoozleTestProbe* probe);
typedef void (*SnoozleResetTestProbeFunc)(void);

/* The machine as a played query reports it (see effect/MachineMemory.h). */
typedef struct SnoozleMachineMemory {
  uint64_t availableBytes; /* what the machine can give a new block now */
  uint64_t totalBytes;     /* the machine's physical memory */
} SnoozleMachineMemory;
typedef SnoozleMachineMemory (*SnoozleMachineMemoryQuery)(void);
/* Replaces the module's query; null restores the system's. The query is
   called on the module's threads, until it is replaced. */
typedef void (*SnoozleSetMachineMemoryQueryFunc)(SnoozleMachineMemoryQuery query);

#ifdef __cplusplus
}
#endif

#endif
