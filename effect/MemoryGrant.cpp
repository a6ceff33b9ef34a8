#include "MemoryGrant.h"

#include <mutex>

#include "LoadArithmetic.h"
#include "MachineMemory.h"

namespace {

std::mutex gGrantMutex;
std::uint64_t gGrantedBytes = 0;  // guarded by gGrantMutex

}  // namespace

MemoryGrant::MemoryGrant(std::int64_t count) {
  if (count <= 0) {
    granted_ = true;
    return;
  }
  // The machine is asked under the same lock under which grants are given
  // back: a block written meanwhile shows either in its grant or in the
  // machine's figure, never in neither.
  const std::lock_guard<std::mutex> lock(gGrantMutex);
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
  const std::lock_guard<std::mutex> lock(gGrantMutex);
  gGrantedBytes -= bytes_;
}

std::uint64_t OutstandingGrantBytes() {
  const std::lock_guard<std::mutex> lock(gGrantMutex);
  return gGrantedBytes;
}
