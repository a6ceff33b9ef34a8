// A host thread: one std::thread that runs tasks in order until it ends.
#pragma once

#include <functional>
#include <future>
#include <memory>
#include <thread>

namespace fxhost {

class HostThread {
 public:
  HostThread();
  ~HostThread();  // finishes queued tasks, then joins
  HostThread(const HostThread&) = delete;
  HostThread& operator=(const HostThread&) = delete;

  // Queues fn; the future becomes ready when it has run.
  std::future<void> post(std::function<void()> fn);
  std::thread::id id() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace fxhost
