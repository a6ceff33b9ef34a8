// The project's include rules, read from the source tree itself:
//  - every project include names its file from the source root;
//  - each folder reaches only the folders below it in the layering
//    (sdk/ nothing, platform/ the lock annotations of sdk/, gl/ sdk and
//    platform, effect/ sdk, platform, gl and the module's flags of
//    resources/, resources/ sdk, host/ sdk);
//  - a header in an internal/ folder is included only by its own folder;
//  - tests outside tests/effect/ and the fuzzers reach the effect only
//    through its test headers;
//  - within a folder no include runs back up: with a source
//    and its header taken as one unit, the units' includes form no cycle.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kRoot = SNOOZLE_SOURCE_DIR;

struct Include {
  std::string from;  // the including file, from the root
  int line;
  std::string target;  // as written
};

bool IsSource(const fs::path& path) {
  const std::string ext = path.extension().string();
  return ext == ".h" || ext == ".cpp";
}

std::string TopFolder(const std::string& path) { return path.substr(0, path.find('/')); }

// The folder a file belongs to for the rules: its first folder, or for
// tests/ the first two (tests/effect, tests/support, ...).
std::string Area(const std::string& path) {
  const std::string top = TopFolder(path);
  if (top != "tests") return top;
  const auto second = path.find('/', top.size() + 1);
  return path.substr(0, second);
}

