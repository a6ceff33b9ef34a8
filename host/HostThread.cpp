/*
 * Runs posted functions one at a time, in the order posted, on a single worker thread. post wraps
 * each function in a packaged_task, queues it under the mutex and wakes the worker, which sleeps
 * on the condition variable while the queue is empty. The destructor sets stopping, and the worker
 * leaves only when stopping is set and the queue is drained, so tasks queued before destruction
 * still run.
 */
#include "host/HostThread.h"

#include <condition_variable>
#include <deque>
#include <thread>

#include "sdk/ThreadSafety.h"

namespace fxhost {

struct HostThread::Impl {
  Mutex mutex;
  std::condition_variable_any wake;
  std::deque<std::packaged_task<void()>> tasks GUARDED_BY(mutex);
  bool stopping GUARDED_BY(mutex) = false;
  std::thread thread;

  void loop() {
    for (;;) {
      std::packaged_task<void()> task;
      {
        MutexLock lock(mutex);
        while (!stopping && tasks.empty()) {
          wake.wait(mutex);
        }
        if (tasks.empty()) return;  // stopping, and nothing left
        task = std::move(tasks.front());
        tasks.pop_front();
      }
      // Runs outside the lock, so a task may itself call post without deadlocking on the mutex.
      task();  // an exception ends up in the task's future
    }
  }
};

HostThread::HostThread() : impl_(std::make_unique<Impl>()) {
  impl_->thread = std::thread([impl = impl_.get()] { impl->loop(); });
}

HostThread::~HostThread() {
  {
    MutexLock lock(impl_->mutex);
    impl_->stopping = true;
  }
  impl_->wake.notify_one();
  impl_->thread.join();
}

std::future<void> HostThread::post(std::function<void()> fn) {
  std::packaged_task<void()> task(std::move(fn));
  std::future<void> done = task.get_future();
  {
    MutexLock lock(impl_->mutex);
    impl_->tasks.push_back(std::move(task));
  }
  impl_->wake.notify_one();
  return done;
}

std::thread::id HostThread::id() const { return impl_->thread.get_id(); }

}  // namespace fxhost
