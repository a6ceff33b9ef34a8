// Render threads that come and go, as in a host's thread pool that
// replaces its threads: each thread's render data (its context, its hidden
// window and class, its targets and programs) are released when the thread
// ends, on that thread, so that the module's live objects and the process's
// resident memory stay flat however many threads have rendered.
#include <gtest/gtest.h>

#include <cstdint>
#include <future>
#include <memory>
#include <thread>

#include "host/Host.h"
#include "host/WorldOps.h"
#include "tests/support/host_fixtures/ModuleProbe.h"
#include "tests/support/process/ProcessStats.h"

namespace {

using fxhost::Depth;
using fxhost::Host;
using fxhost::World;

struct Live {
  std::int64_t contexts;
  std::int64_t windows;
  std::int64_t classes;
  std::int64_t deviceContexts;
  bool operator==(const Live&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Live& live) {
  return os << live.contexts << " contexts, " << live.windows << " windows, " << live.classes
            << " classes, " << live.deviceContexts << " device contexts";
}

class RenderThreadChurnTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fxhost::HostOptions options;
    options.record_calls = false;
    host_ = std::make_unique<Host>(SNOOZLE_MODULE_PATH, options);
    ASSERT_TRUE(host_->global_setup().ok());
    ASSERT_TRUE(host_->params_setup().ok());
    host_->set_param("CPU Load", 0);
    host_->set_param("GPU Load", 1);
    probe_ = std::make_unique<ModuleProbe>(SNOOZLE_MODULE_PATH);
  }

  Live Count() const {
    const SnoozleTestProbe probe = probe_->Read();
    return Live{probe.liveContexts, probe.liveWindows, probe.liveClasses, probe.liveDeviceContexts};
  }

  // One frame on a thread of its own, which then ends.
  void RenderOnAThreadThatEnds(const World& input) {
    bool rendered = false;
    std::thread([&] {
      World output = input;
      rendered = host_->render_frame(input, output).ok();
    }).join();
    EXPECT_TRUE(rendered);
  }

  std::unique_ptr<Host> host_;
  std::unique_ptr<ModuleProbe> probe_;
};

TEST_F(RenderThreadChurnTest, EndedThreadsLeaveNoContextWindowClassOrMemory) {
  const World input = fxhost::make_test_pattern(320, 180, Depth::k8);
  // The common context of set-up, and nothing else.
  const Live common = Count();
  ASSERT_EQ(common, (Live{1, 1, 1, 1}));

  constexpr int kWarmUp = 4;
  constexpr int kThreads = 40;
  std::int64_t residentAfterWarmUp = 0;
  for (int thread = 0; thread < kThreads; ++thread) {
    RenderOnAThreadThatEnds(input);
    ASSERT_EQ(Count(), common) << "after thread " << thread << " ended";
    if (thread + 1 == kWarmUp) {
      residentAfterWarmUp = process_stats::ResidentBytes();
    }
  }
  if (process_stats::ResidentMemoryMeaningful()) {
    // A thread's render data at this size hold several MiB (its context
    // alone); the allocator may keep a little of what was freed.
    const double growth =
        static_cast<double>(process_stats::ResidentBytes() - residentAfterWarmUp) /
        process_stats::kMiB;
    EXPECT_LT(growth, 24.0) << "MiB of resident memory over " << kThreads - kWarmUp
                            << " ended threads";
  }

  ASSERT_TRUE(host_->global_setdown().ok());
  EXPECT_EQ(Count(), (Live{0, 0, 0, 0}));
}

// A thread whose render data set-down released on another thread keeps
// its window, which only it may destroy: its end destroys the window and
// unregisters the class, leaving nothing for a later command.
TEST_F(RenderThreadChurnTest, ThreadEndingAfterSetdownElsewhereReleasesItsWindowAndClass) {
  const World input = fxhost::make_test_pattern(64, 36, Depth::k8);
  std::promise<void> setDown;
  bool rendered = false;
  std::promise<void> renderedOnce;
  std::thread renderer([&, done = setDown.get_future()] {
    World output = input;
    rendered = host_->render_frame(input, output).ok();
    renderedOnce.set_value();
    done.wait();
  });
  renderedOnce.get_future().wait();
  ASSERT_TRUE(host_->global_setdown().ok());
  EXPECT_EQ(Count(), (Live{0, 1, 1, 0})) << "the rendering thread's window waits for it";
  setDown.set_value();
  renderer.join();
  EXPECT_TRUE(rendered);
  EXPECT_EQ(Count(), (Live{0, 0, 0, 0}));
}

// The same thread rendering again after a set-down elsewhere and a new
// set-up: its next context opening destroys the window the set-down left
// and unregisters its class, with no command asking for it.
TEST_F(RenderThreadChurnTest, ThreadsNextFrameReleasesTheWindowASetdownElsewhereLeft) {
  const World input = fxhost::make_test_pattern(64, 36, Depth::k8);
  World output = input;
  host_->on_thread(0, [&] { ASSERT_TRUE(host_->render_frame(input, output).ok()); });
  ASSERT_TRUE(host_->global_setdown().ok());
  EXPECT_EQ(Count(), (Live{0, 1, 1, 0})) << "the rendering thread's window waits for it";
  ASSERT_TRUE(host_->global_setup().ok());
  host_->on_thread(0, [&] { ASSERT_TRUE(host_->render_frame(input, output).ok()); });
  // The common context's and the thread's new one, nothing of the old.
  EXPECT_EQ(Count(), (Live{2, 2, 2, 2}));
}

}  // namespace
