#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "AvailableMemory.h"
#include "LoadBlock.h"

#if defined(__SANITIZE_ADDRESS__)
// Let the sanitizer's allocator refuse an impossible size by returning null,
// as the ordinary allocator does, instead of ending the process.
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options() {
  return "allocator_may_return_null=1";
}
#endif

namespace {

std::uint64_t gPretendAvailable = 0;
std::uint64_t PretendAvailable() { return gPretendAvailable; }

class LoadBlockTest : public ::testing::Test {
 protected:
  void SetUp() override { SetAvailableMemoryQuery(&PretendAvailable); }
  void TearDown() override { SetAvailableMemoryQuery(nullptr); }
};

TEST_F(LoadBlockTest, NoCountAllocatesNothing) {
  gPretendAvailable = 0;
  for (const std::int64_t count : {std::int64_t{0}, std::int64_t{-1}, std::int64_t{INT64_MIN}}) {
    std::unique_ptr<double[]> block(new double[1]);
    EXPECT_EQ(AllocateLoadBlock(count, BlockContent::kZeros, block), FX_Err_NONE) << count;
    EXPECT_EQ(block, nullptr) << count;
  }
}

TEST_F(LoadBlockTest, BlockLargerThanTheMachineCanGiveIsRefused) {
  constexpr std::int64_t kCount = 1024;
  for (const auto content : {BlockContent::kZeros, BlockContent::kIndices}) {
    gPretendAvailable = kCount * sizeof(double) - 1;
    std::unique_ptr<double[]> block;
    EXPECT_EQ(AllocateLoadBlock(kCount, content, block), FX_Err_OUT_OF_MEMORY);
    EXPECT_EQ(block, nullptr);

    gPretendAvailable = kCount * sizeof(double);
    EXPECT_EQ(AllocateLoadBlock(kCount, content, block), FX_Err_NONE);
    EXPECT_NE(block, nullptr);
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

TEST(AvailableMemoryTest, SystemQueryReadsTheMachine) {
  // Available memory plus free swap, not more than the machine has in total.
  const std::uint64_t available = ReadAvailableMemoryFromSystem();
  const std::uint64_t total =
      static_cast<std::uint64_t>(sysconf(_SC_PHYS_PAGES)) * sysconf(_SC_PAGESIZE);
  EXPECT_GT(available, 0u);
  EXPECT_LE(available, total + (std::uint64_t{1} << 40));
  EXPECT_EQ(AvailableMemoryBytes() > 0, true);
}

}  // namespace
