// Rendering threads each keep their own context and targets; global set-down
// releases them all, on the set-down thread, or, for a render data a thread
// still holds, on that thread when its frame ends.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <set>
#include <vector>

#include "host/RenderRun.h"
#include "tests/integration/gpu_stage_fixture.h"

namespace {

using namespace gpu_stage;
using namespace std::chrono_literals;

// Only a safety net against a hang: the threads meet long before.
constexpr auto kMeetingDeadline = 120s;

// What the set-down of one render data deletes on the thread it runs on.
void ExpectRenderDataReleased(const std::vector<GlCall>& calls, std::size_t renderData) {
  EXPECT_EQ(CountOf(calls, "glDeleteProgram"), 2 * renderData);
  EXPECT_EQ(CountOf(calls, "glDeleteFramebuffers"), renderData);
  EXPECT_EQ(CountOf(calls, "glDeleteRenderbuffers"), renderData);
  EXPECT_EQ(CountOf(calls, "glDeleteVertexArrays"), renderData);
  EXPECT_EQ(CountOf(calls, "glDeleteBuffers"), renderData);
}

TEST_F(GpuStageTest, ThreadsRenderAtOnceEachInItsOwnContextAndSetDownReleasesThemAll) {
  constexpr int kThreads = 3;
  constexpr int kFrames = 6;
  constexpr int kRounds = 2;
  const fxhost::World input = Pattern(48, 27);
  host().set_param("GPU Load", kRounds);

  // Each thread waits at its first clear until every thread is inside its
  // GPU stage: the stages run at the same time.
  std::mutex mutex;
  std::condition_variable met;
  std::set<std::thread::id> arrived;
  bool allMet = true;
  gl().setHook([&](const GlCall& c) {
    if (c.name != "glClear") return;
    std::unique_lock lock(mutex);
    if (!arrived.insert(std::this_thread::get_id()).second) return;
    met.notify_all();
    if (!met.wait_for(lock, kMeetingDeadline, [&] { return arrived.size() == kThreads; })) {
      allMet = false;
    }
  });

  int unequal = 0;
  fxhost::RenderJob job;
  job.input = &input;
  job.frames = kFrames;
  job.threads = kThreads;
  job.on_frame = [&](const fxhost::FrameReport& report) {
    if (!report.output_equals_input) ++unequal;
  };
  const fxhost::RenderSummary summary = fxhost::render_frames(host(), job);
  gl().setHook(nullptr);

  ASSERT_TRUE(summary.ok) << summary.first_failure.failed_or_last().return_msg;
  EXPECT_EQ(summary.frames_rendered, kFrames);
  EXPECT_EQ(unequal, 0);
  EXPECT_TRUE(allMet) << "the threads were in their GPU stages at once";

  std::set<glbinding::ContextHandle> renderContexts;
  for (int t = 0; t < kThreads; ++t) {
    SCOPED_TRACE("thread " + std::to_string(t));
    const std::vector<GlCall> calls = gl().callsOn(ThreadId(t));
    const std::size_t rounds = kRounds * kFrames / kThreads;
    EXPECT_EQ(CountOf(calls, "glClear"), 2 * rounds);
    EXPECT_EQ(CountOf(calls, "glDrawArrays"), 2 * rounds);
    EXPECT_EQ(CountOf(calls, "glFlush"), rounds);
    EXPECT_EQ(CountOf(calls, "glCreateProgram"), 2u) << "its own programs, made once";
    const auto contexts = gl().contextsOn(ThreadId(t));
    ASSERT_EQ(contexts.size(), 1u);
    renderContexts.insert(contexts[0]);
  }
  EXPECT_EQ(renderContexts.size(), static_cast<std::size_t>(kThreads)) << "one context each";

  const std::size_t from = gl().size();
  ASSERT_TRUE(host().global_setdown().ok());

  const std::thread::id setDownThread = std::this_thread::get_id();
  ExpectRenderDataReleased(gl().callsOn(setDownThread, from), kThreads);
  const auto switched = gl().contextsOn(setDownThread);
  for (glbinding::ContextHandle context : renderContexts) {
    EXPECT_NE(std::find(switched.begin(), switched.end(), context), switched.end())
        << "each render data is released in its own context";
  }
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(gl().callsOn(ThreadId(t), from).size(), 0u) << "thread " << t;
  }
}

