// Loading a module file: the resource read from the file before loading,
// and every failure a clear error instead of a crash.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "host/Host.h"
#include "host/HostError.h"
#include "host/ModuleFile.h"
#include "sdk/FX_Registration.h"

using fxhost::HostError;
using fxhost::Module;
using testing::HasSubstr;

namespace {

// Writes the given bytes to a fresh temporary file and removes it on destruction; the name joins
// the process id and a per-process counter, so neither two objects in one process nor parallel
// test processes share a path.
class TempFile {
 public:
  explicit TempFile(const std::vector<uint8_t>& bytes) {
    static int counter = 0;
    path_ = std::filesystem::temp_directory_path() / ("fxhost_test_" + std::to_string(::getpid()) +
                                                      "_" + std::to_string(counter++) + ".fxm");
    // The unnamed stream is flushed and closed at the end of this statement, so the file is
    // complete before the constructor returns.
    std::ofstream(path_, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  ~TempFile() { std::filesystem::remove(path_); }
  std::string path() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

// The fixture module's file with its registration bytes changed by edit.
std::vector<uint8_t> fixture_with(const std::function<void(uint8_t*)>& edit) {
  // Returns the fixture file with its registration resource changed in place.
  std::vector<uint8_t> file = fxhost::read_file_bytes(HOST_FIXTURE_MODULE);
  const auto section = fxhost::find_elf_section(file, FX_RESOURCE_SECTION);
  // EXPECT rather than ASSERT, because gtest's ASSERT cannot be used in a function that returns a
  // value; a failed lookup is reported and the function goes on.
  EXPECT_TRUE(section.ok()) << section.error;
  const auto entry = fxhost::find_resource_entry(section.bytes, "FXRG", 16000);
  EXPECT_TRUE(entry.ok()) << entry.error;
  // Turns the entry's position into a writable pointer by its offset from file.data(), which holds
  // only while the returned spans view the vector file itself.
  edit(file.data() + (entry.bytes.data() - file.data()));
  return file;
}

// Yields the HostError message, or "loaded" when loading throws nothing; any other exception type
// passes through to the test.
std::string load_error(const std::string& path) {
  try {
    Module::load(path);
  } catch (const HostError& e) {
    return e.what();
  }
  return "loaded";
}

}  // namespace

TEST(ModuleLoading, TheFixtureLoadsAndItsEntryPointRuns) {
  Module module = Module::load(HOST_FIXTURE_MODULE);
  ASSERT_NE(module.entry_point(), nullptr);
  ASSERT_TRUE(module.registration());
  EXPECT_EQ(module.registration()->entry_point, "EntryPointFunc");
  EXPECT_TRUE(std::filesystem::path(module.path()).is_absolute());
  // The module is moved into the host and not touched again here.
  fxhost::Host host(std::move(module));
  const auto setup = host.global_setup();
  EXPECT_TRUE(setup.ok());
  // The fixture's global setup sets my_version to 0x80001.
  EXPECT_EQ(setup.out.my_version, 0x80001u);
  EXPECT_TRUE(host.findings().empty());
}

TEST(ModuleLoading, EachFailureIsAClearError) {
  const TempFile text({'h', 'e', 'l', 'l', 'o', '\n'});
  // The entry point name changed to one the module does not export; the
  // resource stays valid.
  const TempFile renamed(fixture_with([](uint8_t* r) { r[98 + 16 + 13] = 'X'; }));
  const TempFile damaged(fixture_with([](uint8_t* r) { r[6] = 3; }));
  const TempFile not_a_library([] {
    // A valid resource in a file the loader refuses: an unknown ELF type.
    std::vector<uint8_t> file = fxhost::read_file_bytes(HOST_FIXTURE_MODULE);
    std::memset(file.data() + 16, 0xFF, 2);  // e_type: no such object type
    return file;
  }());
  const struct {
    std::string path;
    const char* message;
  } cases[] = {
      {"/no/such/module.fxm", "no such file"},
      {text.path(), "not an ELF file"},
      {HOST_PLAIN_MODULE, "no section .fxrsrc"},
      {damaged.path(), "3 properties where 12"},
      {renamed.path(), "exports no entry point 'EntryPointFunX'"},
      {not_a_library.path(), "cannot load module"},
  };
  // The path is printed with any failure, so a failing case can be told apart.
  for (const auto& c : cases) {
    EXPECT_THAT(load_error(c.path), HasSubstr(c.message)) << c.path;
  }
}

TEST(ModuleLoading, SectionAndEntryLookupsRefuseDamagedImages) {
  const std::vector<uint8_t> file = fxhost::read_file_bytes(HOST_FIXTURE_MODULE);
  // Every truncation, from empty to half the file, must fail to find the section rather than read
  // past the end.
  for (size_t cut : {size_t{0}, size_t{4}, size_t{63}, file.size() / 2}) {
    const std::span<const uint8_t> part(file.data(), cut);
    EXPECT_FALSE(fxhost::find_elf_section(part, FX_RESOURCE_SECTION).ok()) << cut;
  }
  // Two entries: the lookup steps over the first (with its padding).
  std::vector<uint8_t> section(16 + 8, 0);
  std::memcpy(section.data(), "XXXX", 4);
  section[12] = 5;  // 5 bytes of data, padded to 8
  std::vector<uint8_t> second(16, 0);
  std::memcpy(second.data(), "FXRG", 4);
  // Little-endian 0x3E80, which is 16000.
  second[4] = 0x80, second[5] = 0x3E;  // 16000
  second[12] = 2;
  section.insert(section.end(), second.begin(), second.end());
  // The second entry's two data bytes, matching the 2 set in its header.
  section.push_back(7), section.push_back(9);
  const auto found = fxhost::find_resource_entry(section, "FXRG", 16000);
  ASSERT_TRUE(found.ok()) << found.error;
  EXPECT_EQ(std::vector<uint8_t>(found.bytes.begin(), found.bytes.end()),
            (std::vector<uint8_t>{7, 9}));
  // One byte short of the declared 2 leaves a single byte, hence "only 1 remain".
  section.pop_back();
  EXPECT_THAT(fxhost::find_resource_entry(section, "FXRG", 16000).error,
              HasSubstr("only 1 remain"));
  // Searching for id 1, which no entry carries, still walks onto the short second entry and
  // reports the same truncation.
  EXPECT_THAT(fxhost::find_resource_entry(section, "FXRG", 1).error, HasSubstr("only 1 remain"));
  // An empty section reports that no resource was found.
  EXPECT_THAT(fxhost::find_resource_entry({}, "FXRG", 16000).error, HasSubstr("no resource"));
}

TEST(ModuleLoading, AFolderReadAsAModuleFileIsAClearError) {
  const std::string folder = std::filesystem::temp_directory_path().string();
  try {
    fxhost::read_registration_bytes(folder);
    ADD_FAILURE() << "read a folder";
  } catch (const HostError& e) {
    EXPECT_THAT(e.what(), HasSubstr("is a folder, not a module file"));
  }
}
