/*
 * Carries out the formatted print and string copy that several callbacks share, logging each under
 * the caller's function name when a host is current. Without a host both still do their work, just
 * unlogged. A fault set on the call stops either one before the buffer is touched.
 */
#include "host/TextCallbacks.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "host/internal/HostState.h"

namespace fxhost {

int32_t bounded_vsprintf(std::string_view function, char* buffer, const char* format,
                         va_list args) {
  HostState* host = HostState::current();
  std::optional<Call> call;
  if (host) call.emplace(*host, function, format ? format : "");
  if (call && call->fails()) return call->finish_fault();
  if (buffer == nullptr || format == nullptr) {
    if (call) call->finish(FX_Err_BAD_CALLBACK_PARAM);
    return -1;
  }
  // vsnprintf returns the length it would have written, which can exceed the buffer, so the count
  // is capped. With a limit of 256, a 300-character result reports 255.
  const int full = std::vsnprintf(buffer, FX_MAX_RETURN_MSG, format, args);
  const int32_t written = full < 0 ? -1 : std::min(full, FX_MAX_RETURN_MSG - 1);
  if (call) {
    call->arg("written", written);
    call->finish(FX_Err_NONE);
  }
  return written;
}

char* logged_strcpy(std::string_view function, char* dest, const char* src) {
  HostState* host = HostState::current();
  std::optional<Call> call;
  if (host) call.emplace(*host, function, src ? std::string(src) : std::string());
  // On a fault, dest is returned without any copy.
  if (call && call->fails()) {
    call->finish_fault();
    return dest;
  }
  if (dest != nullptr && src != nullptr) std::strcpy(dest, src);
  if (call) call->finish(FX_Err_NONE);
  return dest;
}

}  // namespace fxhost
