// Reads the value a glbinding argument or return value holds: glbinding
// prints values, and keeps the value itself in a protected member.
#pragma once

#include <glbinding/AbstractValue.h>
#include <glbinding/Value.h>

namespace gl_calls {

template <typename T>
struct ValueAccess : glbinding::Value<T> {
  static bool Read(const glbinding::AbstractValue* value, T& out) {
    const auto* typed = dynamic_cast<const glbinding::Value<T>*>(value);
    if (typed == nullptr) return false;
    out = typed->*(&ValueAccess::value);
    return true;
  }
};

// True, with the value in `out`, when `value` holds a T.
template <typename T>
bool ReadValue(const glbinding::AbstractValue* value, T& out) {
  return value != nullptr && ValueAccess<T>::Read(value, out);
}

}  // namespace gl_calls
