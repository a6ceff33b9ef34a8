// The module's registration resource: what the host reads from the module
// file before it loads it. Placed in the resource section behind its entry
// header; all numbers little-endian, four-character codes stored as
// little-endian numbers (so their characters stand reversed).
#include <array>
#include <cstddef>
#include <cstdint>

#include "resources/ModuleFlags.h"
#include "sdk/FX_Interface.h"
#include "sdk/FX_Registration.h"

namespace {

constexpr size_t kSize = 294;

// Writes the resource into a fixed array at compile time.
class Builder {
 public:
  constexpr void u8(uint8_t v) { bytes[at++] = v; }
  constexpr void u16(uint16_t v) {
    u8(static_cast<uint8_t>(v));
    u8(static_cast<uint8_t>(v >> 8));
  }
  constexpr void u32(uint32_t v) {
    u16(static_cast<uint16_t>(v));
    u16(static_cast<uint16_t>(v >> 16));
  }
  // A code such as "kind", stored as a little-endian number.
  constexpr void code(const char (&c)[5]) {
    for (int i = 3; i >= 0; --i) u8(static_cast<uint8_t>(c[i]));
  }
  constexpr void text(const char* s, size_t n) {
    for (size_t i = 0; i < n; ++i) u8(static_cast<uint8_t>(s[i]));
  }
  constexpr void zeros(size_t n) {
    for (size_t i = 0; i < n; ++i) u8(0);
  }
  // One property's header; the data follows.
  constexpr void property(const char (&key)[5], uint32_t length) {
    code("FXHS");
    code(key);
    u32(0);
    u32(length);
  }
  template <size_t N>
  constexpr void length_prefixed(const char (&key)[5], const char (&s)[N]) {
    constexpr size_t chars = N - 1;
    constexpr size_t length = (1 + chars + 3) / 4 * 4;
    property(key, length);
    u8(static_cast<uint8_t>(chars));
    text(s, chars);
    zeros(length - 1 - chars);
  }
  template <size_t N>
  constexpr void zero_terminated(const char (&key)[5], const char (&s)[N]) {
    constexpr size_t chars = N - 1;
    constexpr size_t length = (chars + 1 + 3) / 4 * 4;
    property(key, length);
    text(s, chars);
    zeros(length - chars);
  }

  std::array<uint8_t, kSize> bytes{};
  size_t at = 0;
};

constexpr Builder build() {
  Builder b;
  b.u16(1);
  b.u32(0);
  b.u32(12);  // properties
  b.property("kind", 4);
  b.code("eFKT");
  b.length_prefixed("name", "Rurozera Snoozle");
  b.length_prefixed("catg", "Brambleworks");
  b.zero_terminated("8664", FX_ENTRY_POINT_NAME);
  b.property("ePVR", 4);
  b.u16(2), b.u16(0);
  b.property("eSVR", 4);
  b.u16(13), b.u16(2);
  b.property("eVER", 4);
  b.u32(kModuleVersion);
  b.property("eINF", 2);  // two bytes of data, then two of padding
  b.u16(0), b.zeros(2);
  b.property("eGLO", 4);
  b.u32(kModuleOutFlags);
  b.property("eGL2", 4);
  b.u32(kModuleOutFlags2);
  b.length_prefixed("eMNA", "KOLMA");
  b.property("fxFL", 4);
  b.u32(0);
  return b;
}

constexpr Builder kBuilt = build();
static_assert(kBuilt.at == kSize, "the registration resource is 294 bytes");

struct RegistrationEntry {
  FX_ResourceEntryHeader header;
  std::array<uint8_t, kSize> data;
  uint8_t padding[(4 - kSize % 4) % 4];  // entries start on multiples of four
};
static_assert(sizeof(RegistrationEntry) == sizeof(FX_ResourceEntryHeader) + 296);

}  // namespace

__attribute__((section(FX_RESOURCE_SECTION), used, aligned(4)))
const RegistrationEntry kRegistrationEntry{
    {{'F', 'X', 'R', 'G'}, FX_REGISTRATION_NAME, FX_REGISTRATION_LANGUAGE, kSize},
    kBuilt.bytes,
    {}};
