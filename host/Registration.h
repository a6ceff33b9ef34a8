// The registration resource a module carries: its parsed fields and the
// pure parser that validates the bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace fxhost {

struct Registration {
  std::string name;                                   // display name
  std::string category;                               // effect category
  std::string match_name;                             // the name the host matches projects by
  std::string entry_point;                            // exported function to call
  uint16_t layout_major = 0, layout_minor = 0;        // property layout version
  uint16_t interface_major = 0, interface_minor = 0;  // host interface written for
  uint32_t version = 0;                               // version word, as out_data.my_version
  uint32_t out_flags = 0;                             // as out_data.out_flags
  uint32_t out_flags2 = 0;                            // as out_data.out_flags2
  uint16_t info = 0;                                  // the 16-bit info property
  uint32_t fx_flags = 0;                              // the 32-bit 'fxFL' property
  std::vector<uint8_t> bytes;                         // the whole resource as read
};

// Either the parsed fields or a message saying what is wrong.
struct RegistrationParse {
  std::optional<Registration> registration;
  std::string error;
  explicit operator bool() const { return registration.has_value(); }
};

// Validates and parses the resource bytes. Never throws on bad input.
RegistrationParse parse_registration(std::span<const uint8_t> bytes);

// "1.0" from a version word.
std::string version_text(uint32_t version);

}  // namespace fxhost
