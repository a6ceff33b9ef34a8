// The module's folder from the path the host reports, and the UTF-16 to
// narrow conversion under it.
#include <gtest/gtest.h>

#include <string>

#include "effect/ModuleFolder.h"

namespace {

// The path ReportPath hands to the module. The callback's arguments carry nothing to find it by,
// so each test sets it before calling.
std::u16string gReportedPath;

// Answers only the wide executable-path request, copying the path with its terminating zero into
// the caller's buffer; any other request is refused.
FX_Err ReportPath(FX_ProgPtr, int32_t which, void* data) {
  if (which != FX_PlatData_EXE_FILE_PATH_W) {
    return FX_Err_BAD_CALLBACK_PARAM;
  }
  std::char_traits<char16_t>::copy(static_cast<char16_t*>(data), gReportedPath.c_str(),
                                   gReportedPath.size() + 1);
  return FX_Err_NONE;
}

// Refuses every request, as a host that reports no path.
FX_Err RefusePath(FX_ProgPtr, int32_t, void*) { return FX_Err_BAD_CALLBACK_PARAM; }

struct FolderCase {
  const char16_t* path;
  const char* folder;
};

class ModuleFolderPathTest : public ::testing::TestWithParam<FolderCase> {};

// The folder ends at the later of the last '\\' and '/', so "/opt/a\\b/c.fxm" gives "/opt/a\\b/".
// A path with no separator gets a '\\' appended, so "" gives "\\". Non-ASCII characters come back
// in UTF-8.
TEST_P(ModuleFolderPathTest, EndsAtTheLastSeparatorAndKeepsIt) {
  gReportedPath = GetParam().path;
  // Value-initialised so every other callback is null; only get_platform_data is set.
  FX_UtilCallbacks utils{};
  utils.get_platform_data = ReportPath;
  FX_InData in_data{};
  in_data.utils = &utils;
  EXPECT_EQ(ModuleFolderPath(&in_data), GetParam().folder);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ModuleFolderPathTest,
    ::testing::Values(FolderCase{u"C:\\Effects\\Sample.fxm", "C:\\Effects\\"},
                      FolderCase{u"C:\\Effects\\", "C:\\Effects\\"},
                      FolderCase{u"Sample.fxm", "Sample.fxm\\"}, FolderCase{u"", "\\"},
                      FolderCase{u"/opt/effects/RurozeraSnoozle.fxm", "/opt/effects/"},
                      FolderCase{u"/RurozeraSnoozle.fxm", "/"},
                      FolderCase{u"/opt/a\\b/c.fxm", "/opt/a\\b/"},
                      FolderCase{u"/opt/a/b\\c.fxm", "/opt/a/b\\"},
                      FolderCase{u"/opt/\u00e9t\u00e9/x.fxm", "/opt/\xc3\xa9t\xc3\xa9/"}));

TEST(ModuleFolderPath, HostThatGivesNoPathGivesABackslash) {
  FX_UtilCallbacks utils{};
  utils.get_platform_data = RefusePath;
  FX_InData in_data{};
  in_data.utils = &utils;
  EXPECT_EQ(ModuleFolderPath(&in_data), "\\");
}

TEST(ModuleFolderPath, LongestPathTheHostWritesFits) {
  // 1 + (FX_MAX_PATH − 8) + 6 characters make FX_MAX_PATH − 1, so with its terminator the path
  // fills a buffer of FX_MAX_PATH exactly.
  gReportedPath = u"/" + std::u16string(FX_MAX_PATH - 8, u'a') + u"/b.fxm";
  ASSERT_EQ(gReportedPath.size() + 1, static_cast<std::size_t>(FX_MAX_PATH));
  FX_UtilCallbacks utils{};
  utils.get_platform_data = ReportPath;
  FX_InData in_data{};
  in_data.utils = &utils;
  EXPECT_EQ(ModuleFolderPath(&in_data), "/" + std::string(FX_MAX_PATH - 8, 'a') + "/");
}

struct ConversionCase {
  const char* name;
  std::u16string wide;
  std::string narrow;
};

class WideToAnsiStringTest : public ::testing::TestWithParam<ConversionCase> {};

// A surrogate pair becomes one four-byte sequence. A surrogate without its partner becomes the
// same three-byte sequence in every case, and the characters around it are kept.
TEST_P(WideToAnsiStringTest, ConvertsToUtf8) {
  EXPECT_EQ(WideToAnsiString(GetParam().wide.c_str()), GetParam().narrow);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, WideToAnsiStringTest,
    ::testing::Values(
        ConversionCase{"Empty", u"", ""}, ConversionCase{"Ascii", u"C:\\x", "C:\\x"},
        ConversionCase{"TwoBytes", u"\u00e9", "\xc3\xa9"},
        ConversionCase{"ThreeBytes", u"\u20ac", "\xe2\x82\xac"},
        ConversionCase{"SurrogatePair", u"\U0001F600", "\xf0\x9f\x98\x80"},
        ConversionCase{"LoneHighSurrogate", std::u16string{u'a', char16_t(0xD83D), u'b'},
                       "a\xef\xbf\xbd"
                       "b"},
        ConversionCase{"LoneLowSurrogate", std::u16string{char16_t(0xDE00)}, "\xef\xbf\xbd"},
        ConversionCase{"HighSurrogateAtTheEnd", std::u16string{u'x', char16_t(0xD800)},
                       "x\xef\xbf\xbd"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
