// The lifetime table (effect/LIFETIME.md) stays true to the sources: every
// event has its row, and every file, function, test program and test case a
// row names exists. A row's tests are named `folder/program_test:
// Suite.Case`, or `.../Suite.Case/Parameter` for one case of a
// parameterised suite; its functions `path/File.cpp: Name`.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Root against which the table and every file a row names are resolved; test programs are looked
// for under its tests folder.
const std::filesystem::path kSourceDir = SNOOZLE_SOURCE_DIR;

// Reads the whole file through its buffer. A file that cannot be opened gives an empty string, so
// a missing table reads as no rows, and the two existence tests fail on that.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// One table line: its first cell, the references in its second and last cells, and the function
// references found anywhere on the line, so functions also covers any named outside the handler
// column.
struct Row {
  std::string event;
  std::vector<std::string> handlers;   // the "Handled by" column's references
  std::vector<std::string> tests;      // the last column's references
  std::vector<std::string> functions;  // every `path: Name` in the row
};

// Splits a line into the trimmed texts between consecutive bars, skipping the opening bar at
// position 0. Text after the last bar is dropped, and only spaces are trimmed. Example: "| Load |
// `a.cpp: F` | t |" gives "Load", "`a.cpp: F`" and "t".
std::vector<std::string> Cells(const std::string& line) {
  std::vector<std::string> cells;
  std::size_t start = 1;
  for (std::size_t bar = line.find('|', start); bar != std::string::npos;
       bar = line.find('|', start)) {
    std::string cell = line.substr(start, bar - start);
    const auto first = cell.find_first_not_of(' ');
    const auto last = cell.find_last_not_of(' ');
    // A cell of spaces only has no non-space character and becomes empty.
    cells.push_back(first == std::string::npos ? "" : cell.substr(first, last - first + 1));
    start = bar + 1;
  }
  return cells;
}

// A backticked .cpp or .h path under the source root and a name. Group 1 is the path, group 2 the
// name, which may begin with '~'. Paths allow only letters, digits, '_' and '/'.
const std::regex kFunction(R"(`([A-Za-z0-9_/]+\.(?:cpp|h)): (~?[A-Za-z_][A-Za-z0-9_]*)`)");
// A backticked test reference. Group 1 is the program path of one folder level, groups 2 and 3 are
// suite and case, and group 4 is the optional parameter after '/'.
const std::regex kTest(
    R"(`([a-z_]+/[a-z_]+_test): ([A-Za-z0-9_]+)\.([A-Za-z0-9_]+)(?:/([A-Za-z0-9_]+))?`)");

// Keeps each whole match, backticks included, so the tests below can split it again with
// regex_match.
std::vector<std::string> Matches(const std::string& text, const std::regex& pattern) {
  std::vector<std::string> found;
  for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it) {
    found.push_back(it->str());
  }
  return found;
}

// The rows of the table: the lines that start with '|' past its header.
std::vector<Row> ReadTable() {
  std::istringstream text(ReadFile(kSourceDir / "effect" / "LIFETIME.md"));
  std::vector<Row> rows;
  // Stays true until the first line starting "|---", so the column titles and that separator are
  // skipped. After it, every line starting with '|' is read as a row.
  bool header = true;
  for (std::string line; std::getline(text, line);) {
    // rfind at position 0 only tests whether the line starts with '|'; other lines are passed over
    // without ending the table.
    if (line.rfind('|', 0) != 0) {
      continue;
    }
    if (header) {
      header = line.rfind("|---", 0) != 0;
      continue;
    }
    const std::vector<std::string> cells = Cells(line);
    // A row needs the event, the handler column and a last column; shorter lines are ignored.
    if (cells.size() < 3) {
      continue;
    }
    // Handlers come only from cell 1 and tests only from the last cell, while functions are
    // gathered from the whole line.
    rows.push_back(Row{cells.front(), Matches(cells[1], kFunction), Matches(cells.back(), kTest),
                       Matches(line, kFunction)});
  }
  return rows;
}

// The text of a test program's source and of the headers of its folder it
// includes (named from the source root), where suites shared by several
// programs are written.
std::string ProgramText(const std::filesystem::path& folder, const std::string& program) {
  // For folder <root>/tests/effect, own is "tests/effect/": an include of "tests/effect/Shared.h"
  // is appended, one of "effect/LoadBlock.h" is not. Includes inside appended headers are not
  // followed.
  std::string text = ReadFile(folder / (program + ".cpp"));
  // generic_string gives '/' separators, so the prefix compares with include paths written with
  // '/'.
  const std::string own = std::filesystem::relative(folder, kSourceDir).generic_string() + "/";
  const std::regex include(R"re(#include "([A-Za-z0-9_/]+\.h)")re");
  std::string headers;
  for (std::sregex_iterator it(text.begin(), text.end(), include), end; it != end; ++it) {
    const std::string header = (*it)[1].str();
    if (header.rfind(own, 0) == 0) headers += ReadFile(kSourceDir / header);
  }
  return text + headers;
}

