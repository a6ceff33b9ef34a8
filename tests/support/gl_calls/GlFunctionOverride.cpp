#include "tests/support/gl_calls/GlFunctionOverride.h"

namespace {

// Reaches the per-context state of a function, which glbinding keeps
// protected: a pointer to a protected member may be formed through a derived
// class and applied to any function object.
struct FunctionStateAccess : glbinding::AbstractFunction {
  static glbinding::ProcAddress& Address(glbinding::AbstractFunction& function) {
    using StateOf = State& (glbinding::AbstractFunction::*)() const;
    const StateOf state = &FunctionStateAccess::state;
    return (function.*state)().address;
  }
};

}  // namespace

GlFunctionOverride::GlFunctionOverride(glbinding::AbstractFunction& function,
                                       glbinding::ProcAddress replacement)
    : function_(function) {
  function_.resolveAddress();
  original_ = FunctionStateAccess::Address(function_);
  FunctionStateAccess::Address(function_) = replacement;
}

GlFunctionOverride::~GlFunctionOverride() { FunctionStateAccess::Address(function_) = original_; }
