// The README's scripts as a person runs them, from any folder: each builds
// into and runs the folder it names (SNOOZLE_BUILD_DIR, else build/ in the
// checkout), and each works in a folder another used. The scripts run here
// from a copy of the checkout whose installer and build script are stand-ins
// that only say what they were asked, so nothing is installed or built.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

using testing::HasSubstr;
namespace fs = std::filesystem;

namespace {

struct CommandRun {
  int status = -1;
  std::string out;
};

CommandRun run_command(const std::string& command_line) {
  CommandRun run;
  FILE* pipe = ::popen((command_line + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return run;
  std::array<char, 4096> buffer;
  size_t n = 0;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
    run.out.append(buffer.data(), n);
  const int status = ::pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_script(const fs::path& path, const std::string& body) {
  std::ofstream(path) << "#!/usr/bin/env bash\n" << body;
  fs::permissions(path, fs::perms::owner_all, fs::perm_options::add);
}

// A copy of the checkout's scripts, a caller's folder elsewhere, and a log
// of what the stand-ins were asked.
class Scripts : public testing::Test {
 protected:
  void SetUp() override {
    base_ =
        fs::temp_directory_path() / ("snoozle_scripts_" + std::to_string(::getpid()) + "_" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(base_);
    checkout_ = base_ / "checkout";
    caller_ = base_ / "caller";
    fs::create_directories(checkout_ / "scripts");
    fs::create_directories(caller_);
    for (const char* script : {"run.sh", "test.sh", "bench.sh"}) {
      fs::copy_file(fs::path(SNOOZLE_SOURCE_DIR) / script, checkout_ / script);
    }
    const std::string log = (base_ / "log").string();
    write_script(checkout_ / "scripts/install-deps.sh", "echo \"install $*\" >>" + log + "\n");
    // The build: records its folder and options, and leaves in the folder a
    // command and a test that say which folder they belong to.
    write_script(checkout_ / "scripts/build.sh",
                 "echo \"build $*\" >>" + log +
                     "\n"
                     "mkdir -p \"$1/bin\"\n"
                     "printf '#!/bin/sh\\necho \"fxhost of %s: $*\"\\n' \"$1\" >\"$1/bin/fxhost\"\n"
                     "chmod +x \"$1/bin/fxhost\"\n"
                     "printf 'add_test(built_in_%s true)\\n' \"$(basename \"$1\")\" "
                     ">\"$1/CTestTestfile.cmake\"\n");
  }
  void TearDown() override { fs::remove_all(base_); }

  // Runs the checkout's script from the caller's folder.
  CommandRun run_script(const std::string& environment, const std::string& script,
                        const std::string& args = "") {
    return run_command("cd " + caller_.string() + " && env " + environment + " " +
                       (checkout_ / script).string() + " " + args);
  }
  std::string log() const { return read_file(base_ / "log"); }

  fs::path base_, checkout_, caller_;
};

}  // namespace

// ./run.sh from another folder, with no SNOOZLE_BUILD_DIR: the checkout's
// build/ is built and its fxhost runs, with the arguments given; the
// benchmarks a shared folder may hold are turned off.
TEST_F(Scripts, RunBuildsAndRunsTheCheckoutsBuildFolder) {
  const CommandRun run = run_script("-u SNOOZLE_BUILD_DIR", "run.sh", "--frames 2");
  EXPECT_EQ(run.status, 0) << run.out;
  const std::string build = (checkout_ / "build").string();
  EXPECT_THAT(log(), HasSubstr("build " + build + " -DSNOOZLE_BENCH=OFF"));
  EXPECT_THAT(run.out, HasSubstr("fxhost of " + build + ": render --frames 2"));
  EXPECT_FALSE(fs::exists(caller_ / "build"));
}

// ./test.sh with SNOOZLE_BUILD_DIR, from another folder: it runs the tests
// of the folder it built, not another build's.
TEST_F(Scripts, TestRunsTheTestsOfTheFolderItBuilt) {
  run_script("-u SNOOZLE_BUILD_DIR", "test.sh");  // the checkout's own build/, another build
  const fs::path mine = base_ / "mine";
  const CommandRun run = run_script("SNOOZLE_BUILD_DIR=" + mine.string(), "test.sh");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_THAT(log(), HasSubstr("build " + mine.string() + " -DBUILD_TESTING=ON"));
  EXPECT_THAT(run.out, HasSubstr("built_in_mine"));
  EXPECT_THAT(run.out, testing::Not(HasSubstr("built_in_build")));
}

// ./bench.sh --help shows the script's own options and variables and
// touches nothing: ./run.sh works in the folder after it.
TEST_F(Scripts, BenchHelpBuildsNothingAndRunWorksAfterIt) {
  const fs::path shared = base_ / "shared";
  const std::string environment = "SNOOZLE_BUILD_DIR=" + shared.string();
  const CommandRun help = run_script(environment, "bench.sh", "--help");
  EXPECT_EQ(help.status, 0) << help.out;
  for (const char* text : {"SNOOZLE_BUILD_DIR", "SNOOZLE_CMAKE_ARGS", "--benchmark_filter"}) {
    EXPECT_THAT(help.out, HasSubstr(text));
  }
  EXPECT_EQ(log(), "");
  EXPECT_FALSE(fs::exists(shared));
  const CommandRun run_after = run_script(environment, "run.sh", "--frames 1");
  EXPECT_EQ(run_after.status, 0) << run_after.out;
  EXPECT_THAT(run_after.out, HasSubstr("fxhost of " + shared.string()));
}

// The benchmarks' configuration, as ./bench.sh makes it in a new folder (no
// tests), finds what their test support needs; ./run.sh's configuration
// then works in the same folder.
TEST_F(Scripts, ABenchFolderConfiguresAndRunsConfigurationWorksInIt) {
  const fs::path shared = base_ / "bench-build";
  const std::string configure = std::string(CMAKE_COMMAND_PATH) + " -S " + SNOOZLE_SOURCE_DIR +
                                " -B " + shared.string() + " -G Ninja";
  const CommandRun bench = run_command(configure + " -DSNOOZLE_BENCH=ON -DBUILD_TESTING=OFF");
  ASSERT_EQ(bench.status, 0) << bench.out;
  const CommandRun product = run_command(configure + " -DSNOOZLE_BENCH=OFF");
  EXPECT_EQ(product.status, 0) << product.out;
}
