/*
 * Validates a module's registration resource and fills a Registration from it. parse_registration
 * reads a little-endian header: format 1, a reserved word of 0, and a property count that must
 * equal the size of kProperties. Reader then takes each property's vendor, key, index, length,
 * data and zero padding up to four bytes. Each key is looked up in kProperties and refused if
 * unknown or repeated, and read_property checks its data against its shape before storing the
 * value. Any deviation returns a message instead of throwing; on success the whole byte span is
 * kept in reg.bytes.
 */
#include "host/Registration.h"

#include <fmt/format.h>

#include <array>
#include <cstring>
#include <string_view>

namespace fxhost {
namespace {

// The parameter is char[5], so only a four-character literal with its terminating zero is
// accepted. The first character goes to the top byte: fourcc("kind") is 'k'<<24 | 'i'<<16 | 'n'<<8
// | 'd'.
constexpr uint32_t fourcc(const char (&code)[5]) {
  // Stored as a little-endian number of the code read from the first
  // character down, so the file holds the characters reversed.
  return (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) |
         (uint32_t(uint8_t(code[2])) << 8) | uint32_t(uint8_t(code[3]));
}

// Inverse of fourcc for messages, top byte first, so code_text(fourcc("eFKT")) is "eFKT". A byte
// outside printable ASCII 0x20..0x7E shows as '?', so a corrupt key puts no control characters
// into an error.
std::string code_text(uint32_t code) {
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const char c = static_cast<char>((code >> shift) & 0xFF);
    text += (c >= 0x20 && c < 0x7F) ? c : '?';
  }
  return text;
}

// Rounds up to a multiple of four: 0 gives 0, 5 gives 8, 8 gives 8; property data and text are
// padded to this boundary.
constexpr size_t round4(size_t n) { return (n + 3) & ~size_t{3}; }

// How each property's data must look.
enum class Shape { kFixed, kPascalText, kCText };

// One known property: its key, the words used in messages, and how read_property checks its data;
// fixed_length is read only for kFixed.
struct PropertySpec {
  uint32_t key;
  const char* what;
  Shape shape;
  uint32_t fixed_length;  // for kFixed
};

// The properties a resource must carry, each exactly once; the count check and the seen array in
// parse_registration both use this table's size, so an added entry also raises the required count.
constexpr std::array<PropertySpec, 12> kProperties{{
    {fourcc("kind"), "kind", Shape::kFixed, 4},
    {fourcc("name"), "name", Shape::kPascalText, 0},
    {fourcc("catg"), "category", Shape::kPascalText, 0},
    {fourcc("8664"), "entry point name", Shape::kCText, 0},
    {fourcc("ePVR"), "property layout version", Shape::kFixed, 4},
    {fourcc("eSVR"), "interface version", Shape::kFixed, 4},
    {fourcc("eVER"), "version", Shape::kFixed, 4},
    {fourcc("eINF"), "info", Shape::kFixed, 2},
    {fourcc("eGLO"), "output flags", Shape::kFixed, 4},
    {fourcc("eGL2"), "second output flags", Shape::kFixed, 4},
    {fourcc("eMNA"), "match name", Shape::kPascalText, 0},
    {fourcc("fxFL"), "flags", Shape::kFixed, 4},
}};

// Every property must carry this vendor code, and the kind property must hold kEffectKind.
constexpr uint32_t kVendor = fourcc("FXHS");
constexpr uint32_t kEffectKind = fourcc("eFKT");

// Reads little-endian fields from the front of a span and advances offset_ only on success; a read
// that would pass the end returns false, which lets parse_registration report where the data is
// truncated.
class Reader {
 public:
  explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  size_t offset() const { return offset_; }
  size_t left() const { return bytes_.size() - offset_; }
  bool u16(uint16_t& v) {
    if (left() < 2) return false;
    v = static_cast<uint16_t>(bytes_[offset_] | (bytes_[offset_ + 1] << 8));
    offset_ += 2;
    return true;
  }
  bool u32(uint32_t& v) {
    if (left() < 4) return false;
    v = uint32_t(bytes_[offset_]) | (uint32_t(bytes_[offset_ + 1]) << 8) |
        (uint32_t(bytes_[offset_ + 2]) << 16) | (uint32_t(bytes_[offset_ + 3]) << 24);
    offset_ += 4;
    return true;
  }
  // Compares n with the bytes left instead of adding it to the offset, so a huge length from the
  // file cannot wrap; out is a view into the caller's span.
  bool take(size_t n, std::span<const uint8_t>& out) {
    if (left() < n) return false;
    out = bytes_.subspan(offset_, n);
    offset_ += n;
    return true;
  }

