// The per-thread render data registry and the common record. The render
// data are kept by thread slot under a lock (internal/RenderDataRegistry.h),
// held by the GL layer's process state (GlLifetime.h).
#pragma once

#include <cstdint>
#include <memory>

#include "gl/GL_base.h"

namespace FXGL {

// The calling thread's slot in the registry; -1 until it first gets render
// data.
std::int32_t FXGL_ThreadSlot();
// The slot the next thread to get render data is given.
std::int32_t FXGL_NextThreadSlot();

// The calling thread's render data, made when it has none. The thread's
// end releases them on that thread, unless set-down did first.
std::shared_ptr<FXGL_EffectRenderData> AcquireThreadRenderData();
// Lets go of every thread's render data (global set-down): each is
// destroyed here unless a rendering thread still holds it.
void FXGL_ClearRenderData();

// The common data (gCommonData), read and replaced under a lock of its own:
// a reader holds the record alive for as long as it keeps the copy, so the
// last holder may be any thread. Exchanging returns the record replaced,
// for the caller to let go outside the lock.
std::shared_ptr<FXGL_EffectCommonData> FXGL_CommonData();
std::shared_ptr<FXGL_EffectCommonData> FXGL_ExchangeCommonData(
    std::shared_ptr<FXGL_EffectCommonData> next);

}  // namespace FXGL
