// UTF-16 to the process's narrow encoding, which is UTF-8 here.
#include <limits>
#include <string>

#include "platform/internal/PlatformState.h"

namespace {

// Each unpaired surrogate is written as this code point, encoded in UTF-8 as three bytes.
constexpr char32_t kReplacement = 0xFFFD;

// A high surrogate leads a pair and a low one ends it; together the two ranges cover D800 to DFFF.
bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The code point's range picks 1 to 4 bytes: U+00E9 is below 0x800, so it becomes 0xC0|3 and
// 0x80|0x29, that is 0xC3 0xA9.
void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    // Only a decoded surrogate pair reaches here, so the code point is at most 0x10FFFF and the
    // lead byte at most 0xF4.
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// Unpaired surrogates become U+FFFD; replaced tells whether any did.
std::string ToUtf8(const char16_t* text, std::size_t length, bool& replaced) {
  std::string out;
  // Each UTF-16 unit yields at least one byte, so the input length is a lower bound on the output
  // size.
  out.reserve(length);
  for (std::size_t index = 0; index < length; ++index) {
    const char16_t unit = text[index];
    // A high unit is paired only when a low unit follows within length; a high unit at the end
    // counts as unpaired.
    if (IsHighSurrogate(unit) && index + 1 < length && IsLowSurrogate(text[index + 1])) {
      // For D83D DE00: (0x3D << 10) + 0x200 + 0x10000 gives 0x1F600.
      const char32_t code = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
                            (static_cast<char32_t>(text[index + 1]) - 0xDC00);
      AppendUtf8(out, code);
      ++index;
    } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
      AppendUtf8(out, kReplacement);
      // The flag is only ever set here, never cleared, so the caller must start it false.
      replaced = true;
    } else {
      AppendUtf8(out, unit);
    }
  }
  return out;
}

}  // namespace

int WideCharToMultiByte(UINT codePage, DWORD, LPCWSTR wideText, int wideLength, LPSTR narrowText,
                        int narrowSize, LPCSTR, BOOL* usedDefaultChar) {
  return platform_detail::NeverThrows<int>(0, [&]() -> int {
    {
      platform_detail::State& state = platform_detail::GetState();
      MutexLock lock(state.mutex);
      // A fault set by the test hooks makes the call return 0 before any argument is read; the
      // lock ends with this block, so the conversion itself runs without it.
      if (platform_detail::EnterCall(state, "WideCharToMultiByte")) {
        return 0;
      }
    }
    // 0 is the failure value; -1 is the only negative length accepted, and an output buffer is
    // needed only when narrowSize is positive.
    if (codePage != CP_ACP || wideText == nullptr || wideLength == 0 || wideLength < -1 ||
        narrowSize < 0 || (narrowSize > 0 && narrowText == nullptr)) {
      return 0;
    }
    // With -1 the text runs to its zero, which is converted too.
    const std::size_t length = wideLength == -1 ? std::char_traits<char16_t>::length(wideText) + 1
                                                : static_cast<std::size_t>(wideLength);
    bool replaced = false;
    const std::string converted = ToUtf8(wideText, length, replaced);
    // The flag is written before the size checks, so it is set even when the call then returns 0
    // for a buffer that is too small.
    if (usedDefaultChar != nullptr) {
      *usedDefaultChar = replaced ? TRUE : FALSE;
    }
    // A byte count beyond int's range could not be returned, so such a result fails.
    if (converted.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
      return 0;
    }
    const int needed = static_cast<int>(converted.size());
    // A size of 0 is a query: the byte count is returned and nothing is written.
    if (narrowSize == 0) {
      return needed;
    }
    // A buffer that is too small gets nothing written, not a truncated prefix.
    if (needed > narrowSize) {
      return 0;
    }
    // Exactly needed bytes are copied; no terminating zero is added beyond what the input held.
    converted.copy(narrowText, converted.size());
    return needed;
  });
}
