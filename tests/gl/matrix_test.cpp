#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>

#include "gl/FloatMatrix.h"

namespace {

// Parameterised cases show their name, not their bytes.
template <typename Case>
requires requires(const Case& c) { c.name; }
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

using Entries = std::array<float, 16>;

Entries EntriesOf(const Float4x4& m) {
  Entries entries{};
  for (int i = 0; i < 16; ++i) entries[static_cast<std::size_t>(i)] = m.Data()[i];
  return entries;
}

// Same value, NaN matching NaN, and the sign of a zero counting.
void ExpectSameFloat(float actual, float expected, int index) {
  if (std::isnan(expected)) {
    EXPECT_TRUE(std::isnan(actual)) << "entry " << index << " is " << actual;
    return;
  }
  EXPECT_EQ(actual, expected) << "entry " << index;
  EXPECT_EQ(std::signbit(actual), std::signbit(expected)) << "entry " << index;
}

void ExpectEntries(const Float4x4& m, const Entries& expected) {
  const Entries actual = EntriesOf(m);
  for (int i = 0; i < 16; ++i) {
    ExpectSameFloat(actual[static_cast<std::size_t>(i)], expected[static_cast<std::size_t>(i)], i);
  }
}

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

struct ProjectionCase {
  const char* name;
  std::int32_t width;
  std::int32_t height;
  Entries expected;  // storage order, column 0 first
};

class FrameProjectionTest : public testing::TestWithParam<ProjectionCase> {};

TEST_P(FrameProjectionTest, GivesTheColumnMajorEntries) {
  const ProjectionCase& c = GetParam();
  ExpectEntries(FrameProjection(c.width, c.height), c.expected);
}

// 2/1920 and 2/1080 correctly rounded to single precision.
constexpr float kSx1920 = 0.00104166672f;
constexpr float kSy1080 = 0.00185185182f;

INSTANTIATE_TEST_SUITE_P(
    Sizes, FrameProjectionTest,
    testing::Values(
        ProjectionCase{
            "Full_HD", 1920, 1080, {kSx1920, 0, 0, 0, 0, kSy1080, 0, 0, 0, 0, 1, 0, -1, -1, 0, 1}},
        ProjectionCase{"Width_1", 1, 4, {2, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1, 0, -1, -1, 0, 1}},
        // 0 x infinity is NaN: every term is taken, also the zero ones.
        ProjectionCase{
            "Width_0", 0, 4, {kInf, kNaN, kNaN, kNaN, 0, 0.5f, 0, 0, 0, 0, 1, 0, -1, -1, 0, 1}},
        ProjectionCase{
            "Height_0", 4, 0, {0.5f, 0, 0, 0, kNaN, kInf, kNaN, kNaN, 0, 0, 1, 0, -1, -1, 0, 1}}),
    [](const testing::TestParamInfo<ProjectionCase>& test) { return test.param.name; });

TEST(FrameProjection, ScaleQuotientIsTheRoundedSinglePrecisionQuotient) {
  // A divisor that a float cannot hold exactly is first rounded to float.
  const std::int32_t width = 16777217;  // 2^24 + 1 becomes 2^24
  EXPECT_EQ(FrameProjection(width, 1).Data()[0], 2.0f / 16777216.0f);
  EXPECT_EQ(FrameProjection(1920, 1080).Data()[0], 2.0f / 1920.0f);
  EXPECT_EQ(FrameProjection(1920, 1080).Data()[5], 2.0f / 1080.0f);
}

TEST(Float4x4Product, FactorOrderDecidesTheTranslationColumn) {
  const float sx = 0.25f;
  const float sy = 0.5f;
  const Float4x4 s = Float4x4::Scale(Float3(sx, sy, 1));
  const Float4x4 t = Float4x4::Translation(Float3(-1, -1, 0));

  ExpectEntries(t * s, {sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, 1, 0, -1, -1, 0, 1});
  ExpectEntries(s * t, {sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, 1, 0, -sx, -sy, 0, 1});
}

TEST(Float4x4Product, UnitWPicksColumnThreeAndTranslationMovesAPoint) {
  const Float4x4 m(Float4(1, 2, 3, 4), Float4(5, 6, 7, 8), Float4(9, 10, 11, 12),
                   Float4(13, 14, 15, 16));
  const Float4 column3 = m * Float4::UnitW();
  EXPECT_EQ(column3.X(), 13);
  EXPECT_EQ(column3.Y(), 14);
  EXPECT_EQ(column3.Z(), 15);
  EXPECT_EQ(column3.W(), 16);

  const Float4 moved = Float4x4::Translation(Float3(0.5f, -2, 8)) * Float4(1, 2, 3, 1);
  EXPECT_EQ(moved.X(), 1.5f);
  EXPECT_EQ(moved.Y(), 0);
  EXPECT_EQ(moved.Z(), 11);
  EXPECT_EQ(moved.W(), 1);
}

// One row of ones against (1e8, 1, -1e8, 1): the float result of the row's
// sum depends on the order and width of the additions. Each alternative is
// worked out beside the expectation.
TEST(Float4x4Product, SumsTheTermsLeftToRightInSinglePrecision) {
  const Float4x4 m(Float4(1, 0, 0, 0), Float4(1, 0, 0, 0), Float4(1, 0, 0, 0), Float4(1, 0, 0, 0));
  const float x = 1e8f, y = 1.0f, z = -1e8f, w = 1.0f;
  // Left to right: 1e8 + 1 rounds back to 1e8, then 1e8 - 1e8 = 0, then 1.
  EXPECT_EQ((m * Float4(x, y, z, w)).X(), 1.0f);
  // What other orders give for the same terms: right to left 0, in pairs 0,
  // in double precision 2.
  volatile float vx = x, vy = y, vz = z, vw = w;
  EXPECT_EQ(((vw + vz) + vy) + vx, 0.0f);
  EXPECT_EQ((vx + vy) + (vz + vw), 0.0f);
  EXPECT_EQ(static_cast<float>(double{vx} + double{vy} + double{vz} + double{vw}), 2.0f);
}

// A second term a x a after a first term c: a x a = 1 + 2^-11 + 2^-24
// exactly, which rounds to 1 + 2^-11, and c = -(1 + 2^-11) cancels it. A
// fused multiply-add of the second term keeps the 2^-24.
TEST(Float4x4Product, RoundsEachProductBeforeAddingIt) {
  const float a = 1.0f + 0x1p-12f;
  const float c = -(1.0f + 0x1p-11f);
  const Float4x4 m(Float4(c, 0, 0, 0), Float4(a, 0, 0, 0), Float4(0, 0, 0, 0), Float4(0, 0, 0, 0));
  EXPECT_EQ((m * Float4(1, a, 0, 0)).X(), 0.0f);
  volatile float va = a, vc = c;
  EXPECT_EQ(std::fma(va, va, vc), 0x1p-24f) << "what the fused form would give";
}

// The product of two matrices: column j of A x B is A times column j of B.
// A x B and B x A differ in the first two columns.
TEST(Float4x4Product, ColumnOfTheProductIsTheLeftMatrixTimesTheRightsColumn) {
  const Float4x4 a(Float4(1, 2, 0, 0), Float4(3, 4, 0, 0), Float4(0, 0, 1, 0), Float4(0, 0, 0, 1));
  const Float4x4 b(Float4(5, 6, 0, 0), Float4(7, 8, 0, 0), Float4(0, 0, 1, 0), Float4(0, 0, 0, 1));
  // Rows of A are (1, 3) and (2, 4); columns of B (5, 6) and (7, 8).
  ExpectEntries(a * b, {23, 34, 0, 0, 31, 46, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
  ExpectEntries(b * a, {19, 22, 0, 0, 43, 50, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
}

TEST(Float4, SetXYZKeepsWAndCopiesAllFour) {
  Float4 v(1, 2, 3, 4);
  v.SetXYZ(Float3(5, 6, 7)).SetW(8);
  Float4 copy(0, 0, 0, 0);
  copy = v;
  EXPECT_EQ(copy.X(), 5);
  EXPECT_EQ(copy.Y(), 6);
  EXPECT_EQ(copy.Z(), 7);
  EXPECT_EQ(copy.W(), 8);
  EXPECT_EQ(Float4(Float3(1, 2, 3), 9).W(), 9);
}

}  // namespace
