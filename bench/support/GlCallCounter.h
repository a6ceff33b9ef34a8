// Counts the OpenGL calls made through glbinding, on every thread and every
// context, by glbinding's after-call callback. The module and the benchmarks
// share the one glbinding library, so the module's calls count too.
//
// glbinding keeps its callback mask per context, so the counter switches
// the callback on for each context as it becomes current through glbinding
// (the module makes its context current at the start of every GPU stage).
// Counting costs time: keep timed loops outside a counter's life.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace bench {

class GlCallCounter {
 public:
  // Counts from now on; at most one counter at a time.
  GlCallCounter();
  // Stops counting.
  ~GlCallCounter();
  GlCallCounter(const GlCallCounter&) = delete;
  GlCallCounter& operator=(const GlCallCounter&) = delete;

  std::int64_t Total() const;
  std::int64_t Of(const std::string& function) const;
  std::map<std::string, std::int64_t> ByFunction() const;
};

}  // namespace bench
