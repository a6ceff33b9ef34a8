// Counts the OpenGL objects alive in this process, whoever made them: the
// module and the test share the one glbinding library, so its after-call
// callback sees every creation and deletion the module makes, on every
// thread and every context.
//
// Objects are told apart by the EGL context that was current when they
// were made, their kind and their name; a deletion removes the entry of the
// current context. The effect deletes every object in the context that made
// it, so a name deleted elsewhere (or never made) is counted as a stray
// deletion.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "tests/support/gl_calls/GlCallObserver.h"

class GlObjectCounter {
 public:
  // Counts from construction on; a context already current on another
  // thread is seen from its next switch.
  GlObjectCounter();
  ~GlObjectCounter();
  GlObjectCounter(const GlObjectCounter&) = delete;
  GlObjectCounter& operator=(const GlObjectCounter&) = delete;

  // Objects made and not deleted, all kinds together.
  int live() const;
  // The same by kind ("texture", "framebuffer", "renderbuffer",
  // "vertex array", "buffer", "program", "shader").
  std::map<std::string, int> liveByKind() const;
  // Objects made since the counter started.
  std::int64_t made() const;
  // Deletions of a name the current context never made (a leak's twin:
  // an object deleted in the wrong context stays alive in its own).
  std::int64_t strayDeletions() const;

 private:
  class Listener;
  std::shared_ptr<Listener> listener_;
  gl_calls::GlCallSubscription subscription_;
};