 private:
  std::span<const uint8_t> bytes_;
  size_t offset_ = 0;
};

// Unchecked reads: read_property only calls them on kFixed data whose length already matched the
// table, 2 bytes for eINF and 4 for the others.
uint16_t le16(std::span<const uint8_t> d, size_t at) {
  return static_cast<uint16_t>(d[at] | (d[at + 1] << 8));
}
uint32_t le32(std::span<const uint8_t> d, size_t at) {
  return uint32_t(d[at]) | (uint32_t(d[at + 1]) << 8) | (uint32_t(d[at + 2]) << 16) |
         (uint32_t(d[at + 3]) << 24);
}

// True for an empty span, so text that exactly fills its padded length passes.
bool all_zero(std::span<const uint8_t> d) {
  for (uint8_t b : d)
    if (b != 0) return false;
  return true;
}

// Checks one property's data against its shape; returns an error or "".
std::string read_property(const PropertySpec& spec, std::span<const uint8_t> data,
                          Registration& reg) {
  // Prefixes every message with the key and its description, e.g. "property 'name' (name): empty".
  const auto fail = [&](std::string_view why) {
    return fmt::format("property '{}' ({}): {}", code_text(spec.key), spec.what, why);
  };
  // The text shapes store their value and return inside the switch; kFixed only checks the length
  // and continues to the per-key decoding after it.
  switch (spec.shape) {
    case Shape::kFixed:
      if (data.size() != spec.fixed_length) {
        return fail(fmt::format("length {} where {} is required", data.size(), spec.fixed_length));
      }
      break;
    case Shape::kPascalText: {
      if (data.empty()) return fail("empty");
      // A Pascal text is a count byte, that many characters, then zeros up to a multiple of four:
      // "Blur" takes 1+4 = 5 bytes, so its data is 8 bytes with three zeros at the end.
      const size_t count = data[0];
      if (count == 0) return fail("the text is empty");
      if (data.size() != round4(1 + count)) {
        return fail(fmt::format("length {} does not fit a text of {} characters ({} expected)",
                                data.size(), count, round4(1 + count)));
      }
      if (!all_zero(data.subspan(1 + count))) return fail("the bytes after the text are not zero");
      std::string text(reinterpret_cast<const char*>(data.data() + 1), count);
      if (text.find('\0') != std::string::npos) return fail("the text holds a zero byte");
      // Only one of these three comparisons can match, so the moved-from text is never read again.
      if (spec.key == fourcc("name")) reg.name = std::move(text);
      if (spec.key == fourcc("catg")) reg.category = std::move(text);
      if (spec.key == fourcc("eMNA")) reg.match_name = std::move(text);
      return {};
    }
    case Shape::kCText: {
      const auto* begin = reinterpret_cast<const char*>(data.data());
      // strnlen stops at the data's end, so an unterminated name is detected without reading past
      // it. E.g. "main" with its zero is 5 bytes, padded to 8; subspan(count) covers the
      // terminator and the padding.
      const size_t count = strnlen(begin, data.size());
      if (count == data.size()) return fail("the name is not zero-terminated");
      if (count == 0) return fail("the name is empty");
      if (data.size() != round4(count + 1)) {
        return fail(fmt::format("length {} does not fit a name of {} characters ({} expected)",
                                data.size(), count, round4(count + 1)));
      }
      if (!all_zero(data.subspan(count))) return fail("the bytes after the name are not zero");
      reg.entry_point.assign(begin, count);
      return {};
    }
  }
  // The fixed-length properties.
  if (spec.key == fourcc("kind")) {
    // The 4-byte kind data must itself be the fourcc of "eFKT".
    if (le32(data, 0) != kEffectKind) {
      return fail(fmt::format("kind '{}' is not an effect ('eFKT')", code_text(le32(data, 0))));
    }
  } else if (spec.key == fourcc("ePVR")) {
    // The 4-byte data holds two 16-bit halves, major first: bytes 02 00 01 00 give major 2, minor
    // 1.
    reg.layout_major = le16(data, 0), reg.layout_minor = le16(data, 2);
  } else if (spec.key == fourcc("eSVR")) {
    reg.interface_major = le16(data, 0), reg.interface_minor = le16(data, 2);
  } else if (spec.key == fourcc("eVER")) {
    reg.version = le32(data, 0);
  } else if (spec.key == fourcc("eINF")) {
    reg.info = le16(data, 0);
  } else if (spec.key == fourcc("eGLO")) {
    reg.out_flags = le32(data, 0);
  } else if (spec.key == fourcc("eGL2")) {
    reg.out_flags2 = le32(data, 0);
  } else if (spec.key == fourcc("fxFL")) {
    reg.fx_flags = le32(data, 0);
  }
  return {};
}

}  // namespace

