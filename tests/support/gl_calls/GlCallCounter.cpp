/*
 * Counts glbinding calls by function name in a listener shared with the subscription, which feeds
 * it from any thread. Every read takes the listener's mutex and sees the counts so far.
 * subscription_ is declared after listener_, so it is destroyed first and counting stops before
 * the counter lets go of the listener.
 */
#include "tests/support/gl_calls/GlCallCounter.h"

#include <glbinding/AbstractFunction.h>

#include <mutex>

class GlCallCounter::Listener : public gl_calls::GlCallListener {
 public:
  void OnCall(const glbinding::FunctionCall& call) override {
    std::lock_guard lock(mutex);
    // operator[] starts a name at zero on its first call.
    ++counts[call.function->name()];
  }

  mutable std::mutex mutex;
  std::map<std::string, std::int64_t> counts;
};

GlCallCounter::GlCallCounter()
    : listener_(std::make_shared<Listener>()), subscription_(listener_) {}

GlCallCounter::~GlCallCounter() = default;

std::int64_t GlCallCounter::Total() const {
  std::lock_guard lock(listener_->mutex);
  std::int64_t total = 0;
  for (const auto& [name, count] : listener_->counts) total += count;
  return total;
}

std::int64_t GlCallCounter::Of(const std::string& function) const {
  std::lock_guard lock(listener_->mutex);
  const auto found = listener_->counts.find(function);
  return found == listener_->counts.end() ? 0 : found->second;
}

std::map<std::string, std::int64_t> GlCallCounter::ByFunction() const {
  std::lock_guard lock(listener_->mutex);
  return listener_->counts;
}
