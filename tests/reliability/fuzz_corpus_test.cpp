// The fuzzers' inputs as ordinary tests: every seed and every crash ever
// found, in fuzz/corpus/<fuzzer>/, through the same drivers the fuzzers
// use. A broken promise aborts the test with its name on standard error.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/CommandInput.h"
#include "fuzz/RegistrationInput.h"

namespace {

std::vector<std::filesystem::path> Inputs(const std::string& fuzzer) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(FUZZ_CORPUS_DIR "/" + fuzzer)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<std::uint8_t> Bytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(FuzzCorpus, RegistrationReaderInputs) {
  const auto files = Inputs("registration");
  ASSERT_FALSE(files.empty());
  for (const auto& file : files) {
    SCOPED_TRACE(file.filename().string());
    const std::vector<std::uint8_t> bytes = Bytes(file);
    fuzz::ReadRegistrationInput(bytes.data(), bytes.size());
  }
}

TEST(FuzzCorpus, CommandInputs) {
  const auto files = Inputs("commands");
  ASSERT_FALSE(files.empty());
  fuzz::SetModulePath(SNOOZLE_MODULE_PATH);
  for (const auto& file : files) {
    SCOPED_TRACE(file.filename().string());
    const std::vector<std::uint8_t> bytes = Bytes(file);
    fuzz::RunCommandInput(bytes.data(), bytes.size());
  }
  EXPECT_GT(fuzz::Counts().commands, 0);
}

}  // namespace
