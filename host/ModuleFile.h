// Reading a module file without loading it: one ELF section, and one entry
// of the resource section. Pure functions over bytes plus a file reader.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace fxhost {

// Bytes of a section, or an error message.
struct ByteSpanResult {
  std::span<const uint8_t> bytes;
  std::string error;  // empty on success
  bool ok() const { return error.empty(); }
};

// Finds the named section in an ELF file image (64-bit, little-endian).
ByteSpanResult find_elf_section(std::span<const uint8_t> file, const std::string& section_name);

// Finds the entry of the given type and numeric name in a resource section.
ByteSpanResult find_resource_entry(std::span<const uint8_t> section, const char (&type)[5],
                                   uint32_t name);

// Reads a whole file; throws HostError when it cannot.
std::vector<uint8_t> read_file_bytes(const std::string& path);

// The registration resource bytes of a module file; throws HostError with a
// message naming the file and what is missing.
std::vector<uint8_t> read_registration_bytes(const std::string& path);

}  // namespace fxhost
