// Memory blocks that fit one at a time but not together, asked for at the
// same moment through the host: the renders of two host threads, or a
// render and a click on "Memory Leak". One of them is refused with 4 before
// anything of it is written, whichever comes first.
//
// The test build of the module is made to play a machine with this process
// alone on it (through its probe's machine-memory query): what the process
// holds resident is missing from what the machine can give, as a block
// written on a real machine is. Each case makes the machine 2.5 GiB larger than what the
// process holds when the case starts: room for one block of 1 GiB beside the
// safety margin (1 GiB on so small a machine), not for two.
//
// A render holds its block while the GPU stage runs; the proxy's gate stops
// the stage there, so that the other block is asked for while the first one
// is held, whatever the threads' timing. A block that is refused never
// reaches the gate: its render ends before the GPU stage.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "host/Host.h"
#include "host/WorldOps.h"
#include "tests/support/host_fixtures/ModuleProbe.h"
#include "tests/support/host_fixtures/ProxyModule.h"

namespace {

using fxhost::Host;
using fxhost::World;

constexpr std::int64_t kGiB = std::int64_t{1} << 30;

const fxhost::Module& RealModule() {
  static const fxhost::Module module = fxhost::Module::load(SNOOZLE_MODULE_PATH);
  return module;
}

std::int64_t ResidentBytes() {
  long pages = 0;
  long resident = 0;
  std::FILE* file = std::fopen("/proc/self/statm", "r");
  if (file == nullptr) return -1;
  const int read = std::fscanf(file, "%ld %ld", &pages, &resident);
  std::fclose(file);
  return read == 2 ? static_cast<std::int64_t>(resident) * sysconf(_SC_PAGESIZE) : -1;
}

// The machine the module is shown: gMachineBytes in all, less what this
// process holds resident.
std::atomic<std::int64_t> gMachineBytes{0};
SnoozleMachineMemory PlayedMachine() {
  const std::int64_t total = gMachineBytes.load();
  const std::int64_t resident = ResidentBytes();
  return {static_cast<std::uint64_t>(total > resident ? total - resident : 0),
          static_cast<std::uint64_t>(total)};
}

class MemoryGrantTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_ = std::make_unique<Host>(proxy::Make(RealModule().entry_point(), RealModule().path()));
    ASSERT_TRUE(host_->global_setup().ok());
    ASSERT_TRUE(host_->params_setup().ok());
    host_->set_param("CPU Load", 0);
    host_->set_param("GPU Load", 1);
    host_->set_param("Memory Usage (GB)", 0);
    // Both threads' contexts first, so that the machine is sized with them.
    for (int t = 0; t < 2; ++t) {
      ASSERT_TRUE(host_->on_thread(t, [&] { return Render(); }).ok());
    }
    host_->set_param("Memory Usage (GB)", 1);
    gMachineBytes = ResidentBytes() + 5 * kGiB / 2;
    probe_ = std::make_unique<ModuleProbe>(SNOOZLE_MODULE_PATH);
    probe_->SetMachineMemoryQuery(&PlayedMachine);
    before_ = probe_->Read();
  }

  void TearDown() override {
    proxy::Reset();
    if (probe_ != nullptr) probe_->SetMachineMemoryQuery(nullptr);
    if (host_ != nullptr) {
      EXPECT_TRUE(host_->global_setdown().ok());
      EXPECT_EQ(host_->findings(), std::vector<std::string>{});
    }
    host_.reset();
  }

  // One small frame; the output must hold the input whatever the code.
  fxhost::FrameResult Render() {
    const World input = fxhost::make_test_pattern(16, 8, fxhost::Depth::k8, 2);
    World output(16, 8, fxhost::Depth::k8, 2);
    fxhost::FrameResult frame = host_->render_frame(input, output);
    EXPECT_TRUE(fxhost::same_pixels(input, output));
    return frame;
  }

  // Render blocks and leak blocks written since the case started.
  std::pair<std::uint64_t, std::uint64_t> BlocksWritten() const {
    const SnoozleTestProbe now = probe_->Read();
    return {now.renderBlocks - before_.renderBlocks, now.leakBlocks - before_.leakBlocks};
  }

  Host& host() { return *host_; }

 private:
  std::unique_ptr<Host> host_;
  std::unique_ptr<ModuleProbe> probe_;
  SnoozleTestProbe before_{};
};

// Waits until one of the futures is ready; false after 20 seconds, which only
// a module that grants both blocks (both then wait at the gate) takes.
template <class T>
bool OneReady(std::vector<std::future<T>>& futures) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < until) {
    for (auto& future : futures) {
      if (future.wait_for(std::chrono::milliseconds(10)) == std::future_status::ready) return true;
    }
  }
  return false;
}

TEST_F(MemoryGrantTest, TwoRenderThreadsAskingAtOnceGetOneBlock) {
  proxy::CloseGate(2);
  std::vector<std::future<fxhost::FrameResult>> frames;
  for (int t = 0; t < 2; ++t) {
    auto task =
        std::make_shared<std::packaged_task<fxhost::FrameResult()>>([&] { return Render(); });
    frames.push_back(task->get_future());
    host().thread(t).post([task] { (*task)(); });
  }
  const bool oneEnded = OneReady(frames);
  EXPECT_TRUE(oneEnded) << "both blocks granted: both renders wait at the gate";
  EXPECT_TRUE(proxy::WaitAtGate(1)) << "the other render holds its block";
  EXPECT_EQ(BlocksWritten().first, 1u) << "one block written, the other refused";
  proxy::OpenGate();

  int granted = 0;
  int refused = 0;
  for (auto& frame : frames) {
    const fxhost::FrameResult result = frame.get();
    ASSERT_TRUE(result.pre_render.ok());
    granted += result.render.err == FX_Err_NONE;
    refused += result.render.err == FX_Err_OUT_OF_MEMORY;
  }
  EXPECT_EQ(granted, 1);
  EXPECT_EQ(refused, 1);
  EXPECT_EQ(BlocksWritten().first, 1u);
}

TEST_F(MemoryGrantTest, ClickWhileARenderHoldsItsBlockIsRefused) {
  proxy::CloseGate(1);
  auto task = std::make_shared<std::packaged_task<fxhost::FrameResult()>>([&] { return Render(); });
  std::future<fxhost::FrameResult> frame = task->get_future();
  host().thread(0).post([task] { (*task)(); });
  ASSERT_TRUE(proxy::WaitAtGate(1)) << "the render holds its block";

  const fxhost::CommandResult click = host().click("Memory Leak");
  EXPECT_EQ(click.err, FX_Err_OUT_OF_MEMORY);
  EXPECT_EQ(BlocksWritten().second, 0u) << "the click wrote nothing";
  proxy::OpenGate();
  EXPECT_EQ(frame.get().render.err, FX_Err_NONE);
  EXPECT_EQ(BlocksWritten(), (std::pair<std::uint64_t, std::uint64_t>{1, 0}));
}

// The leak block stays: a render after it finds the machine a block short.
TEST_F(MemoryGrantTest, RenderAfterALeakClickIsRefused) {
  ASSERT_EQ(host().click("Memory Leak").err, FX_Err_NONE);
  for (int t = 0; t < 2; ++t) {
    const fxhost::FrameResult frame = host().on_thread(t, [&] { return Render(); });
    EXPECT_EQ(frame.render.err, FX_Err_OUT_OF_MEMORY) << "thread " << t;
  }
  EXPECT_EQ(BlocksWritten(), (std::pair<std::uint64_t, std::uint64_t>{0, 1}));
}

}  // namespace
