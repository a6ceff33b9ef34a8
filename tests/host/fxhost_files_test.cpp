// fxhost's files and signals as a person meets them: an output is replaced
// whole or left as it was, whatever fails or ends the process during the
// write; no path fxhost did not create is removed; a PNG's header is
// checked before memory is spent on it; a closed standard output stops the
// printing, not the render; Ctrl-C is acknowledged at once.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/PngFile.h"
#include "host/World.h"
#include "host/WorldOps.h"

using testing::HasSubstr;
namespace fs = std::filesystem;

namespace {

// A child fxhost with its standard output and error in one pipe.
struct Child {
  pid_t pid = -1;
  int out = -1;
};

Child start_fxhost(const std::vector<std::string>& args) {
  std::vector<std::string> all = {FXHOST_PATH};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : all) argv.push_back(arg.data());
  argv.push_back(nullptr);
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(fds[1], STDOUT_FILENO);
    ::dup2(fds[1], STDERR_FILENO);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  return {pid, fds[0]};
}

std::string read_all(int fd) {
  std::string out;
  std::array<char, 4096> buffer;
  ssize_t n = 0;
  while ((n = ::read(fd, buffer.data(), buffer.size())) > 0) out.append(buffer.data(), n);
  ::close(fd);
  return out;
}

struct Finished {
  int status = 0;     // as waitpid gives it
  long peak_kib = 0;  // the child's peak resident memory
  std::string out;
};

Finished finish(const Child& child) {
  Finished done;
  done.out = read_all(child.out);
  rusage usage{};
  ::wait4(child.pid, &done.status, 0, &usage);
  done.peak_kib = usage.ru_maxrss;
  return done;
}

Finished run_fxhost(const std::vector<std::string>& args) { return finish(start_fxhost(args)); }

int exit_code(const Finished& done) {
  return WIFEXITED(done.status) ? WEXITSTATUS(done.status) : -WTERMSIG(done.status);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A folder of the test's own, removed at the end.
class FxhostFiles : public testing::Test {
 protected:
  void SetUp() override {
    folder_ =
        fs::temp_directory_path() / ("fxhost_files_" + std::to_string(::getpid()) + "_" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
    fs::remove_all(folder_);
  }
  std::string path(const std::string& name) const { return (folder_ / name).string(); }
  // What is in the folder but the named files: a temporary file left behind.
  std::vector<std::string> others(const std::vector<std::string>& known) const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      const std::string name = entry.path().filename().string();
      if (std::find(known.begin(), known.end(), name) == known.end()) found.push_back(name);
    }
    return found;
  }

  fs::path folder_;
  bool mounted_ = false;
};

// A PNG of distinct pixels, written as fxhost writes it.
std::string make_png(const std::string& path, int width, int height, int seed) {
  fxhost::World world(width, height, fxhost::Depth::k8);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const auto v = static_cast<uint8_t>(x * 7 + y * 13 + seed * 31);
      world.pixel8(x, y) =
          FX_Pixel8{255, v, static_cast<uint8_t>(v ^ 0x5a), static_cast<uint8_t>(seed)};
    }
  }
  fxhost::write_png(world, path);
  return read_file(path);
}

// The PNG's bytes with the header's width and height replaced.
std::string with_header_size(std::string png, uint32_t width, uint32_t height) {
  const auto put = [&png](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) png[at + i] = static_cast<char>(v >> (24 - 8 * i));
  };
  put(16, width);  // the IHDR's data starts at byte 16, after its type
  put(20, height);
  const auto crc = static_cast<uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(png.data() + 12), 17));  // type and data
  put(29, crc);
  return png;
}

