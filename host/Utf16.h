// UTF-8 to UTF-16, for the module path handed to the module.
#pragma once

#include <string>
#include <string_view>

namespace fxhost {

// Invalid UTF-8 sequences become U+FFFD.
std::u16string utf8_to_utf16(std::string_view text);

}  // namespace fxhost
