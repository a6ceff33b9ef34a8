#include "MemoryGrant.h"

#include "LoadArithmetic.h"
#include "MachineMemory.h"
#include "ThreadSafety.h"

namespace {

Mutex gGrantMutex;
std::uint64_t gGrantedBytes GUARDED_BY(gGrantMutex) = 0;

// The analysis leaves constructors and destructors out: the lock is taken in
// these functions, which it checks.
std::uint64_t TakeGrant(std::int64_t count) {
  // The machine is asked under the same lock under which grants are given
  // back: a block written meanwhile shows either in its grant or in the
  // machine's figure, never in neither.
  const MutexLock lock(gGrantMutex);
  const MachineMemory machine = QueryMachineMemory();
  if (!BlockFits(count, machine.availableBytes, gGrantedBytes,
                 SafetyMarginBytes(machine.totalBytes))) {
    return 0;
  }
  const std::uint64_t bytes = static_cast<std::uint64_t>(count) * kBytesPerElement;
  gGrantedBytes += bytes;
  return bytes;
}

void GiveGrantBack(std::uint64_t bytes) {
  const MutexLock lock(gGrantMutex);
  gGrantedBytes -= bytes;
}

}  // namespace

MemoryGrant::MemoryGrant(std::int64_t count) {
  if (count <= 0) {
    granted_ = true;
    return;
  }
  bytes_ = TakeGrant(count);
  granted_ = bytes_ != 0;
}

MemoryGrant::~MemoryGrant() {
  if (bytes_ != 0) {
    GiveGrantBack(bytes_);
  }
}

std::uint64_t OutstandingGrantBytes() {
  const MutexLock lock(gGrantMutex);
  return gGrantedBytes;
}
