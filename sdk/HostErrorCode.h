// Host error codes inside the effect's commands. A failure deep inside a
// command is thrown as the value of an FX_Err (ThrowHostError), with a
// message for the user when it has one (ThrowHostErrorWithMessage), or as
// an exception of a type derived from HostCodedError; it becomes a return
// code where the command catches it (KeepFirstError, RunWhileNoError), so
// that clean-up after it still runs; a command returns the first error it
// met.
#pragma once

#include <cstddef>
#include <cstring>
#include <type_traits>
#include <utility>

#include "sdk/FX_Interface.h"

// A failure of a layer below the commands that a command returns as
// `Code()`: the layer derives its exceptions from this type.
class HostCodedError {
 public:
  explicit HostCodedError(FX_Err code) : code_(code) {}
  FX_Err Code() const { return code_; }

 private:
  FX_Err code_;
};

// Throws `code` as the value of an FX_Err.
[[noreturn]] inline void ThrowHostError(FX_Err code) { throw code; }

// Gives the host a message to show the user with the error a command
// returns: sets the return-message flag and has the host's ANSI sprintf
// write `format` with `args` into return_msg (a text of ours goes in as an
// argument, never as the format). Without out_data it does nothing; without
// the host's sprintf the flag is set and return_msg left as it is.
template <typename... Args>
void SetHostErrorMessage(const FX_InData* in_data, FX_OutData* out_data, const char* format,
                         Args... args) {
  if (out_data != nullptr) {
    out_data->out_flags |= FX_OutFlag_DISPLAY_ERROR_MESSAGE;
    if (in_data != nullptr && in_data->utils != nullptr &&
        in_data->utils->ansi.sprintf != nullptr) {
      in_data->utils->ansi.sprintf(out_data->return_msg, format, args...);
    }
  }
}

// Throws `code` with a message the host shows the user (SetHostErrorMessage).
template <typename... Args>
[[noreturn]] void ThrowHostErrorWithMessage(FX_Err code, const FX_InData* in_data,
                                            FX_OutData* out_data, const char* format,
                                            Args... args) {
  SetHostErrorMessage(in_data, out_data, format, args...);
  ThrowHostError(code);
}

// The same with a fixed text copied into return_msg without a call to the
// host: for a failure of the host's suites themselves.
template <std::size_t Size>
[[noreturn]] void ThrowHostErrorWithMessage(FX_Err code, FX_OutData* out_data,
                                            const char (&text)[Size]) {
  if (out_data != nullptr) {
    out_data->out_flags |= FX_OutFlag_DISPLAY_ERROR_MESSAGE;
    static_assert(Size <= sizeof(out_data->return_msg));
    std::memcpy(out_data->return_msg, text, Size);
  }
  ThrowHostError(code);
}

// Runs `work` and keeps what it ends with in `first`, unless `first` holds
// an error already: the code it returns (when it returns an FX_Err), throws
// as an FX_Err or carries in a HostCodedError, or 4 (out of memory) for any
// other exception, which the host's interface cannot carry. Never throws.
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
  } catch (const HostCodedError& error) {
    code = error.Code();
  } catch (...) {
    code = FX_Err_OUT_OF_MEMORY;
  }
  if (first == FX_Err_NONE) {
    first = code;
  }
}

// Runs `work` only while `first` holds no error, keeping what it ends with
// as KeepFirstError does: the steps of a command after its first error do
// not run.
template <typename Work>
void RunWhileNoError(FX_Err& first, Work&& work) noexcept {
  if (first == FX_Err_NONE) {
    KeepFirstError(first, std::forward<Work>(work));
  }
}
