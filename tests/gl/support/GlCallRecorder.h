// Records the GL calls made through glbinding on the current context, by
// name and with their arguments, from construction to destruction. glGetError
// is left out, so that a drain does not count.
#pragma once

#include <string>
#include <vector>

struct GlCall {
  std::string name;                    // "glBindTexture"
  std::vector<std::string> arguments;  // as glbinding prints them, "GL_TEXTURE_2D"
};

class GlCallRecorder {
 public:
  GlCallRecorder();
  ~GlCallRecorder();
  GlCallRecorder(const GlCallRecorder&) = delete;
  GlCallRecorder& operator=(const GlCallRecorder&) = delete;

  const std::vector<GlCall>& calls() const { return calls_; }
  std::vector<std::string> names() const;
  // Calls of one function, in order.
  std::vector<GlCall> callsOf(const std::string& name) const;
  void clear() { calls_.clear(); }

 private:
  std::vector<GlCall> calls_;
};

// The names of those calls in a sequence that belong to the given set, in
// order: for checking the relative order of a few calls among many.
std::vector<std::string> OnlyNames(const std::vector<std::string>& names,
                                   const std::vector<std::string>& wanted);