// A PNG of under 100 bytes: a header, one small IDAT of a single row and the end.
std::string short_png(uint32_t width, uint32_t height) {
  std::string png("\x89PNG\r\n\x1a\n", 8);
  const auto chunk = [&png](const char* type, const std::string& data) {
    const auto be = [](uint32_t v) {
      std::string s(4, '\0');
      for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(v >> (24 - 8 * i));
      return s;
    };
    const std::string body = std::string(type, 4) + data;
    png += be(static_cast<uint32_t>(data.size())) + body +
           be(static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                                          static_cast<uInt>(body.size()))));
  };
  std::string ihdr(13, '\0');
  for (int i = 0; i < 4; ++i) {
    ihdr[i] = static_cast<char>(width >> (24 - 8 * i));
    ihdr[4 + i] = static_cast<char>(height >> (24 - 8 * i));
  }
  ihdr[8] = 8;  // bit depth
  ihdr[9] = 6;  // RGBA
  chunk("IHDR", ihdr);
  const std::string row(5, '\0');  // a filter byte and one pixel
  std::array<Bytef, 64> packed{};
  uLongf packed_size = packed.size();
  compress(packed.data(), &packed_size, reinterpret_cast<const Bytef*>(row.data()), row.size());
  chunk("IDAT", std::string(reinterpret_cast<const char*>(packed.data()), packed_size));
  chunk("IEND", "");
  return png;
}

const std::string kFixture = HOST_FIXTURE_MODULE;

std::vector<std::string> render(const std::vector<std::string>& more) {
  std::vector<std::string> args = {"render", "--module", kFixture};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

bool is_png(const std::string& bytes) {
  return bytes.size() > 20 && bytes.compare(0, 8, std::string("\x89PNG\r\n\x1a\n", 8)) == 0 &&
         bytes.compare(bytes.size() - 8, 4, "IEND") == 0;
}

}  // namespace

// A failed render or a failed write leaves the old output whole; the
// message names the cause.
TEST_F(FxhostFiles, AnExistingOutputSurvivesAFailedRenderAndAFullDisk) {
  const std::string output = path("out.png");
  const std::string old = make_png(output, 9, 5, 1);
  const Finished failed = run_fxhost(
      render({"--size", "16x8", "--frames", "2", "--set", "Gain=4", "--output", output}));
  EXPECT_EQ(exit_code(failed), 1) << failed.out;
  EXPECT_EQ(read_file(output), old);

  // A small filesystem of its own, filled but for a little.
  if (::mount("tmpfs", folder_.c_str(), "tmpfs", 0, "size=256k") != 0) {
    GTEST_SKIP() << "cannot mount a small filesystem here: " << std::strerror(errno);
  }
  mounted_ = true;
  const std::string full_output = path("full.png");
  const std::string full_old = make_png(full_output, 9, 5, 2);
  {
    std::ofstream filler(path("filler"), std::ios::binary);
    const std::string block(4096, 'x');
    while (filler.write(block.data(), block.size())) {
    }
  }
  const Finished full =
      run_fxhost(render({"--size", "256x256", "--frames", "1", "--output", full_output}));
  EXPECT_EQ(exit_code(full), 1) << full.out;
  EXPECT_THAT(full.out, HasSubstr("No space left on device"));
  EXPECT_THAT(full.out, testing::Not(HasSubstr("Write Error")));
  EXPECT_EQ(read_file(full_output), full_old);
  EXPECT_THAT(others({"full.png", "filler"}), testing::IsEmpty());
}

// fxhost removes nothing it did not create: a device node named as the
// output is refused before the render, a link's target gets the new file
// and the link stays a link.
TEST_F(FxhostFiles, ADeviceNodeAndALinkSurvive) {
  const std::string node = path("full-device");
  if (::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0) {
    GTEST_SKIP() << "cannot make a device node here: " << std::strerror(errno);
  }
  const std::string to_node = path("to-device.png");
  fs::create_symlink(node, to_node);
  for (const std::string& output : {node, to_node}) {
    const Finished run =
        run_fxhost(render({"--size", "16x8", "--frames", "1", "--output", output}));
    EXPECT_EQ(exit_code(run), 2) << run.out;
    EXPECT_THAT(run.out, HasSubstr("not a regular file"));
    EXPECT_THAT(run.out, testing::Not(HasSubstr("frame ")));
  }
  EXPECT_TRUE(fs::is_character_file(node));
  EXPECT_TRUE(fs::is_symlink(to_node));

  const std::string target = path("target.png");
  const std::string link = path("link.png");
  make_png(target, 9, 5, 3);
  fs::create_symlink(target, link);
  const Finished run = run_fxhost(render({"--size", "16x8", "--frames", "1", "--output", link}));
  EXPECT_EQ(exit_code(run), 0) << run.out;
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fxhost::read_png(target, fxhost::Depth::k8).width(), 16);
}

