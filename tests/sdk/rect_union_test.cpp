/*
 * Table-driven checks of UnionRectInto, which writes the union into its second argument. Each case
 * starts from its own copy of the destination and compares all four edges of the result.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "sdk/RectUtils.h"

// Global, beside FX_LRect, so that the test macros find them.
inline bool operator==(const FX_LRect& a, const FX_LRect& b) {
  // Exact comparison of all four edges, so two empty rectangles with different coordinates count
  // as unequal, as the cases need.
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Lets gtest print a failing rectangle as {left,top,right,bottom} rather than as raw bytes.
inline void PrintTo(const FX_LRect& r, std::ostream* os) {
  *os << "{" << r.left << "," << r.top << "," << r.right << "," << r.bottom << "}";
}

namespace {

struct UnionCase {
  const char* what;
  FX_LRect source;
  FX_LRect destination;
  FX_LRect expected;
};

// Failure output names a case by its description only.
void PrintTo(const UnionCase& c, std::ostream* os) { *os << c.what; }

class UnionRectIntoTest : public ::testing::TestWithParam<UnionCase> {};

TEST_P(UnionRectIntoTest, GivesTheExpectedRectangle) {
  const UnionCase& c = GetParam();
  // A copy, because the parameter is const and UnionRectInto changes the rectangle it is given in
  // place.
  FX_LRect destination = c.destination;
  UnionRectInto(c.source, destination);
  EXPECT_EQ(destination, c.expected) << c.what;
}

// The expectations set the rule. A destination with zero or negative width takes the source as it
// is, even an empty one. Otherwise an empty source changes nothing. Otherwise each edge moves
// outward: {5,-5,20,5} into {0,0,10,10} gives {0,-5,20,10}.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnionRectIntoTest,
    ::testing::Values(
        UnionCase{
            "all-zero destination takes the source", {1, 2, 30, 40}, {0, 0, 0, 0}, {1, 2, 30, 40}},
        UnionCase{"zero-width destination takes the source",
                  {1, 2, 30, 40},
                  {5, 5, 5, 50},
                  {1, 2, 30, 40}},
        UnionCase{"inverted destination takes the source",
                  {1, 2, 30, 40},
                  {10, 10, 0, 20},
                  {1, 2, 30, 40}},
        UnionCase{"empty destination takes even an empty source",
                  {7, 7, 7, 9},
                  {0, 0, 0, 0},
                  {7, 7, 7, 9}},
        UnionCase{"empty source changes nothing", {3, 3, 3, 100}, {0, 0, 10, 10}, {0, 0, 10, 10}},
        UnionCase{
            "zero-height source changes nothing", {-50, 8, 50, 8}, {0, 0, 10, 10}, {0, 0, 10, 10}},
        UnionCase{"overlap grows both ways", {5, -5, 20, 5}, {0, 0, 10, 10}, {0, -5, 20, 10}},
        UnionCase{"disjoint rectangles span both",
                  {100, 100, 110, 120},
                  {0, 0, 10, 10},
                  {0, 0, 110, 120}},
        UnionCase{"contained source changes nothing", {2, 2, 4, 4}, {0, 0, 10, 10}, {0, 0, 10, 10}},
        UnionCase{
            "negative coordinates", {-20, -30, -10, -5}, {-15, -15, 5, 5}, {-20, -30, 5, 5}}));

}  // namespace
