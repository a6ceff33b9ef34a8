// The memory loads, observed two ways: through the load counters of the
// module's test build (how many blocks, how many elements each, the size the
// allocator gave, and the leak block's contents read in place, since it
// stays allocated in this process), and in the resident memory of this
// process, where the module runs. Needs a few GiB: runs under the memory
// lock.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>

#include "host/WorldOps.h"
#include "tests/integration/effect_host_fixture.h"
#include "tests/support/host_fixtures/ModuleProbe.h"
#include "tests/support/process/ProcessStats.h"

namespace {

namespace call = fxhost::call;
using process_stats::ResidentBytes;

constexpr std::int64_t kGiB = std::int64_t{1} << 30;
constexpr std::int64_t kElementsOfOneGiB = std::int64_t{1} << 27;
// The allocator hands out whole pages for a block this large, with a header
// in front: a block of more than this beyond what was asked is another one.
constexpr std::uint64_t kAllocatorSlack = 64 << 10;
// The kernel's resident counts lag by a few pages per thread; an unwritten
// block would be short by the whole GiB.
constexpr std::int64_t kWrittenGiB = kGiB - (16 << 20);
// Resident memory beyond a block's own bytes while it is written: an eighth
// of the block for the address checker's shadow memory, when it runs, and
// this much for the rest. A block twice as large, or a second one, is far
// beyond.
constexpr std::int64_t kResidentSlack = 64 << 20;

using MemoryLoadTest = ProbedHostTest;

// ---- the render's block ----------------------------------------------------

struct BlockCase {
  const char* name;
  double gib;             // "Memory Usage (GB)"
  std::int64_t elements;  // of the block, 0 for none
};

void PrintTo(const BlockCase& c, std::ostream* os) { *os << c.gib << " GB"; }

class RenderBlockTest : public MemoryLoadTest, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(RenderBlockTest, FrameWritesOneBlockOfTheAskedSizeAndFreesIt) {
  const BlockCase& c = GetParam();
  host().set_param("Memory Usage (GB)", c.gib);
  const bool peakReset = process_stats::ResetPeakResident();
  const std::int64_t residentBefore = ResidentBytes();
  const SnoozleTestProbe before = Counters();

  ASSERT_TRUE(RenderSmallFrame().ok());