RegistrationParse parse_registration(std::span<const uint8_t> bytes) {
  const auto fail = [](std::string message) {
    return RegistrationParse{std::nullopt, "registration resource: " + std::move(message)};
  };
  Registration reg;
  Reader in(bytes);
  uint16_t format = 0;
  uint32_t reserved = 0, count = 0;
  // The header is 2 + 4 + 4 = 10 bytes.
  if (!in.u16(format) || !in.u32(reserved) || !in.u32(count)) {
    return fail(fmt::format("truncated header ({} bytes, 10 needed)", bytes.size()));
  }
  if (format != 1) return fail(fmt::format("format {} is not 1", format));
  if (reserved != 0) return fail(fmt::format("reserved word {:#x} is not 0", reserved));
  if (count != kProperties.size()) {
    return fail(fmt::format("{} properties where {} are required", count, kProperties.size()));
  }
  // Indexed like kProperties; catches a key that appears twice.
  std::array<bool, kProperties.size()> seen{};
  for (uint32_t i = 0; i < count; ++i) {
    const size_t start = in.offset();
    uint32_t vendor = 0, key = 0, index = 0, length = 0;
    // Each property begins with four 32-bit words, 16 bytes, before its data.
    if (!in.u32(vendor) || !in.u32(key) || !in.u32(index) || !in.u32(length)) {
      return fail(fmt::format("property {} truncated in its header at byte {}", i + 1, start));
    }
    if (vendor != kVendor) {
      return fail(fmt::format("property {} has vendor '{}', not 'FXHS'", i + 1, code_text(vendor)));
    }
    if (index != 0) return fail(fmt::format("property {} has index {}, not 0", i + 1, index));
    std::span<const uint8_t> data, padding;
    if (!in.take(length, data)) {
      return fail(fmt::format("property {} ('{}') says {} bytes but only {} remain", i + 1,
                              code_text(key), length, in.left()));
    }
    // Data of length 5 is followed by 3 padding bytes; data of length 8 by none.
    if (!in.take(round4(length) - length, padding)) {
      return fail(
          fmt::format("property {} ('{}') truncated in its padding", i + 1, code_text(key)));
    }
    if (!all_zero(padding)) {
      return fail(fmt::format("property {} ('{}') has non-zero padding", i + 1, code_text(key)));
    }
    // Linear search; which stays at the table size when no key matches.
    size_t which = kProperties.size();
    for (size_t k = 0; k < kProperties.size(); ++k) {
      if (kProperties[k].key == key) which = k;
    }
    if (which == kProperties.size()) {
      return fail(fmt::format("property {} has the unknown key '{}'", i + 1, code_text(key)));
    }
    if (seen[which]) {
      return fail(fmt::format("property '{}' appears twice", code_text(key)));
    }
    seen[which] = true;
    if (std::string error = read_property(kProperties[which], data, reg); !error.empty()) {
      return fail(std::move(error));
    }
  }
  // Bytes after the last property are refused rather than ignored.
  if (in.left() != 0) {
    return fail(fmt::format("{} bytes follow the last property", in.left()));
  }
  for (size_t k = 0; k < kProperties.size(); ++k) {
    // Twelve distinct known keys among twelve properties: all are present.
    if (!seen[k]) return fail(fmt::format("property '{}' is missing", kProperties[k].what));
  }
  // The whole resource, header and padding included, is kept only once every check has passed.
  reg.bytes.assign(bytes.begin(), bytes.end());
  return RegistrationParse{std::move(reg), {}};
}

// Major is the 13 bits from bit 19 up, minor the 4 bits from bit 15; the lower 15 bits are
// ignored. E.g. (1<<19)|(2<<15) gives "1.2".
std::string version_text(uint32_t version) {
  return fmt::format("{}.{}", (version >> 19) & 0x1FFF, (version >> 15) & 0xF);
}

}  // namespace fxhost