// Whether the name (letters, digits, '_' and '~' only) occurs as a whole.
bool HasName(const std::string& text, const std::string& name) {
  // The name goes into the pattern unescaped, which the character rule allows. '~' counts as a
  // boundary, so "Foo" is found inside "~Foo", while "Load" is not found in "LoadBlock". Comments
  // count as occurrences too.
  return std::regex_search(text, std::regex("(^|[^A-Za-z0-9_])" + name + "([^A-Za-z0-9_]|$)"));
}

// Each parameter is the opening text of one event's first cell.
class LifetimeTableTest : public ::testing::TestWithParam<const char*> {};

TEST_P(LifetimeTableTest, EventHasARowNamingItsHandlerAndItsTests) {
  const std::string event = GetParam();
  int found = 0;
  for (const Row& row : ReadTable()) {
    // A prefix match, so a cell "Global set-up (first render)" counts for "Global set-up". Exactly
    // one row may start with each event.
    if (row.event.rfind(event, 0) == 0) {
      ++found;
      EXPECT_FALSE(row.handlers.empty()) << event << ": no `path: Function` handles it";
      EXPECT_FALSE(row.tests.empty()) << event << ": no test guards it";
    }
  }
  EXPECT_EQ(found, 1) << "rows for " << event;
}

// Names keep only letters and digits: "A thread's first frame" becomes "Athreadsfirstframe". The
// unsigned char cast keeps std::isalnum defined for bytes above 127.
INSTANTIATE_TEST_SUITE_P(Events, LifetimeTableTest,
                         ::testing::Values("Load", "Global set-up", "A thread's first frame",
                                           "A frame", "A thread's end", "Global set-down",
                                           "Unload after set-down", "Unload without set-down"),
                         [](const auto& testInfo) {
                           std::string name;
                           for (const char* c = testInfo.param; *c != '\0'; ++c) {
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           }
                           return name;
                         });

// An ASSERT failure returns from the whole test, so the first missing program stops the check of
// every later reference.
TEST(LifetimeTable, EveryNamedTestProgramAndCaseExists) {
  const std::vector<Row> rows = ReadTable();
  ASSERT_FALSE(rows.empty());
  for (const Row& row : rows) {
    for (const std::string& reference : row.tests) {
      SCOPED_TRACE(row.event + ": " + reference);
      std::smatch parts;
      ASSERT_TRUE(std::regex_match(reference, parts, kTest));
      // For example, `effect/load_arithmetic_test:
      // BlockFitsTest.ComparesTheBlockWithWhatTheMachineCanGive` is looked for at
      // <root>/tests/effect/load_arithmetic_test.cpp.
      const std::filesystem::path source = kSourceDir / "tests" / (parts[1].str() + ".cpp");
      ASSERT_TRUE(std::filesystem::exists(source)) << "no test program " << source;
      const std::string text = ProgramText(source.parent_path(), source.stem().string());
      // Accepts TEST, TEST_F or TEST_P with suite and case as its first two arguments, with any
      // whitespace around them.
      const std::regex declaration(R"(TEST(_F|_P)?\(\s*)" + parts[2].str() + R"(,\s*)" +
                                   parts[3].str() + R"(\s*\))");
      EXPECT_TRUE(std::regex_search(text, declaration))
          << "no case " << parts[2] << "." << parts[3] << " in " << source;
      // The parameter only has to appear as a quoted string somewhere in the program or its own
      // folder's headers, as names given by name generators do.
      if (parts[4].matched) {
        EXPECT_NE(text.find('"' + parts[4].str() + '"'), std::string::npos)
            << "no parameter named " << parts[4] << " in " << source;
      }
    }
  }
}

TEST(LifetimeTable, EveryNamedFileAndFunctionExists) {
  const std::vector<Row> rows = ReadTable();
  ASSERT_FALSE(rows.empty());
  for (const Row& row : rows) {
    for (const std::string& reference : row.functions) {
      SCOPED_TRACE(row.event + ": " + reference);
      std::smatch parts;
      ASSERT_TRUE(std::regex_match(reference, parts, kFunction));
      // These paths are relative to the source root itself, not to tests. The name only has to
      // occur somewhere in the file as a whole word.
      const std::filesystem::path file = kSourceDir / parts[1].str();
      ASSERT_TRUE(std::filesystem::exists(file)) << "no file " << file;
      EXPECT_TRUE(HasName(ReadFile(file), parts[2].str())) << "no " << parts[2] << " in " << file;
    }
  }
}

}  // namespace
