// What tests see of the per-thread render data registry (GL_registry.h):
// its entries, read while the view holds the registry's lock, and whether
// the lock is free. Only the test build of the layer has it.
//
//   {
//     const RegistryTestView registry;
//     EXPECT_EQ(registry.Entries().at(slot), renderData);
//   }
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "gl/GL_base.h"
#include "sdk/ThreadSafety.h"

namespace FXGL {

class RegistryTestView {
 public:
  using EntryMap = std::map<std::int32_t, std::shared_ptr<FXGL_EffectRenderData>>;

  // Takes the registry's lock, and holds it until the view ends.
  RegistryTestView();
  ~RegistryTestView();
  RegistryTestView(const RegistryTestView&) = delete;
  RegistryTestView& operator=(const RegistryTestView&) = delete;

  // The render data by thread slot, as the registry holds them. Left out of
  // the analysis, which cannot see that the view holds the lock from its
  // making to its end.
  const EntryMap& Entries() const NO_THREAD_SAFETY_ANALYSIS;

  // Whether the calling thread could take the registry's lock now; it is
  // given back at once.
  static bool LockIsFree();
};

}  // namespace FXGL
