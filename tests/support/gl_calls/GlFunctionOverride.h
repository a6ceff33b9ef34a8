// Replaces the entry point behind one glbinding function on the current
// context for a scope, so that a test can make the GL report what a driver
// other than this machine's may report (an error or a framebuffer status the
// driver here never gives).
#pragma once

#include <glbinding/AbstractFunction.h>
#include <glbinding/ProcAddress.h>

class GlFunctionOverride {
 public:
  template <typename Signature>
  GlFunctionOverride(glbinding::AbstractFunction& function, Signature replacement)
      : GlFunctionOverride(function, reinterpret_cast<glbinding::ProcAddress>(replacement)) {}
  GlFunctionOverride(glbinding::AbstractFunction& function, glbinding::ProcAddress replacement);
  ~GlFunctionOverride();

  // The entry point the function had before, to call through.
  glbinding::ProcAddress original() const { return original_; }
  GlFunctionOverride(const GlFunctionOverride&) = delete;
  GlFunctionOverride& operator=(const GlFunctionOverride&) = delete;

 private:
  glbinding::AbstractFunction& function_;
  glbinding::ProcAddress original_;
};