// A signal that ends fxhost while it writes leaves the old file whole (or
// the new one, whole) and no temporary file: SIGTERM, and Ctrl-C twice.
TEST_F(FxhostFiles, ASignalDuringTheWriteLeavesTheOldFileWhole) {
  struct Case {
    const char* name;
    int signal;
    int signals_sent;
  };
  for (const Case& c : {Case{"SIGTERM", SIGTERM, 1}, Case{"Ctrl-C twice", SIGINT, 2}}) {
    SCOPED_TRACE(c.name);
    const std::string output = path("out.png");
    const std::string old = make_png(output, 9, 5, 4);
    // A frame large enough that its PNG takes a while to write.
    const Child child = start_fxhost(
        render({"--size", "4000x3000", "--depth", "16", "--frames", "1", "--output", output}));
    // The write has begun once a file of its name is beside the old one,
    // or the old file has changed.
    bool seen = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!seen && std::chrono::steady_clock::now() < deadline) {
      for (const std::string& name : others({"out.png"})) seen |= name.rfind(".out.png", 0) == 0;
      seen |= fs::file_size(output) != old.size();
      if (!seen) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ASSERT_TRUE(seen);
    for (int i = 0; i < c.signals_sent; ++i) {
      ::kill(child.pid, c.signal);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const Finished done = finish(child);
    if (c.signal == SIGINT) {
      EXPECT_EQ(exit_code(done), 130) << done.out;
    } else {
      EXPECT_EQ(exit_code(done), -SIGTERM) << done.out;
    }
    const std::string now = read_file(output);
    EXPECT_TRUE(now == old || is_png(now)) << "a truncated file of " << now.size() << " bytes";
    EXPECT_THAT(others({"out.png"}), testing::IsEmpty());
  }
}

// Two renders to one output: the file is one of theirs, whole.
TEST_F(FxhostFiles, TwoRendersToOneOutputLeaveOneOfTheirFiles) {
  const std::string a = path("a.png");
  const std::string b = path("b.png");
  make_png(a, 1500, 1000, 5);
  make_png(b, 1500, 1000, 6);
  const std::string output = path("out.png");
  for (int trial = 0; trial < 4; ++trial) {
    const Child first = start_fxhost(render({"--frames", "1", "--input", a, "--output", output}));
    const Child second = start_fxhost(render({"--frames", "1", "--input", b, "--output", output}));
    const Finished one = finish(first);
    const Finished two = finish(second);
    EXPECT_EQ(exit_code(one), 0) << one.out;
    EXPECT_EQ(exit_code(two), 0) << two.out;
    const std::string now = read_file(output);
    EXPECT_TRUE(now == read_file(a) || now == read_file(b)) << "trial " << trial;
  }
  EXPECT_THAT(others({"a.png", "b.png", "out.png"}), testing::IsEmpty());
}

// A header is checked before memory is spent on it: a short file claiming
// a large frame, and a header past the machine's memory, cost little.
TEST_F(FxhostFiles, AHeaderIsCheckedBeforeMemoryIsSpentOnIt) {
  constexpr long kMaxKib = 200 * 1024;
  const std::string small = path("claims-12000.png");
  write_file(small, short_png(12000, 12000));
  ASSERT_LT(fs::file_size(small), 100u);
  const Finished short_file = run_fxhost(render({"--frames", "1", "--input", small}));
  EXPECT_EQ(exit_code(short_file), 1) << short_file.out;
  EXPECT_THAT(short_file.out, HasSubstr("cannot decode PNG file"));
  EXPECT_LT(short_file.peak_kib, kMaxKib);

  const std::string huge = path("claims-65535.png");
  write_file(huge, short_png(65535, 65535));
  const Finished past = run_fxhost(render({"--frames", "1", "--depth", "32", "--input", huge}));
  EXPECT_EQ(exit_code(past), 1) << past.out;
  EXPECT_THAT(past.out, HasSubstr("a 65535x65535 frame at 32 bits takes 64.0 GiB"));
  EXPECT_THAT(past.out, HasSubstr("more than this machine's"));
  EXPECT_LT(past.peak_kib, kMaxKib);
}

// The largest frame --size allows is read from a file; one pixel more is
// refused with the limit named; a --size that differs from the file's is a
// usage error.
TEST_F(FxhostFiles, AnInputIsHeldToTheLimitsOfSize) {
  const std::string widest = path("widest.png");
  const std::string bytes = make_png(widest, 65535, 1, 7);
  const std::string wider = path("wider.png");
  write_file(wider, with_header_size(bytes, 65536, 1));
  const std::string taller = path("taller.png");
  write_file(taller, with_header_size(make_png(path("tall.png"), 1, 65535, 8), 1, 65536));
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string says;
  };
  for (const Case& c : std::vector<Case>{
           {{"--input", widest}, 0, "every output equals its input: yes"},
           {{"--input", wider}, 1, "65536x1 pixels, larger than fxhost renders: at most 65535"},
           {{"--input", taller}, 1, "1x65536 pixels, larger than fxhost renders: at most 65535"},
           {{"--input", widest, "--size", "65534x1"}, 2, "--size 65534x1 differs from the size"},
       }) {
    std::vector<std::string> args = {"--frames", "1"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Finished run = run_fxhost(render(args));
    EXPECT_EQ(exit_code(run), c.code) << run.out;
    EXPECT_THAT(run.out, HasSubstr(c.says));
  }
}

// A reader that goes away stops the printing, not the render.
TEST_F(FxhostFiles, AClosedStandardOutputStillWritesTheOutputAndExitsOne) {
  const std::string output = path("out.png");
  // More frame lines than a pipe holds, so that the reader's end is seen.
  const std::string command = "bash -c '" + std::string(FXHOST_PATH) + " render --module " +
                              kFixture + " --size 16x8 --frames 5000 --output " + output + " 2>" +
                              path("err") + " | head -1 >/dev/null; echo ${PIPESTATUS[0]}'";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  const std::string status = read_all(::fileno(pipe));
  ::pclose(pipe);
  EXPECT_EQ(status, "1\n");
  EXPECT_THAT(read_file(path("err")), HasSubstr("cannot write to standard output: Broken pipe"));
  EXPECT_TRUE(is_png(read_file(output)));
}

namespace {

// Whether the process catches SIGINT (its handler is in place).
bool catches_interrupt(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("SigCgt:", 0) == 0) {
      return (std::stoull(line.substr(7), nullptr, 16) >> (SIGINT - 1) & 1) != 0;
    }
  }
  return false;
}

}  // namespace

