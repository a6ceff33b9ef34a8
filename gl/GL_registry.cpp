// The per-thread render data registry and the common data's owner. The
// process-wide objects are defined here in their construction order: map,
// mutex, common data; unload destroys them in reverse, so render data still
// registered go last. The common data has a lock of its own: rendering
// threads read it while set-up and set-down replace it.
#include "GL_base.h"

namespace FXGL {

std::map<std::int32_t, std::shared_ptr<FXGL_EffectRenderData>> gRenderDataMap;
std::recursive_mutex gRenderDataMutex;

namespace {
// Read and written only under its mutex, through the two functions below.
std::mutex gCommonDataMutex;
std::shared_ptr<FXGL_EffectCommonData> gCommonData;
}  // namespace

std::atomic<std::int32_t> gThreadSlotCounter{0};
thread_local constinit std::int32_t tThreadSlot = -1;

std::shared_ptr<FXGL_EffectCommonData> FXGL_CommonData() {
  std::lock_guard lock(gCommonDataMutex);
  return gCommonData;
}

std::shared_ptr<FXGL_EffectCommonData> FXGL_ExchangeCommonData(
    std::shared_ptr<FXGL_EffectCommonData> next) {
  std::lock_guard lock(gCommonDataMutex);
  gCommonData.swap(next);
  return next;
}

std::shared_ptr<FXGL_EffectRenderData> AcquireThreadRenderData() {
  // Given back on every way out, a failed allocation included.
  std::lock_guard<std::recursive_mutex> lock(gRenderDataMutex);
  if (tThreadSlot == -1) {
    tThreadSlot = gThreadSlotCounter.fetch_add(1, std::memory_order_seq_cst);
  } else {
    const auto found = gRenderDataMap.find(tThreadSlot);
    if (found != gRenderDataMap.end() && found->second) {
      return found->second;
    }
  }
  // A first call, or the registry was cleared (or an earlier call failed)
  // since this thread last rendered: a new render data under its slot.
  std::shared_ptr<FXGL_EffectRenderData> renderData(new FXGL_EffectRenderData());
  gRenderDataMap[tThreadSlot] = renderData;
  return renderData;
}

}  // namespace FXGL
