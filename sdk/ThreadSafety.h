// Locks the compiler checks. Clang's thread-safety attributes as macros
// (empty for other compilers), and a mutex, a recursive mutex and a scoped
// lock that carry them, since the standard library's do not.
//
//   Mutex mutex;
//   std::vector<int> items GUARDED_BY(mutex);  // read and written under mutex
//   void AddLocked(int item) REQUIRES(mutex);   // the caller holds mutex
//   ...
//   MutexLock lock(mutex);
//
// Built with clang and -Wthread-safety (cmake/BuildOptions.cmake), an access
// to guarded data without its lock is a warning, an error with
// SNOOZLE_WERROR. The mutexes are also Lockable, so std::condition_variable_any
// waits on them (the lock is held again when the wait returns).
#pragma once

#include <mutex>

#if defined(__clang__)
#define SNOOZLE_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define SNOOZLE_THREAD_ANNOTATION(x)
#endif

// A type whose objects are locks.
#define CAPABILITY(x) SNOOZLE_THREAD_ANNOTATION(capability(x))
// A type whose objects hold a lock for their lifetime.
#define SCOPED_CAPABILITY SNOOZLE_THREAD_ANNOTATION(scoped_lockable)
// Data read and written only with the lock held.
#define GUARDED_BY(x) SNOOZLE_THREAD_ANNOTATION(guarded_by(x))
// Data behind a pointer read and written only with the lock held.
#define PT_GUARDED_BY(x) SNOOZLE_THREAD_ANNOTATION(pt_guarded_by(x))
// A function the caller enters holding the locks, and leaves holding them.
#define REQUIRES(...) SNOOZLE_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
// A function the caller enters without the locks (it takes them itself).
#define EXCLUDES(...) SNOOZLE_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
// A function that takes the locks, or lets them go.
#define ACQUIRE(...) SNOOZLE_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define RELEASE(...) SNOOZLE_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
// A function that takes the locks when it returns `result`.
#define TRY_ACQUIRE(...) SNOOZLE_THREAD_ANNOTATION(try_acquire_capability(__VA_ARGS__))
// A function that returns a reference to the lock.
#define RETURN_CAPABILITY(x) SNOOZLE_THREAD_ANNOTATION(lock_returned(x))
// A function the analysis leaves out; each use says why.
#define NO_THREAD_SAFETY_ANALYSIS SNOOZLE_THREAD_ANNOTATION(no_thread_safety_analysis)

// A standard mutex with the attributes: Mutex (std::mutex) and
// RecursiveMutex (std::recursive_mutex). The analysis does not follow a lock
// taken again on a thread that holds it: with a RecursiveMutex, a function
// that may run under the lock takes it again rather than saying REQUIRES.
template <typename StandardMutex>
class CAPABILITY("mutex") AnnotatedMutex {
 public:
  void lock() ACQUIRE() { mutex_.lock(); }
  void unlock() RELEASE() { mutex_.unlock(); }
  bool try_lock() TRY_ACQUIRE(true) { return mutex_.try_lock(); }

 private:
  StandardMutex mutex_;
};
using Mutex = AnnotatedMutex<std::mutex>;
using RecursiveMutex = AnnotatedMutex<std::recursive_mutex>;

// Holds a Mutex or RecursiveMutex from its construction to the end of its
// scope.
template <typename Lockable>
class SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Lockable& mutex) ACQUIRE(mutex) : mutex_(mutex) { mutex_.lock(); }
  ~MutexLock() RELEASE() { mutex_.unlock(); }
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

 private:
  Lockable& mutex_;
};