  const SnoozleTestProbe after = Counters();
  EXPECT_EQ(after.leakBlocks, before.leakBlocks);
  EXPECT_LT(ResidentBytes() - residentBefore, 64 << 20) << "nothing kept after the frame";
  EXPECT_EQ(Count(call::kCheckinParam), 13u);
  if (c.elements == 0) {
    EXPECT_EQ(after.renderBlocks, before.renderBlocks) << "no block at all";
    return;
  }
  EXPECT_EQ(after.renderBlocks - before.renderBlocks, 1u);
  EXPECT_EQ(after.lastRenderBlockElements, c.elements);
  const auto bytes = static_cast<std::int64_t>(c.elements * sizeof(double));
  EXPECT_GE(after.lastRenderBlockBytes, static_cast<std::uint64_t>(bytes));
  EXPECT_LE(after.lastRenderBlockBytes, static_cast<std::uint64_t>(bytes) + kAllocatorSlack);
  // Every page written during the frame, and no more than the block.
  if (!peakReset) return;
  const std::int64_t peak = process_stats::PeakResidentBytes() - residentBefore;
  EXPECT_GE(peak, bytes - (16 << 20)) << "the whole block was written during the frame";
  EXPECT_LE(peak, bytes + bytes / 8 + kResidentSlack) << "and no more than the block";
}

INSTANTIATE_TEST_SUITE_P(Sizes, RenderBlockTest,
                         ::testing::Values(BlockCase{"Minus1000", -1000, 0},
                                           BlockCase{"Minus0_9", -0.9, 0}, BlockCase{"Zero", 0, 0},
                                           BlockCase{"Zero_9", 0.9, 0},
                                           BlockCase{"One_5", 1.5, kElementsOfOneGiB},
                                           BlockCase{"Two", 2, 2 * kElementsOfOneGiB}),
                         [](const ::testing::TestParamInfo<BlockCase>& test) {
                           return std::string(test.param.name);
                         });

// ---- the leak button's block -------------------------------------------------

using LeakButtonTest = MemoryLoadTest;

TEST_F(LeakButtonTest, BelowOneGiBNothingIsAllocated) {
  for (const double gib : {0.0, 0.7, -0.7, -1.0, -1000.0}) {
    host().set_param("Memory Usage (GB)", gib);
    const SnoozleTestProbe before = Counters();
    const std::int64_t residentBefore = ResidentBytes();
    const fxhost::CommandResult result = host().click("Memory Leak");
    EXPECT_EQ(result.err, FX_Err_NONE) << gib;
    EXPECT_EQ(Counters().leakBlocks, before.leakBlocks) << gib;
    EXPECT_LT(ResidentBytes() - residentBefore, 64 << 20) << gib;
    const FX_OutData zero{};
    EXPECT_EQ(std::memcmp(&result.out, &zero, sizeof(zero)), 0) << "out-data untouched";
  }
  EXPECT_EQ(host().log().count(call::kAcquireSuite), 0u);
}

// A block past what the machine can give is refused, by the render and by
// the button alike, with nothing written and a message for the user that
// names what was asked and what the machine could give.
TEST_F(MemoryLoadTest, BlockLargerThanTheMachineCanGiveIsRefusedWithWhatItCanGive) {
  host().set_param("Memory Usage (GB)", 1000);
  for (const bool click : {false, true}) {
    SCOPED_TRACE(click ? "Memory Leak" : "render");
    const SnoozleTestProbe before = Counters();
    const std::int64_t residentBefore = ResidentBytes();
    const fxhost::CommandResult result =
        click ? host().click("Memory Leak") : RenderSmallFrame().failed_or_last();
    EXPECT_EQ(result.err, FX_Err_OUT_OF_MEMORY);
    EXPECT_EQ(Counters().leakBlocks, before.leakBlocks);
    EXPECT_EQ(Counters().renderBlocks, before.renderBlocks);
    EXPECT_LT(ResidentBytes() - residentBefore, 64 << 20);
    EXPECT_TRUE(result.error_flag());
    const std::string asked = "Memory Usage (GB) asks for 1000.0 GiB, more than this machine";
    EXPECT_EQ(result.return_msg.rfind(asked, 0), 0u) << result.return_msg;
    double canGive = -1;
    const auto now = result.return_msg.find("now: ");
    ASSERT_NE(now, std::string::npos) << result.return_msg;
    ASSERT_EQ(std::sscanf(result.return_msg.c_str() + now, "now: %lf GiB", &canGive), 1);
    EXPECT_GE(canGive, 0.0);
    EXPECT_LT(canGive, 1000.0);
  }
}

TEST_F(LeakButtonTest, OtherParametersAllocateNothing) {
  host().set_param("Memory Usage (GB)", 1);
  const SnoozleTestProbe before = Counters();
  const std::int64_t residentBefore = ResidentBytes();
  for (const int index : {0, 1, 5, 7, 12, -1, 99}) {
    EXPECT_EQ(host().user_changed_param(index).err, FX_Err_NONE) << index;
  }
  EXPECT_EQ(Counters().leakBlocks, before.leakBlocks);
  EXPECT_LT(ResidentBytes() - residentBefore, 64 << 20);
}

TEST_F(LeakButtonTest, NoBasicSuiteEndsWith516BeforeAnything) {
  host().set_param("Memory Usage (GB)", 1);
  host().options().basic_suite = false;
  const SnoozleTestProbe before = Counters();
  const std::int64_t residentBefore = ResidentBytes();
  EXPECT_EQ(host().click("Memory Leak").err, FX_Err_MISSING_SUITE);
  EXPECT_EQ(Counters().leakBlocks, before.leakBlocks);
  EXPECT_LT(ResidentBytes() - residentBefore, 64 << 20);
}

// Every element of a leak block, read where the module left it: each holds
// its own index. Returns how many do not.
std::int64_t ElementsNotTheirIndex(const double* block, std::int64_t count) {
  std::int64_t wrong = 0;
  for (std::int64_t k = 0; k < count; ++k) wrong += block[k] != static_cast<double>(k) ? 1 : 0;
  return wrong;
}

// A leak block of the asked size, as the allocator gave it.
void ExpectOneGiBBlock(const SnoozleTestProbe& counters) {
  ASSERT_NE(counters.lastLeakBlock, nullptr);
  EXPECT_EQ(counters.lastLeakBlockElements, kElementsOfOneGiB);
  const std::uint64_t bytes = malloc_usable_size(const_cast<double*>(counters.lastLeakBlock));
  EXPECT_GE(bytes, static_cast<std::uint64_t>(kGiB));
  EXPECT_LE(bytes, static_cast<std::uint64_t>(kGiB) + kAllocatorSlack);
}

TEST_F(LeakButtonTest, EveryClickKeepsAWrittenBlockHoldingEachElementsIndex) {
  host().set_param("Memory Usage (GB)", 1.9);
  const SnoozleTestProbe before = Counters();
  const std::int64_t residentBefore = ResidentBytes();

  ASSERT_EQ(host().click("Memory Leak").err, FX_Err_NONE);
  const SnoozleTestProbe first = Counters();
  const std::int64_t afterOne = ResidentBytes();
  // Read only a block that is still there.
  ASSERT_GE(afterOne - residentBefore, kWrittenGiB) << "the first block stays written";
  ASSERT_EQ(first.leakBlocks - before.leakBlocks, 1u);
  EXPECT_EQ(first.renderBlocks, before.renderBlocks);
  ExpectOneGiBBlock(first);
  EXPECT_EQ(ElementsNotTheirIndex(first.lastLeakBlock, first.lastLeakBlockElements), 0);

  ASSERT_EQ(host().click("Memory Leak").err, FX_Err_NONE);
  const SnoozleTestProbe second = Counters();
  const std::int64_t afterTwo = ResidentBytes();
  ASSERT_GE(afterTwo - afterOne, kWrittenGiB) << "the second one adds to it";
  ASSERT_EQ(second.leakBlocks - before.leakBlocks, 2u);
  ExpectOneGiBBlock(second);
  EXPECT_NE(first.lastLeakBlock, second.lastLeakBlock) << "a new block, the first one kept";
  EXPECT_EQ(ElementsNotTheirIndex(second.lastLeakBlock, second.lastLeakBlockElements), 0);
  EXPECT_EQ(ElementsNotTheirIndex(first.lastLeakBlock, first.lastLeakBlockElements), 0)
      << "the first block is still there, unchanged";

  EXPECT_LE(afterOne - residentBefore, kGiB + kGiB / 8 + kResidentSlack) << "and is no larger";
}

}  // namespace
