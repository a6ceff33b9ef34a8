#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "Host.h"

namespace fxhost {

struct HostThread::Impl {
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::packaged_task<void()>> tasks;
  bool stopping = false;
  std::thread thread;

  void loop() {
    for (;;) {
      std::packaged_task<void()> task;
      {
        std::unique_lock lock(mutex);
        wake.wait(lock, [&] { return stopping || !tasks.empty(); });
        if (tasks.empty()) return;  // stopping, and nothing left
        task = std::move(tasks.front());
        tasks.pop_front();
      }
      task();  // an exception ends up in the task's future
    }
  }
};

HostThread::HostThread() : impl_(std::make_unique<Impl>()) {
  impl_->thread = std::thread([impl = impl_.get()] { impl->loop(); });
}

HostThread::~HostThread() {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
  }
  impl_->wake.notify_one();
  impl_->thread.join();
}

std::future<void> HostThread::post(std::function<void()> fn) {
  std::packaged_task<void()> task(std::move(fn));
  std::future<void> done = task.get_future();
  {
    std::lock_guard lock(impl_->mutex);
    impl_->tasks.push_back(std::move(task));
  }
  impl_->wake.notify_one();
  return done;
}

std::thread::id HostThread::id() const { return impl_->thread.get_id(); }

}  // namespace fxhost
