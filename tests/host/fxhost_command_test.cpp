// The fxhost command end to end, as a person types it: each command line
// gives its exit code (0 all well, 1 the module or its output at fault or
// the command not carried out, 2 a usage error) and says why. Most lines
// run the small fixture module, whose "Gain" picks a fault
// (modules/FixtureModule.cpp); the About text and the button come from the
// test build of the module.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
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
      {"", 2, {"a command is required: about, info, params or render"}},
      {"--frames 2", 2, {"a command is required: about, info, params or render", "--help"}},
      {"bogus", 2, {"'bogus' is not a command", "info", "render"}},
      {"render --bogus", 2, {"--bogus"}},
      {kRender + " --output ''", 2, {"--output: an empty file name"}},
      {kRender + " --input ''", 2, {"--input: an empty file name"}},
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
      {kRender + " --set \"Speed=1\"", 2, {"unknown parameter \"Speed\"", "\"Gain\""}},
      {kRender + " --set \"gian=1\"", 2, {"did you mean \"Gain\"?"}},
      {kRender + " --set \"Gain=11\"", 2, {"outside its valid range -10 to 10"}},
      {kRender + " --click \"Go\"", 2, {"no button named \"Go\""}},
      {"render " + kModule + " --set \"Memory Leak=1\"",
       2,
       {"\"Memory Leak\" is a button", "--click \"Memory Leak\""}},
  });
}

TEST(FxhostCommand, HelpGivesTheLimitsAndTheExitCodes) {
  expect_cases({
      {"--help", 0, {"Exit codes:", "2  usage error", "a file that is missing or cannot be read"}},
      {"render --help",
       0,
       {"WIDTHxHEIGHT, each 1 to 65535", "[0 - 1000000]", "[1 - 64]", "NAME=NUMBER",
        "16 bits at --depth 16 and 32", "Times: a frame's line", "set-down, which waits",
        "Exit codes:", "130  the render was interrupted"}},
      {"--version", 0, {"fxhost 1.0"}},
  });
}

// Files that cannot be read are commands that cannot be carried out (1),
// as --help says, whether named or the default module; so is standard
// output that cannot be written.
TEST(FxhostCommand, FilesThatCannotBeReadAndLostOutputExitOne) {
  const std::string folder = std::filesystem::temp_directory_path().string();
  expect_cases({
      {"info --module " + folder, 1, {"is a folder, not a module file"}},
      {"params --module " + folder, 1, {"a folder, not a module file"}},
      {"params --module /dev/null", 1, {"not a regular file"}},
      {"params --module /no/such.fxm", 1, {"cannot load module /no/such.fxm: no such file"}},
      {"render --module /no/such.fxm", 1, {"no such file"}},
      {kRender + " --input /no/such.png", 1, {"--input /no/such.png: No such file or directory"}},
      {kRender + " --input " + folder, 1, {"a folder, not a PNG file"}},
  });
  for (const std::string& args : std::vector<std::string>{
           "info " + kFixture, "info --raw " + kFixture, "--help", kRender + " --frames 2"}) {
    // Standard output to a full device, standard error to the pipe.
    const CommandRun run =
        run_command("(" + std::string(FXHOST_PATH) + " " + args + " 2>&1 >/dev/full)");
    EXPECT_EQ(run.status, 1) << args << "\n" << run.out;
    EXPECT_THAT(run.out, HasSubstr("error: cannot write to standard output")) << args;
  }
}

