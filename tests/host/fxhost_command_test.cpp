// The fxhost command end to end, as a person types it: each command line
// gives its exit code (0 all well, 1 the module or its output at fault or
// the command not carried out, 2 a usage error) and says why. Most lines
// run the small fixture module, whose "Gain" picks a fault
// (modules/FixtureModule.cpp); the About text and the button come from the
// test build of the module.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using testing::HasSubstr;

namespace {

struct CommandRun {
  int status = -1;
  std::string out;  // standard output and standard error
};

CommandRun run_command(const std::string& command_line) {
  const std::string command = command_line + " 2>&1";
  CommandRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  std::array<char, 4096> buffer;
  size_t n = 0;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
    run.out.append(buffer.data(), n);
  const int status = pclose(pipe);
  // A signal (an abort) shows as -1, never as an exit code.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

CommandRun fxhost(const std::string& args) {
  return run_command(std::string(FXHOST_PATH) + " " + args);
}

const std::string kFixture = std::string("--module ") + HOST_FIXTURE_MODULE;
const std::string kModule = std::string("--module ") + SNOOZLE_MODULE_PATH;
// A small fast render of the fixture module.
const std::string kRenderFixture = "render " + kFixture;
const std::string kRender = kRenderFixture + " --size 16x8";

std::string temp_path(const std::string& name) {
  return (std::filesystem::temp_directory_path() /
          ("fxhost_command_" + std::to_string(::getpid()) + "_" + name))
      .string();
}

struct Case {
  std::string args;
  int status;
  std::vector<std::string> says;  // each appears in the output
};

void expect_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    const CommandRun run = fxhost(c.args);
    EXPECT_EQ(run.status, c.status) << "fxhost " << c.args << "\n" << run.out;
    for (const std::string& text : c.says) {
      EXPECT_THAT(run.out, HasSubstr(text)) << "fxhost " << c.args;
    }
  }
}

}  // namespace

TEST(FxhostCommand, InfoPrintsTheRegistrationAndRawItsBytes) {
  const CommandRun info = fxhost("info " + kFixture);
  EXPECT_EQ(info.status, 0);
  for (const char* field : {"Rurozera Snoozle", "Brambleworks", "KOLMA", "EntryPointFunc",
                            "1.0 (0x80001)", "0x6000004", "0x1400"}) {
    EXPECT_THAT(info.out, HasSubstr(field));
  }
  const CommandRun raw = fxhost("info --raw " + kFixture);
  EXPECT_EQ(raw.status, 0);
  EXPECT_EQ(raw.out.size(), 294u);
}

TEST(FxhostCommand, UsageErrorsExitTwoAndSayWhy) {
  const std::string folder = std::filesystem::temp_directory_path().string();
  expect_cases({
      {"", 2, {"A subcommand is required"}},
      {"bogus", 2, {}},
      {"render --bogus", 2, {"--bogus"}},
      {"info --module " + folder, 2, {"directory"}},
      {"params --module /no/such.fxm", 2, {"does not exist"}},
      {kRender + " --size 10", 2, {"10 is not WIDTHxHEIGHT with each side 1 to 65535"}},
      {kRender + " --size 0x10", 2, {"not WIDTHxHEIGHT"}},
      {kRender + " --size 65536x1", 2, {"not WIDTHxHEIGHT"}},
      {kRender + " --frames -1", 2, {"not in range 0 to 1000000"}},
      {kRender + " --frames 99999999999999", 2, {"--frames"}},
      {kRender + " --frames x", 2, {"--frames"}},
      {kRender + " --threads 65", 2, {"not in range 1 to 64"}},
      {kRender + " --depth 12", 2, {"not in {8,16,32}"}},
      {kRender + " --set \"Gain\"", 2, {"\"Gain\" is not NAME=NUMBER"}},
      {kRender + " --set \"Gain=1e400\"", 2, {"is not NAME=NUMBER"}},
      {kRender + " --set \"Speed=1\"", 2, {"unknown parameter \"Speed\""}},
      {kRender + " --set \"Gain=11\"", 2, {"outside its valid range -10 to 10"}},
      {kRender + " --click \"Go\"", 2, {"no button named \"Go\""}},
      {kRender + " --input /no/such.png", 2, {"does not exist"}},
      {"render " + kModule + " --set \"Memory Leak=1\"",
       2,
       {"\"Memory Leak\" is a button", "--click \"Memory Leak\""}},
  });
}

