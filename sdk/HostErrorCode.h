// Host error codes inside the effect's commands. A failure deep inside a
// command is thrown as the value of an FX_Err (ThrowHostError) and becomes
// a return code where the command catches it (KeepFirstError), so that
// clean-up after it still runs; a command returns the first error it met.
#pragma once

#include <type_traits>

#include "FX_Interface.h"

// Throws `code` as the value of an FX_Err.
[[noreturn]] inline void ThrowHostError(FX_Err code) { throw code; }

// Runs `work` and keeps what it ends with in `first`, unless `first` holds
// an error already: the code it returns (when it returns an FX_Err) or
// throws as an FX_Err, or 4 (out of memory) for any other exception, which
// the host's interface cannot carry. Never throws.
template <typename Work>
void KeepFirstError(FX_Err& first, Work&& work) noexcept {
  FX_Err code = FX_Err_NONE;
  try {
    if constexpr (std::is_same_v<std::invoke_result_t<Work>, FX_Err>) {
      code = work();
    } else {
      work();
    }
  } catch (const FX_Err& thrown) {
    code = thrown;
  } catch (...) {
    code = FX_Err_OUT_OF_MEMORY;
  }
  if (first == FX_Err_NONE) {
    first = code;
  }
}
