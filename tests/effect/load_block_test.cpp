#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "effect/LoadArithmetic.h"
#include "effect/LoadBlock.h"
#include "effect/MachineMemory.h"
#include "effect/MemoryGrant.h"

// Let the sanitizers' allocators refuse an impossible size by returning
// null, as the ordinary allocator does, instead of ending the process.
#if defined(__SANITIZE_ADDRESS__)
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options() {
  return "allocator_may_return_null=1";
}
#endif
#if defined(__SANITIZE_THREAD__)
extern "C" __attribute__((visibility("default"))) const char* __tsan_default_options() {
  return "allocator_may_return_null=1";
}
#endif

namespace {

constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;

// The machine the query reports; total 0 gives the margin's floor.
std::uint64_t gPretendAvailable = 0;
std::uint64_t gPretendTotal = 0;
MachineMemory PretendMachine() { return MachineMemory{gPretendAvailable, gPretendTotal}; }

class LoadBlockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gPretendTotal = 0;
    SetMachineMemoryQuery(&PretendMachine);
  }
  void TearDown() override {
    SetMachineMemoryQuery(nullptr);
    EXPECT_EQ(OutstandingGrantBytes(), 0u) << "every grant given back";
  }
};

TEST_F(LoadBlockTest, NoCountAllocatesNothing) {
  gPretendAvailable = 0;
  for (const std::int64_t count : {std::int64_t{0}, std::int64_t{-1}, std::int64_t{INT64_MIN}}) {
    std::unique_ptr<double[]> block(new double[1]);
    EXPECT_EQ(AllocateLoadBlock(count, BlockContent::kZeros, block), FX_Err_NONE) << count;
    EXPECT_EQ(block, nullptr) << count;
  }
}

// The block and the margin must both fit into what the machine can give:
// a tenth of the machine, or 1 GiB on a machine of less than 10 GiB.
TEST_F(LoadBlockTest, BlockMustLeaveTheSafetyMarginFree) {
  constexpr std::int64_t kCount = 1024;
  constexpr std::uint64_t kBytes = kCount * sizeof(double);
  for (const std::uint64_t total : {std::uint64_t{0}, 4 * kGiB, 10 * kGiB, 64 * kGiB}) {
    const std::uint64_t margin = total / 10 > kGiB ? total / 10 : kGiB;
    for (const auto content : {BlockContent::kZeros, BlockContent::kIndices}) {
      SCOPED_TRACE(testing::Message()
                   << "total " << total << ", content " << static_cast<int>(content));
      gPretendTotal = total;
      gPretendAvailable = margin + kBytes - 1;
      std::unique_ptr<double[]> block;
      EXPECT_EQ(AllocateLoadBlock(kCount, content, block), FX_Err_OUT_OF_MEMORY);
      EXPECT_EQ(block, nullptr);

      gPretendAvailable = margin + kBytes;
      EXPECT_EQ(AllocateLoadBlock(kCount, content, block), FX_Err_NONE);
      EXPECT_NE(block, nullptr);
    }
  }
}

// A block granted and not yet written (another thread's, still writing)
// counts against the next one; once given back, the next one fits.
TEST_F(LoadBlockTest, BlocksGrantedElsewhereCountUntilGivenBack) {
  constexpr std::int64_t kCount = 1 << 17;  // 1 MiB
  constexpr std::uint64_t kBytes = kCount * sizeof(double);
  gPretendAvailable = kGiB + kBytes + kBytes / 2;  // the margin and one and a half blocks
  std::unique_ptr<double[]> block;
  {
    const MemoryGrant other(kCount);
    ASSERT_TRUE(other.granted());
    EXPECT_EQ(OutstandingGrantBytes(), kBytes);
    EXPECT_EQ(AllocateLoadBlock(kCount, BlockContent::kIndices, block), FX_Err_OUT_OF_MEMORY);
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(OutstandingGrantBytes(), kBytes) << "a refused block holds no grant";
  }
  EXPECT_EQ(AllocateLoadBlock(kCount, BlockContent::kIndices, block), FX_Err_NONE);
  EXPECT_NE(block, nullptr);
  EXPECT_EQ(OutstandingGrantBytes(), 0u) << "a written block's pages count in the machine";
}

