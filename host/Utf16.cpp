/*
 * Decodes UTF-8 into UTF-16 one sequence at a time. The lead byte sets how many continuation bytes
 * must follow. Overlong forms, values above U+10FFFF and surrogate code points are rejected. Each
 * rejected sequence yields one U+FFFD, and decoding resumes at the very next byte.
 */
#include "host/Utf16.h"

#include <cstdint>

namespace fxhost {

std::u16string utf8_to_utf16(std::string_view text) {
  // These are the least code points each sequence length may carry. C0 80 decodes to 0 with one
  // extra byte, so it is rejected as overlong.
  static constexpr uint32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
  std::u16string out;
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<uint8_t>(text[i]);
    int extra = -1;
    uint32_t cp = 0;
    if (lead < 0x80) {
      extra = 0, cp = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      extra = 1, cp = lead & 0x1Fu;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2, cp = lead & 0x0Fu;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3, cp = lead & 0x07u;
    }
    // The continuation bytes must all lie inside the text. The short-circuit also keeps kSmallest
    // from being indexed with -1.
    bool valid = extra >= 0 && i + static_cast<size_t>(extra) < text.size();
    for (int k = 1; valid && k <= extra; ++k) {
      const auto c = static_cast<uint8_t>(text[i + static_cast<size_t>(k)]);
      valid = (c & 0xC0) == 0x80;
      cp = (cp << 6) | (c & 0x3Fu);
    }
    if (valid && (cp < kSmallest[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) {
      valid = false;
    }
    if (!valid) {
      out.push_back(u'\uFFFD');
      ++i;
      continue;
    }
    if (cp >= 0x10000) {
      // Example: U+1F600 less 0x10000 is 0xF600, which gives the pair D83D DE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += static_cast<size_t>(extra) + 1;
  }
  return out;
}

}  // namespace fxhost
