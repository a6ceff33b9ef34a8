// The per-thread render data registry (GL_registry.h), a part of the GL
// layer's process state: the render data by thread slot and the lock they
// are read and written under. Its own functions and the test build's view
// of it (RegistryTestView.h) reach it; nothing else.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "gl/GL_base.h"
#include "sdk/ThreadSafety.h"

namespace FXGL {

struct FXGL_RenderDataRegistry {
  std::map<std::int32_t, std::shared_ptr<FXGL_EffectRenderData>> map GUARDED_BY(mutex);
  RecursiveMutex mutex;
};

// The installed state's registry.
FXGL_RenderDataRegistry& FXGL_Registry();

}  // namespace FXGL
