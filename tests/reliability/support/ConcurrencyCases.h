// The concurrency cases, run against the module file the host loads
// (concurrency_test) and against the module's own code linked into the test
// (concurrency_in_process_test), whose platform copy is that process's own,
// so that the platform's count of live contexts, windows, window classes
// and device contexts sees what the effect made. OpenGL objects are counted
// through glbinding's callbacks in both.
//
// Each runs in a program of its own, so that the in-process counts see
// the effect's objects alone; two copies in one process are tested apart
// (TwoPlatformCopies in concurrency_in_process_test).
//
// Many rendering threads with "GPU Load" above 0, global set-down right
// after them (on the main thread and on another), global set-down while
// every thread still holds its render data, and global set-up again: no
// race, no deadlock, and every context and OpenGL object released. The
// threading build runs these under the thread checker.
#pragma once

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "gl/GL_base.h"
#include "host/Host.h"
#include "host/RenderRun.h"
#include "host/WorldOps.h"
#include "platform/PlatformTestHooks.h"
#include "tests/support/gl_calls/GlObjectCounter.h"
#include "tests/support/host_fixtures/ProxyModule.h"

namespace {

using fxhost::Depth;
using fxhost::Host;
using fxhost::World;

constexpr int kThreads = 8;

// Where the effect's code comes from: its entry point, and whether the
// platform it uses is this process's own copy, whose counts the test reads.
struct ModuleSource {
  const char* name;
  FX_EntryPointFunc (*entryPoint)();
  bool countsPlatform;
};

void PrintTo(const ModuleSource& source, std::ostream* os) { *os << source.name; }

std::string SourceName(const ::testing::TestParamInfo<ModuleSource>& param) {
  return param.param.name;
}

class ConcurrencyTest : public ::testing::TestWithParam<ModuleSource> {
 protected:
  void SetUp() override {
    counter_ = std::make_unique<GlObjectCounter>();
    fxhost::Module module = proxy::Make(GetParam().entryPoint(), SNOOZLE_MODULE_PATH);
    fxhost::HostOptions options;
    options.own_gl_context = true;  // every command on every thread must give it back
    host_ = std::make_unique<Host>(std::move(module), options);
    platformBefore_ = platform_hooks::CountLiveObjects();
    ASSERT_TRUE(host_->global_setup().ok());
    ASSERT_TRUE(host_->params_setup().ok());
    host_->set_param("CPU Load", 0);
    host_->set_param("GPU Load", 2);
  }

  // The host's threads end with the host; each releases, as it ends, what
  // it rendered with and the windows and classes that wait for it.
  void TearDown() override {
    proxy::Reset();
    if (host_ != nullptr) {
      host_->global_setdown();
      EXPECT_EQ(host_->findings(), std::vector<std::string>{});
      host_.reset();
    }
    if (GetParam().countsPlatform) {
      EXPECT_EQ(platform_hooks::CountLiveObjects().windows, platformBefore_.windows)
          << "windows left after their threads ended";
    }
    ExpectEverythingReleased();
  }

  // After a set-down with no render data held anywhere: no OpenGL object,
  // and (in process) no context or device context left. A window (and its
  // class) of a thread other than the set-down thread is destroyed only by
  // that thread, at its next frame or when it ends: `waitingWindows` of
  // them are left.
  void ExpectEverythingReleased(int waitingWindows = 0) {
    EXPECT_EQ(counter_->live(), 0) << "OpenGL objects left";
    EXPECT_EQ(counter_->strayDeletions(), 0) << "objects deleted in a context that never made them";
    if (GetParam().countsPlatform) {
      platform_hooks::LiveObjects expected = platformBefore_;
      expected.windows += waitingWindows;
      expected.classes += waitingWindows;
      EXPECT_EQ(platform_hooks::CountLiveObjects(), expected)
          << "contexts, windows, classes or device contexts left";
    }
  }

  fxhost::RenderSummary Render(const World& input, int frames) {
    fxhost::RenderJob job;
    job.input = &input;
    job.frames = frames;
    job.threads = kThreads;
    return fxhost::render_frames(*host_, job);
  }

  Host& host() { return *host_; }
  GlObjectCounter& counter() { return *counter_; }
  const platform_hooks::LiveObjects& platformBefore() const { return platformBefore_; }

 private:
  std::unique_ptr<GlObjectCounter> counter_;
  std::unique_ptr<Host> host_;
  platform_hooks::LiveObjects platformBefore_;
};

// Three rounds of: every thread renders, set-down, set-up again. The
// threads live on across the rounds, keep their slots and get new render
// data; the set-down comes from the main thread, then from a host thread
// that never rendered.
TEST_P(ConcurrencyTest, ThreadsRenderThenSetDownAndSetUpAgain) {
  const Depth depths[] = {Depth::k8, Depth::k16, Depth::k32};
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    const World input = fxhost::make_test_pattern(23, 13, depths[round], 3);
    const fxhost::RenderSummary summary = Render(input, 3 * kThreads);
    ASSERT_TRUE(summary.ok) << summary.first_failure.failed_or_last().err;
    EXPECT_TRUE(summary.all_equal);
    EXPECT_EQ(summary.frames_rendered, 3 * kThreads);
    EXPECT_GT(counter().live(), 0);

    const bool setDownElsewhere = round == 1;
    const fxhost::CommandResult setdown =
        setDownElsewhere ? host().on_thread(kThreads, [&] { return host().global_setdown(); })
                         : host().global_setdown();
    EXPECT_TRUE(setdown.ok()) << setdown.err;
    // The rendering threads' windows wait for their next frames; the common
    // record's, made by this thread at set-up, for this thread's next
    // command when another thread set down.
    ExpectEverythingReleased(kThreads + (setDownElsewhere ? 1 : 0));
    ASSERT_TRUE(host().global_setup().ok());
    if (GetParam().countsPlatform) {
      // This thread's set-up released the common record's window, if it
      // waited; the new common record has one of its own.
      EXPECT_EQ(platform_hooks::CountLiveObjects().windows,
                platformBefore().windows + kThreads + 1);
    }
  }
  EXPECT_EQ(host().findings(), std::vector<std::string>{});
}

