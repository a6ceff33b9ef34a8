// The fxhost command end to end, against the small fixture module.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

using testing::HasSubstr;

namespace {

struct CommandRun {
  int status = -1;
  std::string out;  // standard output and standard error
};

CommandRun fxhost(const std::string& args) {
  const std::string command = std::string(FXHOST_PATH) + " " + args + " 2>&1";
  CommandRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  std::array<char, 4096> buffer;
  size_t n = 0;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
    run.out.append(buffer.data(), n);
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

const std::string kModule = std::string("--module ") + HOST_FIXTURE_MODULE;

}  // namespace

TEST(FxhostCommand, InfoPrintsTheRegistrationAndRawItsBytes) {
  const CommandRun info = fxhost("info " + kModule);
  EXPECT_EQ(info.status, 0);
  for (const char* field : {"Rurozera Snoozle", "Brambleworks", "KOLMA", "EntryPointFunc",
                            "1.0 (0x80001)", "0x6000004", "0x1400"}) {
    EXPECT_THAT(info.out, HasSubstr(field));
  }
  const CommandRun raw = fxhost("info --raw " + kModule);
  EXPECT_EQ(raw.status, 0);
  EXPECT_EQ(raw.out.size(), 294u);
}

TEST(FxhostCommand, RenderReportsEachFrameAndTheSummary) {
  const CommandRun run =
      fxhost("render " + kModule + " --frames 3 --threads 2 --size 16x8 --depth 32");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_THAT(run.out, HasSubstr("frames: 3"));
  EXPECT_THAT(run.out, HasSubstr("peak resident memory:"));
  EXPECT_THAT(run.out, HasSubstr("every output equals its input: yes"));
}

TEST(FxhostCommand, HostRefusalsAreClearErrors) {
  const struct {
    std::string args;
    const char* message;
  } cases[] = {
      {"render " + kModule + " --set \"Speed=1\"", "unknown parameter \"Speed\""},
      {"render " + kModule + " --set \"Gain=11\"", "outside its valid range -10 to 10"},
      {"render " + kModule + " --set \"Gain\"", "is not NAME=NUMBER"},
      {"render " + kModule + " --size 10", "WIDTHxHEIGHT"},
      {"render " + kModule + " --click \"Go\"", "no button named \"Go\""},
      {"params --module /no/such.fxm", "no such file"},
      {std::string("about --module ") + HOST_PLAIN_MODULE, "no section .fxrsrc"},
  };
  for (const auto& c : cases) {
    const CommandRun run = fxhost(c.args);
    EXPECT_NE(run.status, 0) << c.args;
    EXPECT_THAT(run.out, HasSubstr(c.message)) << c.args;
  }
}
