// The soak: 1,000 frames on 4 rendering threads with small loads of every
// kind ("CPU Load" 1, "GPU Load" 1, a 1 GiB memory block, the smallest
// there is, on two frames of each thread, and frame sizes that change now
// and then so that the targets are remade), at every depth. After the first 100 frames the
// process's resident memory and the number of live OpenGL objects must
// stay where they are: checked after every further 100 frames. (Under the
// address checker, memory in use is its allocator's count, see
// checks::MemoryInUse.)
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <future>
#include <memory>
#include <vector>

#include "GlObjectCounter.h"
#include "Host.h"
#include "HostChecks.h"
#include "ParamIndices.h"
#include "ProxyModule.h"
#include "WorldOps.h"

namespace {

using fxhost::Depth;
using fxhost::World;

constexpr int kThreads = 4;
constexpr int kFrames = 1000;
constexpr int kBatches = 10;  // checkpoints, one after every 100 frames
constexpr int kFramesPerThreadAndBatch = kFrames / kBatches / kThreads;
// A thread's frames n with n % kMemoryEvery == kMemoryAt carry a 1 GiB
// block: one in the first 100 frames, so that the allocator has seen such
// a block before the first checkpoint, and one later.
constexpr int kMemoryEvery = 125;
constexpr int kMemoryAt = 10;
// What memory in use may drift by between checkpoints: allocator noise and
// the driver's caches, far below one leaked block or 8 KiB a frame.
constexpr std::int64_t kMemoryDrift = std::int64_t{6} << 20;

// The real module, loaded once; the host reaches it through the proxy so
// that each thread can choose its own loads per frame.
const fxhost::Module& RealModule() {
  static const fxhost::Module module = fxhost::Module::load(SNOOZLE_MODULE_PATH);
  return module;
}

TEST(Soak, ThousandFramesOnFourThreadsStayFlat) {
  GlObjectCounter counter;
  fxhost::Host host(proxy::Make(RealModule().entry_point(), RealModule().path()));
  ASSERT_TRUE(host.global_setup().ok());
  ASSERT_TRUE(host.params_setup().ok());
  ASSERT_TRUE(host.update_params_ui().ok());

  const Depth depths[kThreads] = {Depth::k8, Depth::k16, Depth::k32, Depth::k16};
  // Two sizes per thread, small and odd, alternating every 25 frames.
  std::vector<std::vector<World>> inputs(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    inputs[t].push_back(fxhost::make_test_pattern(32 + t, 18, depths[t], t));
    inputs[t].push_back(fxhost::make_test_pattern(17, 9 + t, depths[t], 3));
  }

  int framesRendered = 0;
  int framesFailed = 0;
  int memoryFrames = 0;
  std::vector<std::int64_t> memoryInUse;
  std::vector<int> liveObjects;
  for (int batch = 0; batch < kBatches; ++batch) {
    std::vector<std::future<std::vector<int>>> done;
    for (int t = 0; t < kThreads; ++t) {
      auto task = std::make_shared<std::packaged_task<std::vector<int>()>>([&, t, batch] {
        std::vector<int> failures;  // frame numbers whose render failed or changed the picture
        for (int i = 0; i < kFramesPerThreadAndBatch; ++i) {
          const int n = batch * kFramesPerThreadAndBatch + i;  // the thread's frame number
          const bool memory = n % kMemoryEvery == kMemoryAt;
          proxy::OverrideValuesOnThisThread(
              {{PARAM_CPU_LOAD, 1}, {PARAM_GPU_LOAD, 1}, {PARAM_MEMORY_GB, memory ? 1 : 0}});
          const World& input = inputs[t][(n / 25) % 2];
          World output(input.width(), input.height(), input.depth(), input.padding_pixels());
          const fxhost::FrameResult result = host.render_frame(input, output, n);
          if (!result.ok() || !fxhost::same_pixels(output, input)) failures.push_back(n);
        }
        return failures;
      });
      done.push_back(task->get_future());
      host.thread(t).post([task] { (*task)(); });
    }
    for (int t = 0; t < kThreads; ++t) {
      const std::vector<int> failures = done[t].get();
      framesFailed += static_cast<int>(failures.size());
      EXPECT_EQ(failures, std::vector<int>{}) << "thread " << t;
    }
    framesRendered += kThreads * kFramesPerThreadAndBatch;
    for (int t = 0; t < kThreads; ++t) {
      for (int i = 0; i < kFramesPerThreadAndBatch; ++i) {
        memoryFrames += (batch * kFramesPerThreadAndBatch + i) % kMemoryEvery == kMemoryAt;
      }
    }
    // The host's call log keeps every call; it is the host's, not the
    // effect's, and would grow the process by itself.
    host.log().clear();
    memoryInUse.push_back(checks::MemoryInUse());
    liveObjects.push_back(counter.live());
    std::printf("after %4d frames: memory in use %6.1f MiB, %d live OpenGL objects\n",
                framesRendered, static_cast<double>(memoryInUse.back()) / (1 << 20),
                liveObjects.back());
  }

  EXPECT_EQ(framesRendered, kFrames);
  EXPECT_EQ(framesFailed, 0);
  EXPECT_GE(memoryFrames, 2 * kThreads) << "the memory load ran on every thread";
  for (int batch = 1; batch < kBatches; ++batch) {
    SCOPED_TRACE(testing::Message() << "after " << (batch + 1) * kFrames / kBatches << " frames");
    EXPECT_EQ(liveObjects[batch], liveObjects[0]) << "live OpenGL objects stay flat";
    EXPECT_LT(memoryInUse[batch] - memoryInUse[0], kMemoryDrift) << "memory in use stays flat";
  }
  EXPECT_EQ(liveObjects[0], kThreads * 7) << "each thread's targets, quad and two programs";
  EXPECT_EQ(counter.strayDeletions(), 0);

  EXPECT_TRUE(host.global_setdown().ok());
  EXPECT_EQ(counter.live(), 0);
  EXPECT_EQ(host.findings(), std::vector<std::string>{});
  std::printf("soaked %d frames on %d threads, %d with a 1 GiB block, %d failed\n", framesRendered,
              kThreads, memoryFrames, framesFailed);
  RecordProperty("frames", framesRendered);
}

}  // namespace