TEST_F(GpuStageTest, SetDownWhileAThreadHoldsItsRenderDataLeavesItToThatThread) {
  const fxhost::World input = Pattern(32, 18);
  ASSERT_TRUE(Render(0, input, 1).result.ok());

  // The thread's next frame is held at its first clear, inside its GPU stage,
  // while global set-down runs on this thread.
  std::mutex mutex;
  std::condition_variable changed;
  bool inside = false;
  bool resume = false;
  gl().setHook([&](const GlCall& c) {
    if (c.name != "glClear") return;
    std::unique_lock lock(mutex);
    if (inside) return;
    inside = true;
    changed.notify_all();
    changed.wait_for(lock, kMeetingDeadline, [&] { return resume; });
  });
  host().set_param("GPU Load", 1);
  fxhost::World output(input.width(), input.height(), input.depth(), 2);
  const std::size_t frameStart = gl().size();
  std::future<void> rendered = host().thread(0).post([&] {
    const fxhost::FrameResult result = host().render_frame(input, output);
    EXPECT_TRUE(result.ok()) << result.render.return_msg;
  });
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, kMeetingDeadline, [&] { return inside; }));
  }

  const std::size_t setDownStart = gl().size();
  const fxhost::CommandResult setDown = host().global_setdown();
  const std::vector<GlCall> setDownCalls = gl().callsOn(std::this_thread::get_id(), setDownStart);
  {
    std::lock_guard lock(mutex);
    resume = true;
  }
  changed.notify_all();
  rendered.get();
  gl().setHook(nullptr);

  EXPECT_TRUE(setDown.ok());
  EXPECT_EQ(setDownCalls.size(), 0u) << "nothing released on the set-down thread";
  EXPECT_TRUE(fxhost::same_pixels(input, output));
  const std::vector<GlCall> frame = gl().callsOn(ThreadId(0), frameStart);
  EXPECT_EQ(CountOf(frame, "glDrawArrays"), 2u) << "the frame went on";
  ExpectRenderDataReleased(frame, 1);
  std::size_t lastDraw = 0;
  std::size_t firstRelease = frame.size();
  for (std::size_t i = 0; i < frame.size(); ++i) {
    if (frame[i].name == "glDrawArrays") lastDraw = i;
    if (frame[i].name == "glDeleteProgram" && firstRelease == frame.size()) firstRelease = i;
  }
  EXPECT_LT(lastDraw, firstRelease) << "released when the thread let its render data go";

  // A new set-up: the thread's next frame gets a new render data and context.
  ASSERT_TRUE(host().global_setup().ok());
  const Frame next = Render(0, input, 1);
  ASSERT_TRUE(next.result.ok()) << next.result.render.return_msg;
  EXPECT_TRUE(next.outputEqualsInput);
  EXPECT_EQ(gl().contextsOn(ThreadId(0)).size(), 2u);
  EXPECT_EQ(CountOf(next.calls, "glCreateProgram"), 2u);
  EXPECT_EQ(CountOf(next.calls, "glDrawArrays"), 2u);
}

// A thread that has no context yet opens one only with the common
// context to share: after a global set-down and before the next set-up
// its frame fails with 4 and says why, touches no OpenGL and leaves the
// host's copy in the output. The next set-up lets it render again.
TEST_F(GpuStageTest, FrameWithoutACommonContextFailsAndSaysWhy) {
  const fxhost::World input = Pattern(16, 9);
  ASSERT_TRUE(Render(0, input, 1).result.ok());
  ASSERT_TRUE(host().global_setdown().ok());

  const Frame frame = Render(0, input, 1);
  EXPECT_EQ(frame.result.render.err, FX_Err_OUT_OF_MEMORY);
  EXPECT_TRUE(frame.result.render.error_flag());
  EXPECT_EQ(frame.result.render.return_msg,
            "No OpenGL context to share: global set-up has not opened one, or global set-down "
            "has closed it.");
  EXPECT_TRUE(frame.outputEqualsInput);
  EXPECT_EQ(frame.calls.size(), 0u);
  EXPECT_EQ(host().findings(), std::vector<std::string>{}) << "the host's context current again";

  ASSERT_TRUE(host().global_setup().ok());
  const Frame again = Render(0, input, 1);
  EXPECT_TRUE(again.result.ok()) << again.result.render.return_msg;
  EXPECT_EQ(CountOf(again.calls, "glDrawArrays"), 2u);
}

}  // namespace
