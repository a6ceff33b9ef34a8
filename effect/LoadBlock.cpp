/*
 * Allocates and writes the blocks that load memory. AllocateLoadBlock first asks MemoryGrant
 * whether the block fits beside the blocks being granted on other threads, with the margin kept
 * free. It then allocates without throwing, and only then writes every element through
 * WriteLoadBlock, so that each page is really touched. On any failure `block` stays empty, and the
 * host's return message gives the size that was asked for.
 */
#include "effect/LoadBlock.h"

#include <new>

#include "effect/LoadArithmetic.h"
#include "effect/LoadCounters.h"
#include "effect/MemoryGrant.h"
#include "sdk/HostErrorCode.h"

namespace {

// Tells the compiler that memory behind `pointer` may be read or changed
// here: neither the allocation nor the stores can be dropped or fused.
inline void MemoryBarrier(const void* pointer) { asm volatile("" : : "r"(pointer) : "memory"); }

constexpr double kBytesPerGiB = 1024.0 * 1024.0 * 1024.0;

}  // namespace

void WriteLoadBlock(double* block, std::int64_t count, BlockContent content) {
  // The barrier before the loop keeps the stores into fresh memory from being dropped; the one
  // after keeps them from being removed as never read.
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

FX_Err AllocateLoadBlock(std::int64_t count, BlockContent content, std::unique_ptr<double[]>& block,
                         const FX_InData* in_data, FX_OutData* out_data) {
  // Cleared first, so that a failure or a count of 0 or less leaves the caller with no block.
  block.reset();
  if (count <= 0) {
    return FX_Err_NONE;
  }
  // For example, 134,217,728 elements x 8 bytes / 2^30 gives 1.0 GiB; this figure is used only in
  // the messages.
  const double askedGiB =
      static_cast<double>(count) * static_cast<double>(kBytesPerElement) / kBytesPerGiB;
  // Held until the block is fully written, or until it turns out that it
  // cannot be allocated.
  const MemoryGrant grant(count);
  if (!grant.granted()) {
    SetHostErrorMessage(in_data, out_data,
                        "Memory Usage (GB) asks for %.1f GiB, more than this machine can give "
                        "now: %.1f GiB, with a margin kept free for the system; lower \"Memory "
                        "Usage (GB)\"",
                        askedGiB, static_cast<double>(grant.roomBytes()) / kBytesPerGiB);
    return FX_Err_OUT_OF_MEMORY;
  }
  // With nothrow, a failed allocation yields null instead of an exception, and it is reported like
  // a refused grant.
  double* raw = new (std::nothrow) double[static_cast<std::size_t>(count)];
  if (raw == nullptr) {
    SetHostErrorMessage(in_data, out_data,
                        "Memory Usage (GB) asks for %.1f GiB, which the system refused to "
                        "allocate; lower \"Memory Usage (GB)\"",
                        askedGiB);
    return FX_Err_OUT_OF_MEMORY;
  }
  WriteLoadBlock(raw, count, content);
  // The caller gets ownership only once the block is fully written; the grant ends when this
  // function returns.
  block.reset(raw);
  return FX_Err_NONE;
}
