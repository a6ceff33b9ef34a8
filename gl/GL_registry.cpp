// The per-thread render data registry and the common data's owner, kept in
// the GL layer's process state (GlProcessState.h, which gives their order
// of teardown). The common data has a lock of its own: rendering threads
// read it while set-up and set-down replace it. A rendering thread's render
// data go when the thread ends, on that thread.
#include "gl/GL_registry.h"

#include <atomic>

#include "gl/PendingWindows.h"
#include "gl/internal/GlProcessState.h"
#include "gl/internal/RenderDataRegistry.h"
#include "sdk/ThreadSafety.h"

namespace FXGL {

// The common record, read and replaced under a lock of its own.
struct CommonDataSlot {
  Mutex mutex;
  std::shared_ptr<FXGL_EffectCommonData> record GUARDED_BY(mutex);
};

void GlStatePartDeleter::operator()(FXGL_RenderDataRegistry* part) const { delete part; }
void GlStatePartDeleter::operator()(CommonDataSlot* part) const { delete part; }

GlStatePart<FXGL_RenderDataRegistry> MakeRenderDataRegistry() {
  return GlStatePart<FXGL_RenderDataRegistry>(new FXGL_RenderDataRegistry());
}
GlStatePart<CommonDataSlot> MakeCommonDataSlot() {
  return GlStatePart<CommonDataSlot>(new CommonDataSlot());
}

namespace {

std::atomic<std::int32_t> gThreadSlotCounter{0};
thread_local constinit std::int32_t tThreadSlot = -1;

}  // namespace

std::int32_t FXGL_ThreadSlot() { return tThreadSlot; }

std::int32_t FXGL_NextThreadSlot() { return gThreadSlotCounter.load(); }

FXGL_RenderDataRegistry& FXGL_Registry() { return *GlState().registry; }

std::shared_ptr<FXGL_EffectCommonData> FXGL_CommonData() {
  CommonDataSlot& slot = *GlState().commonData;
  MutexLock lock(slot.mutex);
  return slot.record;
}

std::shared_ptr<FXGL_EffectCommonData> FXGL_ExchangeCommonData(
    std::shared_ptr<FXGL_EffectCommonData> next) {
  CommonDataSlot& slot = *GlState().commonData;
  MutexLock lock(slot.mutex);
  slot.record.swap(next);
  return next;
}

void FXGL_ClearRenderData() {
  FXGL_RenderDataRegistry& registry = FXGL_Registry();
  // A render data still held by a rendering thread dies there instead.
  MutexLock lock(registry.mutex);
  registry.map.clear();
}

std::shared_ptr<FXGL_EffectRenderData> AcquireThreadRenderData() {
  FXGL_RenderDataRegistry& registry = FXGL_Registry();
  // Given back on every way out, a failed allocation included.
  MutexLock lock(registry.mutex);
  if (tThreadSlot == -1) {
    tThreadSlot = gThreadSlotCounter.fetch_add(1, std::memory_order_seq_cst);
  } else {
    const auto found = registry.map.find(tThreadSlot);
    if (found != registry.map.end() && found->second) {
      return found->second;
    }
  }
  // A first call, or the registry was cleared (or an earlier call failed)
  // since this thread last rendered: a new render data under its slot,
  // released at the latest when the thread ends.
  std::shared_ptr<FXGL_EffectRenderData> renderData(new FXGL_EffectRenderData());
  registry.map[tThreadSlot] = renderData;
  ReleaseAtThreadEnd();
  return renderData;
}

void ReleaseEndingThread(void*) {
  try {
    // The render data's teardown makes its context current, then none: the
    // thread ends with the context it had, bound as it was.
    const CurrentContextGuard endingThreads(CurrentContextGuard::kAtThreadEnd);
    std::shared_ptr<FXGL_EffectRenderData> own;
    if (tThreadSlot != -1) {
      FXGL_RenderDataRegistry& registry = FXGL_Registry();
      MutexLock lock(registry.mutex);
      const auto found = registry.map.find(tThreadSlot);
      if (found != registry.map.end()) {
        own = std::move(found->second);
        registry.map.erase(found);
      }
    }
    // Destroyed here unless a set-down on another thread holds it now:
    // made current on this thread, its objects and context deleted, its
    // window destroyed by its creator and its class unregistered.
    own.reset();
    // What records released on other threads left for this one.
    FXGL_ReleasePendingWindows();
  } catch (...) {
    // Nothing may leave a thread's end; what is left goes at set-down.
  }
}

}  // namespace FXGL
