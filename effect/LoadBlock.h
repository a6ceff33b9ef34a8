// Memory blocks that load the machine: allocated under the memory policy
// and written element by element so that every page is really touched.
#pragma once

#include <cstdint>
#include <memory>

#include "sdk/FX_Interface.h"

enum class BlockContent {
  kZeros,   // every element 0.0 (the render's block)
  kIndices  // element k holds k (the leak button's block)
};

// Allocates `count` doubles and writes them in order from the first to the
// last. Returns 0 with the block in `block` (empty for a count of 0 or
// less), or FX_Err_OUT_OF_MEMORY with nothing allocated or written when the
// block does not fit beside the blocks being granted on other threads with
// the machine's safety margin kept free (see MemoryGrant), or when the
// allocation fails; then, given out_data, the host's return message says
// how much was asked and how much the machine could give.
FX_Err AllocateLoadBlock(std::int64_t count, BlockContent content, std::unique_ptr<double[]>& block,
                         const FX_InData* in_data = nullptr, FX_OutData* out_data = nullptr);

// Writes the block's elements in order; the stores survive the optimiser.
void WriteLoadBlock(double* block, std::int64_t count, BlockContent content);