// Ctrl-C in a frame that lasts an hour is acknowledged at once, and a
// second one ends fxhost at once.
TEST_F(FxhostFiles, CtrlCInALongFrameIsAcknowledgedAndASecondEndsFxhost) {
  const Child child = start_fxhost({"render", "--module", SNOOZLE_MODULE_PATH, "--size", "16x8",
                                    "--frames", "1", "--set", "CPU Load=1000000"});
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!catches_interrupt(child.pid) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(catches_interrupt(child.pid));
  ::kill(child.pid, SIGINT);
  std::string out;
  std::array<char, 4096> buffer;
  while (out.find("Ctrl-C again to quit now") == std::string::npos) {
    const ssize_t n = ::read(child.out, buffer.data(), buffer.size());
    if (n <= 0) break;
    out.append(buffer.data(), n);
  }
  EXPECT_THAT(out, HasSubstr("interrupt (Ctrl-C): stopping after the frames under way"));
  EXPECT_EQ(::waitpid(child.pid, nullptr, WNOHANG), 0) << "the frame did not go on";
  ::kill(child.pid, SIGINT);
  // Ended at once, not after the frame's hour: wait a minute at most.
  int status = 0;
  pid_t ended = 0;
  const auto second_deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while ((ended = ::waitpid(child.pid, &status, WNOHANG)) == 0 &&
         std::chrono::steady_clock::now() < second_deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (ended == 0) {
    ::kill(child.pid, SIGKILL);
    ::waitpid(child.pid, &status, 0);
  }
  ::close(child.out);
  EXPECT_EQ(ended, child.pid) << "a second Ctrl-C did not end fxhost";
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT);
}
