// WideCharToMultiByte: UTF-16 to UTF-8 with the usual length and size rules.
#include <gtest/gtest.h>

#include <string>

#include "platform/Win32Platform.h"

namespace {

// One conversion: name becomes the test's suffix, narrow is the expected UTF-8 without its
// terminator, and replaced is the flag the conversion must report.
struct Case {
  const char* name;
  std::u16string wide;
  std::string narrow;
  bool replaced;
};

class WideCharToMultiByteTest : public ::testing::TestWithParam<Case> {};

TEST_P(WideCharToMultiByteTest, ConvertsWithTheTerminatingZero) {
  const Case& textCase = GetParam();
  // Length -1 converts through the terminator, and a null buffer asks only for the size: for "abc"
  // that is 3 + 1 = 4.
  const int needed =
      WideCharToMultiByte(CP_ACP, 0, textCase.wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
  ASSERT_EQ(needed, static_cast<int>(textCase.narrow.size()) + 1);
  // Filled with '?' and with replaced set to -1, so unwritten bytes or an unset flag show up as
  // mismatches.
  std::string buffer(static_cast<std::size_t>(needed), '?');
  BOOL replaced = -1;
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, textCase.wide.c_str(), -1, buffer.data(), needed,
                                nullptr, &replaced),
            needed);
  EXPECT_EQ(buffer, textCase.narrow + '\0');
  EXPECT_EQ(replaced, textCase.replaced ? TRUE : FALSE);
}

// Each unpaired surrogate, as in LowBeforeHigh and LoneHigh, becomes its own three-byte sequence
// and sets the flag, so two give six bytes; the 'a' after the lone high unit still converts. The
// lambda names each instance by its name field.
INSTANTIATE_TEST_SUITE_P(
    Texts, WideCharToMultiByteTest,
    ::testing::Values(Case{"Empty", u"", "", false}, Case{"Ascii", u"abc", "abc", false},
                      Case{"TwoBytes", u"\u00ff", "\xc3\xbf", false},
                      Case{"ThreeBytes", u"\uffee", "\xef\xbf\xae", false},
                      Case{"FourBytes", u"\U0010FFFF", "\xf4\x8f\xbf\xbf", false},
                      Case{"LowBeforeHigh", std::u16string{char16_t(0xDC00), char16_t(0xD800)},
                           "\xef\xbf\xbd\xef\xbf\xbd", true},
                      Case{"LoneHigh", std::u16string{char16_t(0xD800), u'a'},
                           "\xef\xbf\xbd"
                           "a",
                           true}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(WideCharToMultiByte, GivenLengthConvertsExactlyThatManyUnitsWithoutZero) {
  const char16_t text[] = u"abcd";
  char buffer[4] = {'x', 'x', 'x', 'x'};
  // An explicit length of 2 converts just "ab" and writes no terminator, so the last two bytes
  // keep their 'x'.
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, text, 2, buffer, 4, nullptr, nullptr), 2);
  EXPECT_EQ(std::string(buffer, 4), "abxx");
  // A pair cut by the length is an unpaired surrogate.
  const char16_t pair[] = u"\U0001F600";
  // A length of 1 takes only the first unit of the pair, which converts on its own to three bytes.
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, pair, 1, nullptr, 0, nullptr, nullptr), 3);
}

TEST(WideCharToMultiByte, RefusesBadArgumentsAndSmallBuffers) {
  char buffer[2];
  // "abc" with its terminator needs 4 bytes but the buffer has 2, so the call fails rather than
  // truncating.
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"abc", -1, buffer, 2, nullptr, nullptr), 0);
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, nullptr, -1, nullptr, 0, nullptr, nullptr), 0);
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"a", 0, nullptr, 0, nullptr, nullptr), 0);
  // Lengths below -1 are refused, as are zero lengths, null sources, a null buffer with a nonzero
  // size, a negative size and the code page 1252.
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"a", -2, nullptr, 0, nullptr, nullptr), 0);
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"a", -1, nullptr, 2, nullptr, nullptr), 0);
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"a", -1, buffer, -1, nullptr, nullptr), 0);
  EXPECT_EQ(WideCharToMultiByte(1252, 0, u"a", -1, nullptr, 0, nullptr, nullptr), 0);
}

}  // namespace