TEST(FxhostCommand, HelpGivesTheLimitsAndTheExitCodes) {
  expect_cases({
      {"--help", 0, {"Exit codes:", "2  usage error"}},
      {"render --help",
       0,
       {"WIDTHxHEIGHT, each 1 to 65535", "[0 - 1000000]", "[1 - 64]", "NAME=NUMBER",
        "16 bits at --depth 16 and 32", "Exit codes:"}},
  });
}

TEST(FxhostCommand, TheExitCodeIsTheVerdictOnTheModule) {
  expect_cases({
      {kRender + " --frames 3 --threads 2 --depth 32",
       0,
       {"frames: 3 of 3", "peak resident memory:", "every output equals its input: yes"}},
      {kRender + " --frames 2 --set Gain=2",
       1,
       {"every output equals its input: no: 2 of 2 differ", "an output differs from its input"}},
      {kRender + " --frames 2 --set Gain=3",
       1,
       {"the host found 2 faults in the module's calls",
        "SMART_RENDER: the output's row padding was written (2 times)"}},
      {kRender + " --frames 3 --set Gain=4",
       1,
       {"frame    1  thread  0", "error 4: out of memory",
        "frames: 2 of 3, stopped by a failed frame",
        "every output equals its input: no: frame 1 failed; 1 of 2 rendered outputs equal",
        "error: frame 1: SMART_RENDER returned error 4: out of memory (the module says: \"frame "
        "1 refused\")"}},
      {std::string("about --module ") + HOST_PLAIN_MODULE, 1, {"no section .fxrsrc"}},
  });
}

TEST(FxhostCommand, FramesTheMachineCannotHoldAreRefusedNotAborted) {
  // 64 GiB a frame, for the input and each of 64 threads' outputs.
  expect_cases({
      {kRenderFixture + " --size 65535x65535 --depth 32 --threads 64",
       1,
       {"a 65535x65535 frame at 32 bits takes 64.0 GiB", "more than this machine's"}},
  });
}

TEST(FxhostCommand, FramesZeroWarnsThatTheOutputIsNotWritten) {
  const std::string output = temp_path("none.png");
  expect_cases({{kRender + " --frames 0 --output " + output,
                 0,
                 {"warning: --frames 0 renders no frame: " + output + " is not written"}}});
  EXPECT_FALSE(std::filesystem::exists(output));
}

TEST(FxhostCommand, AboutBreaksItsLineOnATerminal) {
  const CommandRun about = fxhost("about " + kModule);
  EXPECT_EQ(about.status, 0) << about.out;
  EXPECT_THAT(about.out, HasSubstr("Rurozera Snoozle, v1.0\nMischief Managed."));
  EXPECT_THAT(about.out, testing::Not(HasSubstr("\r")));
}

TEST(FxhostCommand, TheInstalledCommandFindsTheInstalledModule) {
  const std::string prefix = temp_path("prefix");
  const CommandRun install = run_command(std::string(CMAKE_COMMAND_PATH) + " --install " +
                                         SNOOZLE_BUILD_DIR + " --prefix " + prefix);
  ASSERT_EQ(install.status, 0) << install.out;
  const CommandRun info = run_command(prefix + "/bin/fxhost info");
  std::filesystem::remove_all(prefix);
  EXPECT_EQ(info.status, 0) << info.out;
  EXPECT_THAT(info.out, HasSubstr("name:              Rurozera Snoozle"));
}
