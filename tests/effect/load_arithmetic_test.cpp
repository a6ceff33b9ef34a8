/*
 * Table-driven checks of the arithmetic behind load blocks. TruncateToInt32 turns a double into a
 * saturated int32, and BlockElementCount turns a whole number of GiB into a 64-bit count of
 * doubles. SafetyMarginBytes derives the bytes to keep free from the machine's total, and
 * BlockFits compares a block with what the machine can give. The count suite feeds its GiB figures
 * through TruncateToInt32 first. Each case struct has a PrintTo, and the suites have no name
 * generator, so cases are numbered.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>

#include "effect/LoadArithmetic.h"

namespace {

// Expected values truncate toward zero, saturate at the int32 bounds and give 0 for NaN.
struct TruncationCase {
  double value;
  std::int32_t expected;
};

// gtest prints a parameter through this overload, so a failing case is shown by its value instead
// of its raw bytes.
void PrintTo(const TruncationCase& c, std::ostream* os) { *os << c.value; }

class TruncateToInt32Test : public ::testing::TestWithParam<TruncationCase> {};

TEST_P(TruncateToInt32Test, TruncatesTowardZeroAndSaturates) {
  EXPECT_EQ(TruncateToInt32(GetParam().value), GetParam().expected) << GetParam().value;
}

// 2147483647.9 truncates to INT32_MAX, while 2147483648.0 is one past it and saturates;
// -2147483648.9 truncates to exactly INT32_MIN.
INSTANTIATE_TEST_SUITE_P(
    Table, TruncateToInt32Test,
    ::testing::Values(TruncationCase{2.9, 2}, TruncationCase{-0.9, 0}, TruncationCase{-1.7, -1},
                      TruncationCase{0.0, 0}, TruncationCase{-0.0, 0},
                      TruncationCase{1000000.0, 1000000}, TruncationCase{-1000.0, -1000},
                      TruncationCase{2147483647.9, INT32_MAX},
                      TruncationCase{2147483648.0, INT32_MAX},
                      TruncationCase{-2147483648.9, INT32_MIN}, TruncationCase{1e300, INT32_MAX},
                      TruncationCase{-1e300, INT32_MIN},
                      TruncationCase{std::numeric_limits<double>::infinity(), INT32_MAX},
                      TruncationCase{-std::numeric_limits<double>::infinity(), INT32_MIN},
                      TruncationCase{std::nan(""), 0}));

struct CountCase {
  double gib;
  std::int64_t expectedElements;
};

void PrintTo(const CountCase& c, std::ostream* os) { *os << c.gib << " GiB"; }

class BlockElementCountTest : public ::testing::TestWithParam<CountCase> {};

// Each GiB is 2^30 / 8 = 134,217,728 doubles, so 2.9 truncates to 2 and gives 268,435,456. 16 GiB
// gives 2,147,483,648, one past INT32_MAX, so the count needs 64 bits. Negative and below-1
// figures give 0.
TEST_P(BlockElementCountTest, CountsGiBOfDoublesInSixtyFourBits) {
  EXPECT_EQ(BlockElementCount(TruncateToInt32(GetParam().gib)), GetParam().expectedElements)
      << GetParam().gib;
}

// Render block and leak block share the count.
INSTANTIATE_TEST_SUITE_P(
    Table, BlockElementCountTest,
    ::testing::Values(CountCase{-1, 0}, CountCase{-0.7, 0}, CountCase{-1000, 0}, CountCase{0, 0},
                      CountCase{0.7, 0}, CountCase{0.9, 0}, CountCase{1.5, 134'217'728},
                      CountCase{2.9, 268'435'456}, CountCase{15, 2'013'265'920},
                      CountCase{16, 2'147'483'648}, CountCase{33, 4'429'185'024},
                      CountCase{1000, 134'217'728'000}));

constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;

struct MarginCase {
  std::uint64_t total;
  std::uint64_t margin;
};

void PrintTo(const MarginCase& c, std::ostream* os) { *os << c.total << " bytes"; }

class SafetyMarginTest : public ::testing::TestWithParam<MarginCase> {};

// The margin is the larger of total / 10 and 1 GiB. 10 GiB gives exactly 1 GiB, 10 GiB + 10 bytes
// gives 1 GiB + 1, and UINT64_MAX gives UINT64_MAX / 10 without overflow.
TEST_P(SafetyMarginTest, TenthOfTheMachineAtLeastOneGiB) {
  EXPECT_EQ(SafetyMarginBytes(GetParam().total), GetParam().margin);
}

INSTANTIATE_TEST_SUITE_P(Table, SafetyMarginTest,
                         ::testing::Values(MarginCase{0, kGiB}, MarginCase{4 * kGiB, kGiB},
                                           MarginCase{10 * kGiB, kGiB},
                                           MarginCase{10 * kGiB + 10, kGiB + 1},
                                           MarginCase{24 * kGiB, 24 * kGiB / 10},
                                           MarginCase{UINT64_MAX, UINT64_MAX / 10}));

// Doubles in the block, bytes available, bytes granted but not yet written, bytes to keep free,
// and the expected verdict.
struct FitCase {
  std::int64_t count;
  std::uint64_t available;
  std::uint64_t granted;
  std::uint64_t margin;
  bool fits;
};

void PrintTo(const FitCase& c, std::ostream* os) {
  *os << c.count << " in " << c.available << " beside " << c.granted << " keeping " << c.margin;
}

class BlockFitsTest : public ::testing::TestWithParam<FitCase> {};

// The table expects a fit when count × 8 + granted + margin ≤ available. 134,217,728 doubles are
// exactly 1 GiB, so they fit in kGiB but not in kGiB − 1, and with a 1 GiB margin they need 2 GiB.
TEST_P(BlockFitsTest, ComparesTheBlockWithWhatTheMachineCanGive) {
  const FitCase& c = GetParam();
  EXPECT_EQ(BlockFits(c.count, c.available, c.granted, c.margin), c.fits);
}

// A count of zero or below fits even beside UINT64_MAX granted, while UINT64_MAX granted refuses a
// single double. BlockElementCount(INT32_MAX) is about 2^58 doubles, 2^61 bytes, and fits in
// UINT64_MAX. INT64_MAX doubles, whose bytes exceed 64 bits, do not.
INSTANTIATE_TEST_SUITE_P(
    Table, BlockFitsTest,
    ::testing::Values(FitCase{0, 0, 0, kGiB, true}, FitCase{-5, 0, UINT64_MAX, kGiB, true},
                      FitCase{1, 7, 0, 0, false}, FitCase{1, 8, 0, 0, true},
                      FitCase{134'217'728, kGiB, 0, 0, true},
                      FitCase{134'217'728, kGiB - 1, 0, 0, false},
                      // The margin stays free.
                      FitCase{134'217'728, 2 * kGiB, 0, kGiB, true},
                      FitCase{134'217'728, 2 * kGiB - 1, 0, kGiB, false},
                      FitCase{1, kGiB, 0, kGiB + 1, false},
                      // Blocks granted and not yet written count.
                      FitCase{134'217'728, 3 * kGiB, kGiB, kGiB, true},
                      FitCase{134'217'728, 3 * kGiB, kGiB + 8, kGiB, false},
                      FitCase{1, 2 * kGiB, UINT64_MAX, kGiB, false},
                      FitCase{BlockElementCount(1000), 64 * kGiB, 0, kGiB, false},
                      FitCase{BlockElementCount(INT32_MAX), UINT64_MAX, 0, kGiB, true},
                      FitCase{INT64_MAX, UINT64_MAX, 0, 0, false}));

}  // namespace
