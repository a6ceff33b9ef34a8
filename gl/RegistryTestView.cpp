/*
 * Holds the registry's recursive lock for the whole life of a view, so that Entries reads the map
 * under it.
 */
#include "gl/RegistryTestView.h"

#include "gl/internal/RenderDataRegistry.h"
#include "sdk/ThreadSafety.h"

namespace FXGL {

RegistryTestView::RegistryTestView() { FXGL_Registry().mutex.lock(); }

RegistryTestView::~RegistryTestView() { FXGL_Registry().mutex.unlock(); }

const RegistryTestView::EntryMap& RegistryTestView::Entries() const { return FXGL_Registry().map; }

bool RegistryTestView::LockIsFree() {
  RecursiveMutex& mutex = FXGL_Registry().mutex;
  // A recursive lock can also be taken by a thread that already holds it.
  if (!mutex.try_lock()) {
    return false;
  }
  mutex.unlock();
  return true;
}

}  // namespace FXGL
