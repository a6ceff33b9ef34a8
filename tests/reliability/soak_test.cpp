// The soak: 1,000 frames on 4 rendering threads with small loads of every
// kind ("CPU Load" 1, "GPU Load" 1, a 1 GiB memory block, the smallest
// there is, on two frames of each thread, and frame sizes that change now
// and then so that the targets are remade), at every depth. After the first 100 frames the
// process's resident memory and the number of live OpenGL objects must
// stay where they are: checked after every further 100 frames.
//
// Memory is counted two ways. The C++ heap, through this program's own
// operator new and delete, which the module, the host and glbinding call
// too: what every C++ object alive takes, held to a few bytes a frame. The
// GL driver, written in C, allocates with malloc and is not in that count:
// its shader variant caches and rasterizer scene blocks grow for a while
// with the timing of the threads. Resident memory, which holds all of it
// and what the allocator keeps for later, is held to a wider margin that a
// leaked frame, texture or block would still cross.
#include <gtest/gtest.h>
#include <malloc.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <new>
#include <vector>

#include "effect/ParamIndices.h"
#include "host/Host.h"
#include "host/WorldOps.h"
#include "tests/support/gl_calls/GlObjectCounter.h"
#include "tests/support/host_fixtures/HostChecks.h"
#include "tests/support/host_fixtures/ProxyModule.h"
#include "tests/support/process/ProcessStats.h"

// ---- the C++ heap, counted ---------------------------------------------------

namespace {

std::atomic<std::int64_t> gCppHeapBytes{0};

void* Allocate(std::size_t size) {
  void* memory = std::malloc(size == 0 ? 1 : size);
  if (memory != nullptr) gCppHeapBytes += static_cast<std::int64_t>(malloc_usable_size(memory));
  return memory;
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment) {
  const auto align = static_cast<std::size_t>(alignment);
  void* memory = std::aligned_alloc(align, (size + align - 1) / align * align);
  if (memory != nullptr) gCppHeapBytes += static_cast<std::int64_t>(malloc_usable_size(memory));
  return memory;
}

void Release(void* memory) {
  if (memory == nullptr) return;
  gCppHeapBytes -= static_cast<std::int64_t>(malloc_usable_size(memory));
  std::free(memory);
}

void* AllocateOrThrow(void* memory) {
  if (memory == nullptr) throw std::bad_alloc();
  return memory;
}

}  // namespace

// The replacements pair malloc with free, which the compiler cannot see
// through when it inlines them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) { return AllocateOrThrow(Allocate(size)); }
void* operator new[](std::size_t size) { return AllocateOrThrow(Allocate(size)); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new(std::size_t size, std::align_val_t alignment) {
  return AllocateOrThrow(AllocateAligned(size, alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return AllocateOrThrow(AllocateAligned(size, alignment));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return AllocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return AllocateAligned(size, alignment);
}
void operator delete(void* memory) noexcept { Release(memory); }
void operator delete[](void* memory) noexcept { Release(memory); }
void operator delete(void* memory, std::size_t) noexcept { Release(memory); }
void operator delete[](void* memory, std::size_t) noexcept { Release(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { Release(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { Release(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { Release(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { Release(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept { Release(memory); }
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept { Release(memory); }
void operator delete(void* memory, std::align_val_t, const std::nothrow_t&) noexcept {
  Release(memory);
}
void operator delete[](void* memory, std::align_val_t, const std::nothrow_t&) noexcept {
  Release(memory);
}
#pragma GCC diagnostic pop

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
// What the C++ heap may drift by from the first checkpoint on: less than a
// hundred bytes a frame.
constexpr std::int64_t kCppHeapDrift = std::int64_t{64} << 10;
// What resident memory may drift by: the driver's caches and the pages the
// allocator keeps for later, under a busy machine's timing. A leaked frame
// of objects every frame, or one 1 GiB block, goes far past it.
constexpr std::int64_t kResidentDrift = std::int64_t{32} << 20;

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
  std::vector<std::int64_t> cppHeap;
  std::vector<std::int64_t> resident;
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
    cppHeap.push_back(gCppHeapBytes.load());
    resident.push_back(process_stats::ResidentBytes());
    liveObjects.push_back(counter.live());
    std::printf(
        "after %4d frames: C++ heap %9d bytes, resident %6.1f MiB, %d live OpenGL objects\n",
        framesRendered, static_cast<int>(cppHeap.back()),
        static_cast<double>(resident.back()) / (1 << 20), liveObjects.back());
  }

  EXPECT_EQ(framesRendered, kFrames);
  EXPECT_EQ(framesFailed, 0);
  EXPECT_GE(memoryFrames, 2 * kThreads) << "the memory load ran on every thread";
  for (int batch = 1; batch < kBatches; ++batch) {
    SCOPED_TRACE(testing::Message() << "after " << (batch + 1) * kFrames / kBatches << " frames");
    EXPECT_EQ(liveObjects[batch], liveObjects[0]) << "live OpenGL objects stay flat";
    EXPECT_LT(cppHeap[batch] - cppHeap[0], kCppHeapDrift) << "the C++ heap stays flat";
    if (process_stats::ResidentMemoryMeaningful()) {
      EXPECT_LT(resident[batch] - resident[0], kResidentDrift) << "resident memory stays flat";
    }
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