// An output that cannot be written is reported before the module is loaded
// and before any frame, so a long render is not lost to it.
TEST(FxhostCommand, AnOutputThatCannotBeWrittenIsFoundBeforeTheFirstFrame) {
  const std::string folder = temp_path("outputs");
  std::filesystem::create_directories(folder);
  const std::vector<Case> cases = {
      {kRender + " --output " + folder + "/no/such/folder/out.png",
       1,
       {"the folder " + folder + "/no/such/folder does not exist"}},
      {kRender + " --output " + folder, 1, {"--output " + folder + ": a folder, not a file"}},
      {kRender + " --output /sys/fxhost_out.png", 1, {"cannot write there"}},
  };
  expect_cases(cases);
  for (const Case& c : cases) {
    EXPECT_THAT(fxhost(c.args).out, testing::Not(HasSubstr("frame "))) << c.args;
  }
  // A file that is there is tried without harm, and a folder that takes a
  // new file keeps none from the trial.
  const std::string kept = folder + "/kept.png";
  std::FILE* file = std::fopen(kept.c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::fputs("old", file);
  std::fclose(file);
  expect_cases({{kRender + " --frames 2 --set Gain=4 --output " + kept,
                 1,
                 {"frame    0", kept + " is not written"}},
                {kRender + " --frames 0 --output " + folder + "/new.png", 0, {"is not written"}}});
  EXPECT_EQ(std::filesystem::file_size(kept), 3u);
  EXPECT_FALSE(std::filesystem::exists(folder + "/new.png"));
  std::filesystem::remove_all(folder);
}

// The GPU stage names the limit a frame passed, instead of an OpenGL error
// and a bare "out of memory".
TEST(FxhostCommand, AFrameLargerThanTheLargestTextureNamesTheLimit) {
  const CommandRun run =
      fxhost("render " + kModule + " --size 65535x1 --frames 1 --set \"GPU Load=1\"");
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_THAT(run.out,
              HasSubstr("error 4: out of memory (the module says: \"The 65535 x 1 frame is "
                        "larger than this OpenGL implementation's largest texture, "));
  EXPECT_THAT(run.out, HasSubstr("pixels a side (GL_MAX_TEXTURE_SIZE)"));
  EXPECT_THAT(run.out, testing::Not(HasSubstr("INVALID_VALUE")));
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
      // A fault in the module's calls is the verdict for every command.
      {std::string("about --module ") + HOST_RULE_MODULES_DIR + "/SuiteLeftAcquired.fxm",
       1,
       {"ABOUT: suite \"FX ANSI Suite\" version 1 acquired 1 time(s) more than released"}},
      {std::string("params --module ") + HOST_RULE_MODULES_DIR + "/SuiteLeftAcquired.fxm",
       1,
       {"PARAMS_SETUP: num_params 0 but 1 parameters held"}},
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

namespace {

// Reads what the child wrote on its terminal until `done` says enough, the
// child closed it, or nothing came for a minute (a child that hangs).
void read_terminal(int master, std::string& out, const std::function<bool()>& done) {
  std::array<char, 4096> buffer;
  while (!done()) {
    pollfd ready{master, POLLIN, 0};
    if (::poll(&ready, 1, 60000) <= 0) return;
    const ssize_t n = ::read(master, buffer.data(), buffer.size());
    if (n <= 0) return;  // EIO once the child has closed its side
    out.append(buffer.data(), static_cast<size_t>(n));
  }
}

}  // namespace

// Ctrl-C on a terminal: no further frame starts, the progress line is
// cleared, the summary covers the frames done, the output is not written
// and the exit code is 130.
TEST(FxhostCommand, CtrlCSumsUpTheFramesDoneAndExits130) {
  const std::string output = temp_path("interrupted.png");
  const std::vector<std::string> args = {FXHOST_PATH, "render", "--module", HOST_FIXTURE_MODULE,
                                         "--size",    "16x8",   "--frames", "1000000",
                                         "--output",  output};
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  int master = -1;
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  std::string out;
  read_terminal(master, out, [&out] { return out.find("frame    3") != std::string::npos; });
  ::kill(pid, SIGINT);
  read_terminal(master, out, [] { return false; });
  ::close(master);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << out.substr(out.size() > 2000 ? out.size() - 2000 : 0);
  EXPECT_EQ(WEXITSTATUS(status), 130);
  const std::string tail = out.substr(out.size() > 2000 ? out.size() - 2000 : 0);
  EXPECT_THAT(tail, HasSubstr("rendering: "));
  EXPECT_THAT(tail, HasSubstr("\r\033[Kframes: "));
  EXPECT_THAT(tail, HasSubstr(" of 1000000, stopped by an interrupt (Ctrl-C)"));
  EXPECT_THAT(tail, HasSubstr("every output equals its input: yes"));
  EXPECT_THAT(tail, HasSubstr(output + " is not written"));
  EXPECT_FALSE(std::filesystem::exists(output));
  // Every frame done is counted, and no frame past the interrupt started.
  int lines = 0;
  for (size_t at = out.find("frame "); at != std::string::npos; at = out.find("frame ", at + 1)) {
    ++lines;
  }
  const size_t summary = tail.find("frames: ");
  ASSERT_NE(summary, std::string::npos);
  EXPECT_EQ(std::stoi(tail.substr(summary + 8)), lines);
  EXPECT_LT(lines, 1000000);
}

// ./run.sh from another folder: its arguments name files in the caller's
// folder. It runs the build this test belongs to as it is
// (SNOOZLE_SKIP_BUILD), so nothing is installed or built here.
TEST(RunScript, ArgumentsMeanWhatTheyMeanInTheCallersFolder) {
  const std::string folder = temp_path("caller");
  std::filesystem::create_directories(folder);
  ASSERT_EQ(fxhost(kRender + " --frames 1 --output " + folder + "/in.png").status, 0);
  const CommandRun run = run_command("cd " + folder + " && SNOOZLE_BUILD_DIR=" + SNOOZLE_BUILD_DIR +
                                     " SNOOZLE_SKIP_BUILD=1 " + SNOOZLE_SOURCE_DIR + "/run.sh " +
                                     kFixture + " --frames 1 --input in.png --output out.png");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_THAT(run.out, HasSubstr("every output equals its input: yes"));
  EXPECT_TRUE(std::filesystem::exists(folder + "/out.png"));
  EXPECT_FALSE(std::filesystem::exists(std::string(SNOOZLE_SOURCE_DIR) + "/out.png"));
  std::filesystem::remove_all(folder);
}
