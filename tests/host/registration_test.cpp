// The registration parser: the module's real bytes, and damaged copies each
// refused with a message saying what is wrong.
#include "host/Registration.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "host/ModuleFile.h"

using fxhost::parse_registration;
using testing::HasSubstr;

namespace {

// Every test starts from these bytes read from the fixture module, so each damaged case differs
// from a parseable input only by its own change.
std::vector<uint8_t> real_bytes() { return fxhost::read_registration_bytes(HOST_FIXTURE_MODULE); }

// Offsets into the real bytes: the header is 10 bytes; each property has a
// 16-byte header (vendor, key, index, length) before its data.
constexpr size_t kCount = 6;
// Each offset is where a property's 16-byte header starts. The vendor, key, index and length
// fields sit at +0, +4, +8 and +12, and the data begins at +16; the damage table writes to exactly
// these positions.
constexpr size_t kKindProperty = 10;
constexpr size_t kNameProperty = 30;
constexpr size_t kEntryProperty = 98;
constexpr size_t kInfoProperty = 190;

// Writes v little-endian, low byte first: put32(b, kCount, 11) stores 0B 00 00 00 in bytes 6 to 9.
// The caller must make sure at + 4 <= b.size().
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

TEST(Registration, RealBytesParseIntoTheirFields) {
  const std::vector<uint8_t> bytes = real_bytes();
  // The offsets above hold only for this exact 294-byte layout, so the size is asserted before
  // anything else.
  ASSERT_EQ(bytes.size(), 294u);
  const auto parsed = parse_registration(bytes);
  ASSERT_TRUE(parsed) << parsed.error;
  const fxhost::Registration& r = *parsed.registration;
  EXPECT_EQ(r.name, "Rurozera Snoozle");
  EXPECT_EQ(r.category, "Brambleworks");
  EXPECT_EQ(r.match_name, "KOLMA");
  EXPECT_EQ(r.entry_point, "EntryPointFunc");
  EXPECT_EQ(r.version, 0x80001u);
  EXPECT_EQ(fxhost::version_text(r.version), "1.0");
  EXPECT_EQ(r.out_flags, 0x6000004u);
  EXPECT_EQ(r.out_flags2, 0x1400u);
  EXPECT_EQ(r.layout_major, 2);
  EXPECT_EQ(r.layout_minor, 0);
  EXPECT_EQ(r.interface_major, 13);
  EXPECT_EQ(r.interface_minor, 2);
  EXPECT_EQ(r.fx_flags, 0u);
  // The parsed registration keeps the whole input, byte for byte.
  EXPECT_EQ(r.bytes, bytes);
}

// Guards the damage table. If the fixture's layout moves, this test points at the offset that no
// longer lands on its expected header field, instead of the damage cases failing for the wrong
// reason.
TEST(Registration, TheOffsetsTheDamageTableUsesHold) {
  const std::vector<uint8_t> b = real_bytes();
  // at(offset, text) takes as many bytes from offset as text has characters, so they can be
  // compared as a string.
  const auto at = [&](size_t offset, const char* text) {
    return std::string(b.begin() + static_cast<ptrdiff_t>(offset),
                       b.begin() + static_cast<ptrdiff_t>(offset + std::strlen(text)));
  };
  EXPECT_EQ(at(kKindProperty, "SHXFdnik"), "SHXFdnik");
  EXPECT_EQ(at(kNameProperty + 4, "eman"), "eman");
  EXPECT_EQ(at(kEntryProperty + 4, "4668"), "4668");
  EXPECT_EQ(at(kInfoProperty + 4, "FNIe"), "FNIe");
}

// One row of the damage table: a name for the test, a change applied to a fresh copy of the real
// bytes, and text the parser's error must contain.
struct Damage {
  const char* what;
  std::function<void(std::vector<uint8_t>&)> apply;
  const char* message;  // a part of the expected error
};

class DamagedRegistration : public testing::TestWithParam<Damage> {};

// Each case must fail to parse and must name the fault. Only a substring is checked, so the
// message may carry more detail around it.
TEST_P(DamagedRegistration, IsRefusedWithAMessage) {
  std::vector<uint8_t> bytes = real_bytes();
  GetParam().apply(bytes);
  const auto parsed = parse_registration(bytes);
  EXPECT_FALSE(parsed);
  EXPECT_THAT(parsed.error, HasSubstr(GetParam().message));
}

// The cases cover truncation at each level, extra bytes, a wrong count or format, and field faults
// in each property. A name's data is a length byte followed by its characters, so a property
// length of 16 cannot hold the 16-character name, which needs 17 bytes.
INSTANTIATE_TEST_SUITE_P(
    Table, DamagedRegistration,
    testing::Values(
        Damage{"empty", [](auto& b) { b.clear(); }, "truncated header"},
        Damage{"header cut", [](auto& b) { b.resize(7); }, "truncated header"},
        Damage{"cut in a property header", [](auto& b) { b.resize(kNameProperty + 6); },
               "truncated in its header"},
        Damage{"cut in the name's data", [](auto& b) { b.resize(kNameProperty + 20); },
               "only 4 remain"},
        Damage{"cut in the info padding", [](auto& b) { b.resize(kInfoProperty + 16 + 3); },
               "truncated in its padding"},
        Damage{"last byte missing", [](auto& b) { b.pop_back(); }, "only 3 remain"},
        Damage{"trailing byte", [](auto& b) { b.push_back(0); }, "1 bytes follow"},
        Damage{"count 11", [](auto& b) { put32(b, kCount, 11); }, "11 properties"},
        Damage{"count 13", [](auto& b) { put32(b, kCount, 13); }, "13 properties"},
        Damage{"format 2", [](auto& b) { b[0] = 2; }, "format 2"},
        Damage{"bad vendor", [](auto& b) { b[kNameProperty] = 'X'; }, "vendor"},
        Damage{"wrong kind", [](auto& b) { b[kKindProperty + 16] = 'X'; }, "is not an effect"},
        Damage{"kind length 8", [](auto& b) { put32(b, kKindProperty + 12, 8); },
               "length 8 where 4"},
        Damage{"name length 16 for 16 characters",
               [](auto& b) { put32(b, kNameProperty + 12, 16); }, "does not fit a text"},
        Damage{"name length byte too large", [](auto& b) { b[kNameProperty + 16] = 20; },
               "does not fit a text"},
        Damage{"name length byte zero", [](auto& b) { b[kNameProperty + 16] = 0; },
               "the text is empty"},
        Damage{"garbage after the name", [](auto& b) { b[kNameProperty + 16 + 18] = 'x'; },
               "not zero"},
        Damage{"entry point not zero-terminated",
               [](auto& b) {
                 // The entry point text "EntryPointFunc" has 14 characters, so data bytes 14 and
                 // 15 are the zeros after it. Overwriting both leaves the text with no terminator.
                 b[kEntryProperty + 16 + 14] = 'x';
                 b[kEntryProperty + 16 + 15] = 'y';
               },
               "not zero-terminated"},
        Damage{"entry point length 20", [](auto& b) { put32(b, kEntryProperty + 12, 20); },
               "does not fit a name"},
        Damage{"entry point empty", [](auto& b) { b[kEntryProperty + 16] = 0; },
               "the name is empty"},
        Damage{"entry point key changed", [](auto& b) { b[kEntryProperty + 4] = '5'; },
               "unknown key"},
        Damage{"info padding not zero", [](auto& b) { b[kInfoProperty + 16 + 2] = 1; },
               "non-zero padding"},
        Damage{"property index 1", [](auto& b) { b[kNameProperty + 8] = 1; }, "index 1"},
        Damage{"a property twice",
               [](auto& b) {
                 // The info property's key becomes the version's.
                 b[kInfoProperty + 4] = 'R', b[kInfoProperty + 5] = 'E', b[kInfoProperty + 6] = 'V';
               },
               "appears twice"}),
    [](const testing::TestParamInfo<Damage>& param_info) {
      // Test parameter names may hold only letters, digits and underscores, so every other
      // character becomes '_': "count 11" gives "count_11".
      std::string name;
      for (const char c : std::string(param_info.param.what)) name += std::isalnum(c) ? c : '_';
      return name;
    });
