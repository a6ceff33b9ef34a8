#include "effect/MemoryGrant.h"

#include "effect/LoadArithmetic.h"
#include "effect/MachineMemory.h"
#include "sdk/ThreadSafety.h"

namespace {

Mutex gGrantMutex;
std::uint64_t gGrantedBytes GUARDED_BY(gGrantMutex) = 0;

// What a block could take at the check: the machine's available memory less
// the margin and the grants outstanding.
std::uint64_t RoomBytes(const MachineMemory& machine, std::uint64_t granted) {
  const std::uint64_t margin = SafetyMarginBytes(machine.totalBytes);
  if (margin > machine.availableBytes || granted > machine.availableBytes - margin) return 0;
  return machine.availableBytes - margin - granted;
}

// The analysis leaves constructors and destructors out: the lock is taken in
// these functions, which it checks. Returns the bytes granted (0: refused)
// and sets `room` to what a block could take.
std::uint64_t TakeGrant(std::int64_t count, std::uint64_t& room) {
  // The machine is asked under the same lock under which grants are given
  // back: a block written meanwhile shows either in its grant or in the
  // machine's figure, never in neither.
  const MutexLock lock(gGrantMutex);
  const MachineMemory machine = QueryMachineMemory();
  room = RoomBytes(machine, gGrantedBytes);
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
  bytes_ = TakeGrant(count, roomBytes_);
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