std::vector<std::string> ProjectFiles() {
  std::vector<std::string> files;
  for (const char* folder :
       {"sdk", "platform", "gl", "effect", "resources", "host", "tests", "bench", "fuzz"}) {
    for (const auto& entry : fs::recursive_directory_iterator(kRoot / folder)) {
      if (entry.is_regular_file() && IsSource(entry.path())) {
        files.push_back(fs::relative(entry.path(), kRoot).generic_string());
      }
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The file a line includes in quotes (#include "..."), or "" for none.
std::string QuotedInclude(const std::string& line) {
  std::size_t at = line.find_first_not_of(" \t");
  if (at == std::string::npos || line[at] != '#') return "";
  at = line.find_first_not_of(" \t", at + 1);
  if (at == std::string::npos || line.compare(at, 7, "include") != 0) return "";
  at = line.find_first_not_of(" \t", at + 7);
  if (at == std::string::npos || line[at] != '"') return "";
  const std::size_t end = line.find('"', at + 1);
  return end == std::string::npos ? "" : line.substr(at + 1, end - at - 1);
}

std::vector<Include> ProjectIncludes(const std::vector<std::string>& files) {
  std::vector<Include> includes;
  for (const std::string& file : files) {
    std::ifstream in(kRoot / file);
    std::string text;
    for (int line = 1; std::getline(in, text); ++line) {
      if (std::string target = QuotedInclude(text); !target.empty()) {
        includes.push_back({file, line, std::move(target)});
      }
    }
  }
  return includes;
}

class IncludeRules : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    files_ = new std::vector<std::string>(ProjectFiles());
    includes_ = new std::vector<Include>(ProjectIncludes(*files_));
  }
  static void TearDownTestSuite() {
    delete includes_;
    delete files_;
  }
  static std::string Where(const Include& include) {
    return include.from + ":" + std::to_string(include.line) + ": \"" + include.target + "\"";
  }
  static std::vector<std::string>* files_;
  static std::vector<Include>* includes_;
};
std::vector<std::string>* IncludeRules::files_ = nullptr;
std::vector<Include>* IncludeRules::includes_ = nullptr;

TEST_F(IncludeRules, SeesTheProjectsIncludes) {
  // A tree read wrong would pass every rule below.
  EXPECT_GT(files_->size(), 100u);
  EXPECT_GT(includes_->size(), 300u);
}

TEST_F(IncludeRules, EveryIncludeNamesItsFileFromTheRoot) {
  for (const Include& include : *includes_) {
    EXPECT_TRUE(fs::is_regular_file(kRoot / include.target))
        << Where(include) << " does not name a file from the source root";
  }
}

TEST_F(IncludeRules, EachFolderReachesOnlyTheLayersBelowIt) {
  const std::map<std::string, std::set<std::string>> reaches = {
      {"sdk", {"sdk"}},
      {"platform", {"platform", "sdk/ThreadSafety.h"}},
      {"gl", {"gl", "sdk", "platform"}},
      {"effect", {"effect", "gl", "sdk", "platform", "resources/ModuleFlags.h"}},
      {"resources", {"resources", "sdk"}},
      {"host", {"host", "sdk"}},
  };
  for (const Include& include : *includes_) {
    const auto rule = reaches.find(TopFolder(include.from));
    if (rule == reaches.end()) continue;  // tests, benchmarks, fuzzers
    // A rule names a whole folder or one file of it.
    EXPECT_TRUE(rule->second.count(TopFolder(include.target)) || rule->second.count(include.target))
        << Where(include) << " reaches a folder its layer may not";
  }
}

TEST_F(IncludeRules, InternalHeadersStayInTheirFolder) {
  for (const Include& include : *includes_) {
    const auto internal = include.target.find("/internal/");
    if (internal == std::string::npos) continue;
    const std::string owner = include.target.substr(0, internal + 1);
    EXPECT_EQ(include.from.rfind(owner, 0), 0u) << Where(include) << " is private to " << owner;
  }
}

TEST_F(IncludeRules, TestsAndFuzzersReachTheEffectThroughItsTestHeaders) {
  std::set<std::string> allowed;
  {
    const std::string list = SNOOZLE_EFFECT_TEST_HEADERS;
    for (std::size_t start = 0; start < list.size();) {
      const std::size_t end = std::min(list.find(',', start), list.size());
      allowed.insert(fs::relative(list.substr(start, end - start), kRoot).generic_string());
      start = end + 1;
    }
  }
  ASSERT_FALSE(allowed.empty());
  for (const Include& include : *includes_) {
    const std::string area = Area(include.from);
    const bool bound = area == "fuzz" || (TopFolder(area) == "tests" && area != "tests/effect");
    if (!bound || TopFolder(include.target) != "effect") continue;
    EXPECT_TRUE(allowed.count(include.target))
        << Where(include) << " reaches the effect past its test headers";
  }
}

// A file's unit: its path without the extension, an internal/ folder taken
// as its parent's (a source and its headers are one unit).
std::string Unit(std::string path) {
  path = path.substr(0, path.rfind('.'));
  if (const auto internal = path.find("/internal/"); internal != std::string::npos) {
    path.erase(internal, std::string("/internal").size());
  }
  return path;
}

// The units of the graph that lie on a cycle, each cycle's units together.
std::vector<std::vector<std::string>> Cycles(
    const std::map<std::string, std::set<std::string>>& edges) {
  // Tarjan's strongly connected components.
  std::map<std::string, int> index, low;
  std::vector<std::string> stack;
  std::set<std::string> onStack;
  std::vector<std::vector<std::string>> cycles;
  int next = 0;
  std::function<void(const std::string&)> visit = [&](const std::string& unit) {
    index[unit] = low[unit] = next++;
    stack.push_back(unit);
    onStack.insert(unit);
    if (const auto out = edges.find(unit); out != edges.end()) {
      for (const std::string& to : out->second) {
        if (!index.count(to)) {
          visit(to);
          low[unit] = std::min(low[unit], low[to]);
        } else if (onStack.count(to)) {
          low[unit] = std::min(low[unit], index[to]);
        }
      }
    }
    if (low[unit] != index[unit]) return;
    std::vector<std::string> component;
    std::string member;
    do {
      member = stack.back();
      stack.pop_back();
      onStack.erase(member);
      component.push_back(member);
    } while (member != unit);
    if (component.size() > 1) cycles.push_back(component);
  };
  for (const auto& [unit, _] : edges) {
    if (!index.count(unit)) visit(unit);
  }
  return cycles;
}

TEST_F(IncludeRules, NoIncludeRunsBackUpWithinAFolder) {
  for (const std::string folder : {"gl", "host", "effect", "platform", "sdk"}) {
    std::map<std::string, std::set<std::string>> edges;
    for (const Include& include : *includes_) {
      if (TopFolder(include.from) != folder || TopFolder(include.target) != folder) continue;
      const std::string from = Unit(include.from);
      const std::string to = Unit(include.target);
      if (from != to) edges[from].insert(to);
    }
    for (const auto& cycle : Cycles(edges)) {
      std::string units;
      for (const std::string& unit : cycle) units += " " + unit;
      ADD_FAILURE() << folder << "/: these units include each other in a cycle:" << units;
    }
  }
}

}  // namespace
