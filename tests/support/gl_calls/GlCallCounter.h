// Counts the OpenGL calls made through glbinding by name, on every thread and
// every context, the module's included, from construction to destruction.
// Counting costs time: keep timed loops outside a counter's life.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "tests/support/gl_calls/GlCallObserver.h"

class GlCallCounter {
 public:
  GlCallCounter();
  ~GlCallCounter();
  GlCallCounter(const GlCallCounter&) = delete;
  GlCallCounter& operator=(const GlCallCounter&) = delete;

  std::int64_t Total() const;
  std::int64_t Of(const std::string& function) const;
  std::map<std::string, std::int64_t> ByFunction() const;

 private:
  class Listener;
  std::shared_ptr<Listener> listener_;
  gl_calls::GlCallSubscription subscription_;
};
