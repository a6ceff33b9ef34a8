// Records the OpenGL calls made through glbinding, from construction to
// destruction: the test's own and a loaded module's, on every thread, by
// name and with their arguments as glbinding prints them. glGetError is left
// out, so that a drain of errors does not count.
#pragma once

#include <glbinding/ContextHandle.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/support/gl_calls/GlCallObserver.h"

struct GlCall {
  std::thread::id thread;
  glbinding::ContextHandle context = 0;  // what glbinding followed on that thread
  std::string name;                      // "glBindTexture"
  std::vector<std::string> arguments;    // "GL_TEXTURE_2D", "3"
  std::optional<float> lastFloat;        // the last argument, when it is a GLfloat
};

class GlCallRecorder {
 public:
  GlCallRecorder();
  ~GlCallRecorder();
  GlCallRecorder(const GlCallRecorder&) = delete;
  GlCallRecorder& operator=(const GlCallRecorder&) = delete;

  // Every call so far, in order.
  std::vector<GlCall> calls() const;
  std::vector<std::string> names() const;
  // Calls of one function, in order.
  std::vector<GlCall> callsOf(const std::string& name) const;
  std::size_t size() const;
  void clear();

  // The calls made on one thread from the given position of the record on.
  std::vector<GlCall> callsOn(std::thread::id thread, std::size_t from = 0) const;
  // The contexts glbinding was switched to on one thread while recording,
  // each once, in the order of their first switch.
  std::vector<glbinding::ContextHandle> contextsOn(std::thread::id thread) const;

  // Runs on the calling thread after each recorded call, outside every lock
  // of the recorder: a test can hold a thread there, or throw to end the
  // caller's GL work at that call. Null removes it.
  void setHook(std::function<void(const GlCall&)> hook);

 private:
  class Listener;
  std::shared_ptr<Listener> listener_;
  gl_calls::GlCallSubscription subscription_;
};

// The names of those calls in a sequence that belong to the given set, in
// order: for checking the relative order of a few calls among many.
std::vector<std::string> OnlyNames(const std::vector<std::string>& names,
                                   const std::vector<std::string>& wanted);
// The same from recorded calls.
std::vector<std::string> NamesAmong(const std::vector<GlCall>& calls,
                                    const std::set<std::string>& wanted);
// How many of the calls have the name.
std::size_t CountOf(const std::vector<GlCall>& calls, std::string_view name);
