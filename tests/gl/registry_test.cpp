// The per-thread render data registry: slots across threads and across a
// clearing, render data dying on the thread that held them last, and the
// lock given back when an allocation fails.
#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <memory>
#include <new>
#include <thread>

#include "gl/GL_base.h"
#include "gl/GL_context.h"
#include "gl/GL_registry.h"
#include "gl/RegistryTestView.h"
#include "platform/PlatformTestHooks.h"

using namespace FXGL;

// Allocation failure on demand: the nth allocation of the calling thread
// from now on throws.
namespace {
thread_local int tAllocationsUntilFailure = 0;
}

// The replacements pair malloc with free, which the compiler cannot see
// through when it inlines them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  if (tAllocationsUntilFailure > 0 && --tAllocationsUntilFailure == 0) {
    throw std::bad_alloc();
  }
  if (void* memory = std::malloc(size == 0 ? 1 : size)) {
    return memory;
  }
  throw std::bad_alloc();
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
#pragma GCC diagnostic pop

namespace {

// Runs work on a new thread, which ends before this returns.
template <typename Work>
auto OnNewThread(Work work) {
  return std::async(std::launch::async, work).get();
}

// The calling thread's slot, read by value.
std::int32_t Slot() { return FXGL_ThreadSlot(); }

// What global set-down does to the registry.
void ClearRegistry() { FXGL_ClearRenderData(); }

class RegistryTest : public ::testing::Test {
 protected:
  void TearDown() override {
    ClearRegistry();
    wglMakeCurrent(nullptr, nullptr);
    EXPECT_EQ(platform_hooks::CountLiveObjects(), before_);
  }
  platform_hooks::LiveObjects before_ = platform_hooks::CountLiveObjects();
};

TEST_F(RegistryTest, FirstCallTakesTheNextSlotAndANewRenderData) {
  const std::int32_t next = FXGL_NextThreadSlot();
  OnNewThread([next] {
    EXPECT_EQ(Slot(), -1);
    auto renderData = AcquireThreadRenderData();
    ASSERT_TRUE(renderData);
    EXPECT_EQ(Slot(), next);
    EXPECT_EQ(FXGL_NextThreadSlot(), next + 1);
    ASSERT_EQ(RegistryTestView().Entries().size(), 1u);
    EXPECT_EQ(RegistryTestView().Entries().at(next), renderData);
    EXPECT_FALSE(renderData->contextReady);
    EXPECT_EQ(renderData->renderContext, nullptr);
    EXPECT_EQ(renderData->framebufferId, 0u);

    // The same thread gets the same render data; the counter stays.
    EXPECT_EQ(AcquireThreadRenderData(), renderData);
    EXPECT_EQ(FXGL_NextThreadSlot(), next + 1);
  });
}

TEST_F(RegistryTest, ThreadsGetSlotsInTheOrderOfTheirFirstCalls) {
  const std::int32_t next = FXGL_NextThreadSlot();
  const auto slotOfNewThread = [] {
    return OnNewThread([] {
      AcquireThreadRenderData();
      return Slot();
    });
  };
  EXPECT_EQ(slotOfNewThread(), next);
  EXPECT_EQ(slotOfNewThread(), next + 1);
}

// A thread's end takes its entry out of the registry; a render data still
// held elsewhere lives on with its holder.
TEST_F(RegistryTest, EndedThreadsLeaveNoEntry) {
  auto first = OnNewThread([] { return AcquireThreadRenderData(); });
  auto second = OnNewThread([] { return AcquireThreadRenderData(); });
  EXPECT_NE(first, second);
  EXPECT_TRUE(RegistryTestView().Entries().empty());
  EXPECT_EQ(first.use_count(), 1);
  EXPECT_EQ(second.use_count(), 1);
}

TEST_F(RegistryTest, ThreadKeepsItsSlotAcrossAClearing) {
  std::promise<void> cleared;
  std::promise<void> firstDone;
  const std::int32_t next = FXGL_NextThreadSlot();
  std::thread renderer([&] {
    const std::weak_ptr<FXGL_EffectRenderData> before = AcquireThreadRenderData();
    firstDone.set_value();
    cleared.get_future().wait();
    EXPECT_TRUE(before.expired()) << "the clearing destroyed it";
    auto after = AcquireThreadRenderData();
    EXPECT_EQ(Slot(), next);
    ASSERT_TRUE(after);
    EXPECT_EQ(RegistryTestView().Entries().at(next), after);
  });
  firstDone.get_future().wait();
  ClearRegistry();
  cleared.set_value();
  renderer.join();
  EXPECT_EQ(FXGL_NextThreadSlot(), next + 1);
  // A thread that first renders now gets a number never used before.
  OnNewThread([next] {
    AcquireThreadRenderData();
    EXPECT_EQ(Slot(), next + 1);
  });
}

TEST_F(RegistryTest, RenderDataStillHeldDiesOnItsRenderingThread) {
  auto common = std::make_shared<FXGL_EffectCommonData>();
  ::testing::internal::CaptureStdout();
  FXGL_OpenContext(common.get(), nullptr);
  wglMakeCurrent(nullptr, nullptr);

  std::promise<void> cleared;
  std::promise<void> opened;
  std::thread renderer([&] {
    auto renderData = AcquireThreadRenderData();
    FXGL_OpenContext(renderData.get(), common.get());
    renderData->contextReady = true;
    opened.set_value();
    cleared.get_future().wait();
    EXPECT_TRUE(RegistryTestView().Entries().empty());
    EXPECT_EQ(renderData.use_count(), 1);
    // Its context is still current here, so only this thread can delete it.
    renderData.reset();
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
  });
  opened.get_future().wait();
  ::testing::internal::GetCapturedStdout();
  const int contexts = platform_hooks::CountLiveObjects().contexts;
  ClearRegistry();
  EXPECT_EQ(platform_hooks::CountLiveObjects().contexts, contexts);
  cleared.set_value();
  renderer.join();
  EXPECT_EQ(platform_hooks::CountLiveObjects().contexts, contexts - 1);
}

TEST_F(RegistryTest, FailedAllocationGivesTheLockBackAndKeepsTheSlot) {
  // The render data, its shared owner and its map entry, in turn.
  for (int failing = 1; failing <= 3; ++failing) {
    // The layer's process state is made at its first use: before the
    // failures are armed.
    FXGL_CommonData();
    OnNewThread([failing] {
      const std::int32_t next = FXGL_NextThreadSlot();
      tAllocationsUntilFailure = failing;
      EXPECT_THROW(AcquireThreadRenderData(), std::bad_alloc) << failing;
      tAllocationsUntilFailure = 0;
      EXPECT_EQ(Slot(), next);
      EXPECT_EQ(RegistryTestView().Entries().count(next), 0u);
      // Free for another thread at once.
      EXPECT_TRUE(OnNewThread([] { return RegistryTestView::LockIsFree(); }));
      // The next call creates the render data under the same slot.
      auto renderData = AcquireThreadRenderData();
      EXPECT_EQ(RegistryTestView().Entries().at(next), renderData);
      EXPECT_EQ(FXGL_NextThreadSlot(), next + 1);
    });
  }
}

}  // namespace
