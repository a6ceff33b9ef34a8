#include "LoadBlock.h"

#include <new>

#include "LoadCounters.h"
#include "MemoryGrant.h"

namespace {

// Tells the compiler that memory behind `pointer` may be read or changed
// here: neither the allocation nor the stores can be dropped or fused.
inline void MemoryBarrier(const void* pointer) { asm volatile("" : : "r"(pointer) : "memory"); }

}  // namespace

void WriteLoadBlock(double* block, std::int64_t count, BlockContent content) {
  MemoryBarrier(block);
  if (content == BlockContent::kZeros) {
    for (std::int64_t k = 0; k < count; ++k) {
      block[k] = 0.0;
    }
  } else {
    for (std::int64_t k = 0; k < count; ++k) {
      block[k] = static_cast<double>(k);
    }
  }
  MemoryBarrier(block);
#if SNOOZLE_TEST_HOOKS
  if (content == BlockContent::kZeros) {
    load_counters::AddRenderBlock(block, count);
  } else {
    load_counters::AddLeakBlock(block, count);
  }
#endif
}

FX_Err AllocateLoadBlock(std::int64_t count, BlockContent content,
                         std::unique_ptr<double[]>& block) {
  block.reset();
  if (count <= 0) {
    return FX_Err_NONE;
  }
  // Held until the block is fully written, or until it turns out that it
  // cannot be allocated.
  const MemoryGrant grant(count);
  if (!grant.granted()) {
    return FX_Err_OUT_OF_MEMORY;
  }
  double* raw = new (std::nothrow) double[static_cast<std::size_t>(count)];
  if (raw == nullptr) {
    return FX_Err_OUT_OF_MEMORY;
  }
  WriteLoadBlock(raw, count, content);
  block.reset(raw);
  return FX_Err_NONE;
}