// Two threads ask at the same moment for blocks that fit one at a time but
// not together. The query lets the two checks meet inside it, as they do
// when nothing keeps them apart; a sound check keeps the second one out
// until the first one is granted (the first then waits here in vain). The
// first block may be written, and its grant given back, before the second
// check: as its pages would on a real machine, a block handed back to its
// thread shows in the machine's figure from then on. The blocks are large
// (64 MiB, new pages every time), so that a grant given back before its
// block is written leaves the other check a long moment to miss it.
TEST_F(LoadBlockTest, TwoBlocksAskedForAtOnceThatDoNotFitTogether) {
  constexpr std::int64_t kCount = 1 << 23;
  constexpr std::uint64_t kBytes = kCount * sizeof(double);
  static std::mutex mutex;
  static std::condition_variable arrived;
  static int inside = 0;
  static std::uint64_t blocksHeld = 0;
  inside = 0;
  blocksHeld = 0;
  SetMachineMemoryQuery([] {
    std::unique_lock<std::mutex> lock(mutex);
    ++inside;
    arrived.notify_all();
    arrived.wait_for(lock, std::chrono::milliseconds(500), [] { return inside >= 2; });
    return MachineMemory{kGiB + kBytes + kBytes / 2 - blocksHeld * kBytes, 0};
  });

  // A render's block beside a click's.
  const BlockContent contents[2] = {BlockContent::kZeros, BlockContent::kIndices};
  FX_Err codes[2] = {-1, -1};
  std::unique_ptr<double[]> blocks[2];
  std::vector<std::thread> threads;
  for (int t = 0; t < 2; ++t) {
    threads.emplace_back([&, t] {
      codes[t] = AllocateLoadBlock(kCount, contents[t], blocks[t]);
      const std::lock_guard<std::mutex> lock(mutex);
      blocksHeld += blocks[t] != nullptr;
    });
  }
  for (std::thread& thread : threads) thread.join();

  EXPECT_EQ((codes[0] == FX_Err_NONE) + (codes[1] == FX_Err_NONE), 1) << "one block granted";
  for (int t = 0; t < 2; ++t) {
    EXPECT_TRUE(codes[t] == FX_Err_NONE || codes[t] == FX_Err_OUT_OF_MEMORY) << codes[t];
    EXPECT_EQ(blocks[t] != nullptr, codes[t] == FX_Err_NONE) << "the other one allocated nothing";
  }
}

TEST_F(LoadBlockTest, FailedAllocationReturnsOutOfMemory) {
  // The query claims plenty; the allocator cannot give 2^60 bytes.
  gPretendAvailable = UINT64_MAX;
  std::unique_ptr<double[]> block;
  EXPECT_EQ(AllocateLoadBlock(std::int64_t{1} << 57, BlockContent::kZeros, block),
            FX_Err_OUT_OF_MEMORY);
  EXPECT_EQ(block, nullptr);
}

// Pages of [begin, begin + bytes) that are resident, out of those wholly inside.
std::pair<std::size_t, std::size_t> ResidentPages(const void* begin, std::size_t bytes) {
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto start = (reinterpret_cast<std::uintptr_t>(begin) + page - 1) / page * page;
  const auto end = (reinterpret_cast<std::uintptr_t>(begin) + bytes) / page * page;
  const std::size_t pages = (end - start) / page;
  std::vector<unsigned char> resident(pages);
  if (mincore(reinterpret_cast<void*>(start), end - start, resident.data()) != 0) {
    return {0, pages};
  }
  std::size_t count = 0;
  for (const unsigned char r : resident) {
    count += r & 1u;
  }
  return {count, pages};
}

TEST_F(LoadBlockTest, RealBlockIsResidentAndHoldsItsValues) {
  // 64 MiB: far above the allocator's threshold for fresh, untouched pages.
  constexpr std::int64_t kCount = std::int64_t{8} << 20;
  gPretendAvailable = UINT64_MAX;
  for (const auto content : {BlockContent::kZeros, BlockContent::kIndices}) {
    std::unique_ptr<double[]> block;
    ASSERT_EQ(AllocateLoadBlock(kCount, content, block), FX_Err_NONE);
    ASSERT_NE(block, nullptr);

    const auto [resident, pages] = ResidentPages(block.get(), kCount * sizeof(double));
    EXPECT_GT(pages, 16000u);
    EXPECT_EQ(resident, pages) << "every page of the block has been written";

    std::int64_t wrong = 0;
    for (std::int64_t k = 0; k < kCount; ++k) {
      const double expected = content == BlockContent::kZeros ? 0.0 : static_cast<double>(k);
      wrong += block[k] != expected;
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(MachineMemoryTest, SystemQueryReadsTheMachine) {
  // Available memory plus free swap; the physical memory in total.
  const MachineMemory machine = ReadMachineMemoryFromSystem();
  const std::uint64_t physical =
      static_cast<std::uint64_t>(sysconf(_SC_PHYS_PAGES)) * sysconf(_SC_PAGESIZE);
  EXPECT_GT(machine.availableBytes, 0u);
  EXPECT_LE(machine.availableBytes, physical + (std::uint64_t{1} << 40));
  EXPECT_GE(machine.totalBytes, physical / 2);
  EXPECT_LE(machine.totalBytes, physical);
  EXPECT_GT(QueryMachineMemory().totalBytes, 0u);
}

}  // namespace
