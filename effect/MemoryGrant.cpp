#include "MemoryGrant.h"

#include "LoadArithmetic.h"
#include "MachineMemory.h"
#include "ThreadSafety.h"

namespace {

Mutex gGrantMutex;
std::uint64_t gGrantedBytes GUARDED_BY(gGrantMutex) = 0;

}  // namespace

MemoryGrant::MemoryGrant(std::int64_t count) {
  if (count <= 0) {
    granted_ = true;
    return;
  }
  // The machine is asked under the same lock under which grants are given
  // back: a block written meanwhile shows either in its grant or in the
  // machine's figure, never in neither.
  const MutexLock lock(gGrantMutex);
  const MachineMemory machine = QueryMachineMemory();
  if (!BlockFits(count, machine.availableBytes, gGrantedBytes,
                 SafetyMarginBytes(machine.totalBytes))) {
    return;
  }
  bytes_ = static_cast<std::uint64_t>(count) * kBytesPerElement;
  gGrantedBytes += bytes_;
  granted_ = true;
}

MemoryGrant::~MemoryGrant() {
  if (bytes_ == 0) {
    return;
  }
  const MutexLock lock(gGrantMutex);
  gGrantedBytes -= bytes_;
}

std::uint64_t OutstandingGrantBytes() {
  const MutexLock lock(gGrantMutex);
  return gGrantedBytes;
}
