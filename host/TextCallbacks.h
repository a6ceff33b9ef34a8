// The formatted print and string copy behind both the utility callbacks
// and the ANSI suite.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string_view>

namespace fxhost {

// vsnprintf into buffer, bounded to FX_MAX_RETURN_MSG characters with the
// terminating zero, logged under `function`. Returns the characters written.
int32_t bounded_vsprintf(std::string_view function, char* buffer, const char* format, va_list args);
// strcpy logged under `function`; null arguments copy nothing.
char* logged_strcpy(std::string_view function, char* dest, const char* src);

}  // namespace fxhost
