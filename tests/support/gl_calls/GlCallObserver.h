// The one observer of the OpenGL calls made through glbinding in this
// process: by a test, a benchmark, or a loaded module (they all share the one
// glbinding library), on every thread and every context.
//
// glbinding has a single after-call callback slot and keeps its callback
// mask per context. The observer takes the slot once, for the life of the
// process, and hands each call to the listeners alive at that moment; a
// listener is reached only while its subscription lives, so a call on a
// context made by a later test (glbinding reuses the state of a recycled
// context handle, mask and all) never reaches a listener that is gone. The
// mask of a context is set whenever a thread switches glbinding to it: on
// while any listener lives, off otherwise, so that contexts cost nothing once
// no one listens.
#pragma once

#include <glbinding/ContextHandle.h>
#include <glbinding/FunctionCall.h>

#include <memory>

namespace gl_calls {

class GlCallListener {
 public:
  virtual ~GlCallListener() = default;
  // After each call on any thread (the calling one), with its parameters
  // and return value. May throw: the exception leaves through the GL call.
  virtual void OnCall(const glbinding::FunctionCall& call) = 0;
  // When a thread switches glbinding to a context.
  virtual void OnContextSwitch(glbinding::ContextHandle /*context*/) {}
};

// Hands the calls to `listener` from construction to destruction. A call in
// progress on another thread may still finish in the listener after the
// subscription ends; the listener is shared so that it outlives that call.
class GlCallSubscription {
 public:
  explicit GlCallSubscription(std::shared_ptr<GlCallListener> listener);
  ~GlCallSubscription();
  GlCallSubscription(const GlCallSubscription&) = delete;
  GlCallSubscription& operator=(const GlCallSubscription&) = delete;

 private:
  std::shared_ptr<GlCallListener> listener_;
};

// The context glbinding follows on the calling thread, as last switched to
// while a listener lived (0 before any switch).
glbinding::ContextHandle CurrentContextOfThread();

}  // namespace gl_calls
