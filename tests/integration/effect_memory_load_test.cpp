// The memory loads, measured in the resident memory of this process (the
// module runs inside it). Needs a few GiB: runs under the memory lock.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "ProcessInfo.h"
#include "WorldOps.h"
#include "effect_host_fixture.h"

namespace {

namespace call = fxhost::call;
constexpr std::int64_t kGiB = std::int64_t{1} << 30;
// The kernel's resident counts lag by a few pages per thread; an unwritten
// block would be short by the whole GiB.
constexpr std::int64_t kWrittenGiB = kGiB - (16 << 20);

// Resident bytes now, from /proc/self/statm.
std::int64_t ResidentBytes() {
  long pages = 0, resident = 0;
  std::FILE* file = std::fopen("/proc/self/statm", "r");
  if (file == nullptr) return -1;
  const int read = std::fscanf(file, "%ld %ld", &pages, &resident);
  std::fclose(file);
  return read == 2 ? static_cast<std::int64_t>(resident) * sysconf(_SC_PAGESIZE) : -1;
}

using LeakButtonTest = EffectHostTest;

TEST_F(LeakButtonTest, BelowOneGiBNothingIsAllocated) {
  for (const double gib : {0.0, 0.7, -0.7, -1.0, -1000.0}) {
    host().set_param("Memory Usage (GB)", gib);
    const std::int64_t before = ResidentBytes();
    const fxhost::CommandResult result = host().click("Memory Leak");
    EXPECT_EQ(result.err, FX_Err_NONE) << gib;
    EXPECT_LT(ResidentBytes() - before, 64 << 20) << gib;
    const FX_OutData zero{};
    EXPECT_EQ(std::memcmp(&result.out, &zero, sizeof(zero)), 0) << "out-data untouched";
  }
  EXPECT_EQ(host().log().count(call::kAcquireSuite), 0u);
}

TEST_F(LeakButtonTest, BlockLargerThanTheMachineCanGiveIsRefused) {
  host().set_param("Memory Usage (GB)", 1000);
  const std::int64_t before = ResidentBytes();
  EXPECT_EQ(host().click("Memory Leak").err, FX_Err_OUT_OF_MEMORY);
  EXPECT_LT(ResidentBytes() - before, 64 << 20);
}

TEST_F(LeakButtonTest, OtherParametersAllocateNothing) {
  host().set_param("Memory Usage (GB)", 1);
  const std::int64_t before = ResidentBytes();
  for (const int index : {0, 1, 5, 7, 12, -1, 99}) {
    EXPECT_EQ(host().user_changed_param(index).err, FX_Err_NONE) << index;
  }
  EXPECT_LT(ResidentBytes() - before, 64 << 20);
}

TEST_F(LeakButtonTest, NoBasicSuiteEndsWith516BeforeAnything) {
  host().set_param("Memory Usage (GB)", 1);
  host().options().basic_suite = false;
  const std::int64_t before = ResidentBytes();
  EXPECT_EQ(host().click("Memory Leak").err, FX_Err_MISSING_SUITE);
  EXPECT_LT(ResidentBytes() - before, 64 << 20);
}

TEST_F(LeakButtonTest, TwoClicksKeepTwoBlocks) {
  host().set_param("Memory Usage (GB)", 1.9);
  const std::int64_t before = ResidentBytes();
  ASSERT_EQ(host().click("Memory Leak").err, FX_Err_NONE);
  const std::int64_t afterOne = ResidentBytes();
  ASSERT_EQ(host().click("Memory Leak").err, FX_Err_NONE);
  const std::int64_t afterTwo = ResidentBytes();
  EXPECT_GE(afterOne - before, kWrittenGiB) << "the first block stays written and allocated";
  EXPECT_GE(afterTwo - afterOne, kWrittenGiB) << "the second one adds to it";
}

TEST_F(EffectHostTest, RenderBlockIsWrittenAndFreedWithinTheFrame) {
  host().set_param("Memory Usage (GB)", 1.5);
  const fxhost::World input = fxhost::make_test_pattern(8, 8, fxhost::Depth::k8);
  fxhost::World output(8, 8, fxhost::Depth::k8);
  const std::int64_t before = ResidentBytes();

  ASSERT_TRUE(host().render_frame(input, output).ok());

  EXPECT_GE(static_cast<std::int64_t>(fxhost::peak_resident_bytes()) - before, kWrittenGiB)
      << "one GiB was really written during the frame";
  EXPECT_LT(ResidentBytes() - before, 64 << 20) << "and freed before the render returned";
  EXPECT_EQ(Count(call::kCheckinParam), 13u);
}

}  // namespace