// Every thread stops inside its first GPU stage, holding its render data;
// set-down clears the registry and the common context meanwhile, and set-up
// makes a new one. The threads then finish their frames on their own
// contexts and each destroys its render data; the next frames make new ones
// that share with the new common context.
TEST_P(ConcurrencyTest, SetDownWhileEveryThreadHoldsItsRenderData) {
  const World input = fxhost::make_test_pattern(19, 11, Depth::k16, 2);
  std::vector<World> outputs(kThreads, World(19, 11, Depth::k16, 2));
  std::vector<std::optional<fxhost::FrameResult>> results(kThreads);
  std::vector<std::future<void>> done;

  proxy::CloseGate(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    done.push_back(
        host().thread(t).post([&, t] { results[t] = host().render_frame(input, outputs[t], t); }));
  }
  const bool allArrived = proxy::WaitAtGate(kThreads);
  if (!allArrived) proxy::OpenGate();  // no hang: let them go and fail below
  ASSERT_TRUE(allArrived) << "every thread inside its GPU stage";

  const int held = counter().live();
  EXPECT_GT(held, 0);
  EXPECT_TRUE(host().global_setdown().ok());
  EXPECT_EQ(counter().live(), held) << "render data still held are not destroyed by set-down";
  EXPECT_TRUE(host().global_setup().ok());

  proxy::OpenGate();
  for (auto& f : done) f.get();
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_TRUE(results[t].has_value());
    EXPECT_TRUE(results[t]->ok()) << "thread " << t << ": " << results[t]->failed_or_last().err;
    EXPECT_TRUE(fxhost::same_pixels(outputs[t], input)) << "thread " << t;
  }
  EXPECT_EQ(counter().live(), 0) << "each thread destroyed its render data at its frame's end";

  // The same threads again: new render data with the new common context.
  const fxhost::RenderSummary summary = Render(input, 2 * kThreads);
  EXPECT_TRUE(summary.ok);
  EXPECT_TRUE(summary.all_equal);
  EXPECT_TRUE(host().global_setdown().ok());
  ExpectEverythingReleased(kThreads);
  ASSERT_TRUE(host().global_setup().ok());
}

// Rendering threads start their first frames while global set-down and
// set-up follow each other on this thread. Each frame renders, or finds no
// common context to share and fails with 4 and its message; none races on
// the common record, none touches a record another thread released. The
// threads then render again, and set-down leaves only their windows.
TEST_P(ConcurrencyTest, FirstFramesWhileSetDownAndSetUpRepeat) {
  constexpr int kCycles = 6;
  constexpr int kFramesEach = 6;
  const World input = fxhost::make_test_pattern(12, 7, Depth::k8, 1);
  std::mutex mutex;
  int rendered = 0;
  int refused = 0;
  std::vector<std::string> unexpected;
  std::vector<std::future<void>> done;
  for (int t = 0; t < kThreads; ++t) {
    done.push_back(host().thread(t).post([&] {
      World output(12, 7, Depth::k8, 1);
      for (int frame = 0; frame < kFramesEach; ++frame) {
        const fxhost::FrameResult result = host().render_frame(input, output, frame);
        const fxhost::CommandResult& last = result.failed_or_last();
        std::lock_guard lock(mutex);
        if (result.ok()) {
          ++rendered;
        } else if (last.err == FX_Err_OUT_OF_MEMORY && last.error_flag() &&
                   last.return_msg.rfind("No OpenGL context to share", 0) == 0) {
          ++refused;
        } else {
          unexpected.push_back(std::to_string(last.err) + ": " + last.return_msg);
        }
      }
    }));
  }
  for (int cycle = 0; cycle < kCycles; ++cycle) {
    EXPECT_TRUE(host().global_setdown().ok());
    EXPECT_TRUE(host().global_setup().ok());
  }
  for (auto& f : done) f.get();
  EXPECT_EQ(unexpected, std::vector<std::string>{});
  EXPECT_EQ(rendered + refused, kThreads * kFramesEach);

  const fxhost::RenderSummary summary = Render(input, kThreads);
  EXPECT_TRUE(summary.ok) << summary.first_failure.failed_or_last().return_msg;
  EXPECT_TRUE(summary.all_equal);
  EXPECT_TRUE(host().global_setdown().ok());
  ExpectEverythingReleased(kThreads);
  ASSERT_TRUE(host().global_setup().ok());
}

}  // namespace
