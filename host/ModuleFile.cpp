/*
 * Finds the registration resource in a module file without loading it. The whole file is read into
 * memory, the ELF section headers are walked to find the resource section by name, and that
 * section is scanned as a chain of entries, each a header followed by its data padded to four
 * bytes. Every offset and size read from the file is checked against the bytes present before use,
 * so a damaged file yields a message rather than a read past the buffer. Returned spans point into
 * the caller's bytes and live only as long as those bytes.
 */
#include "host/ModuleFile.h"

#include <elf.h>
#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "host/HostError.h"
#include "sdk/FX_Registration.h"

namespace fxhost {
namespace {

// Tests size - offset rather than offset + sizeof(T), so a huge offset cannot wrap. For example,
// offset 10 in 12 bytes fails for an 8-byte T because only 2 bytes remain.
template <class T>
bool read_at(std::span<const uint8_t> bytes, uint64_t offset, T& out) {
  if (offset > bytes.size() || bytes.size() - offset < sizeof(T)) return false;
  std::memcpy(&out, bytes.data() + offset, sizeof(T));
  return true;
}

ByteSpanResult error(std::string message) { return {{}, std::move(message)}; }

}  // namespace

ByteSpanResult find_elf_section(std::span<const uint8_t> file, const std::string& section_name) {
  Elf64_Ehdr header;
  if (!read_at(file, 0, header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) {
    return error("not an ELF file");
  }
  if (header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB) {
    return error("not a 64-bit little-endian ELF file");
  }
  // A header entry size other than sizeof(Elf64_Shdr) would make the index arithmetic below wrong,
  // so such files are refused.
  if (header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shoff == 0) {
    return error("the ELF file has no section table");
  }
  // Reads section header i, refusing indices at or beyond e_shnum and headers that would run past
  // the file.
  const auto section = [&](uint64_t i, Elf64_Shdr& out) {
    return i < header.e_shnum && read_at(file, header.e_shoff + i * sizeof(Elf64_Shdr), out);
  };
  Elf64_Shdr names;
  if (!section(header.e_shstrndx, names) || names.sh_offset > file.size() ||
      file.size() - names.sh_offset < names.sh_size) {
    return error("the ELF file's section names are damaged");
  }
  const auto name_table = file.subspan(names.sh_offset, names.sh_size);
  for (uint64_t i = 0; i < header.e_shnum; ++i) {
    Elf64_Shdr sh;
    if (!section(i, sh)) return error("the ELF file's section table is truncated");
    // A name offset outside the string table, or a name with no terminator before the table ends,
    // skips that section instead of failing.
    if (sh.sh_name >= name_table.size()) continue;
    const auto* name = reinterpret_cast<const char*>(name_table.data() + sh.sh_name);
    const size_t max = name_table.size() - sh.sh_name;
    if (strnlen(name, max) == max || section_name != name) continue;
    // A SHT_NOBITS section occupies no bytes in the file, so its offset and size describe nothing
    // that can be read.
    if (sh.sh_type == SHT_NOBITS) return error("section " + section_name + " holds no data");
    if (sh.sh_offset > file.size() || file.size() - sh.sh_offset < sh.sh_size) {
      return error("section " + section_name + " lies beyond the end of the file");
    }
    return {file.subspan(sh.sh_offset, sh.sh_size), {}};
  }
  return error("no section " + section_name);
}

ByteSpanResult find_resource_entry(std::span<const uint8_t> section, const char (&type)[5],
                                   uint32_t name) {
  uint64_t offset = 0;
  while (offset < section.size()) {
    FX_ResourceEntryHeader entry;
    if (!read_at(section, offset, entry)) {
      return error(fmt::format("resource entry at byte {} is truncated", offset));
    }
    const uint64_t data = offset + sizeof entry;
    // Compared with what remains rather than as data + size, so a size near the top of its range
    // cannot wrap.
    if (entry.size > section.size() - data) {
      return error(fmt::format("resource entry at byte {} says {} bytes but only {} remain", offset,
                               entry.size, section.size() - data));
    }
    if (std::memcmp(entry.type, type, 4) == 0 && entry.name == name) {
      return {section.subspan(data, entry.size), {}};
    }
    // Entries start on four-byte boundaries: a 5-byte entry is followed by 3 padding bytes, so the
    // next header begins at data + 8.
    offset = data + ((uint64_t{entry.size} + 3) & ~uint64_t{3});
  }
  return error(fmt::format("no resource of type {} name {}", type, name));
}

std::vector<uint8_t> read_file_bytes(const std::string& path) {
  std::error_code error;
  // A folder is refused by name before opening, so the message does not depend on how the stream
  // treats a folder.
  if (std::filesystem::is_directory(path, error)) {
    throw HostError(fmt::format("{} is a folder, not a module file", path));
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) throw HostError(fmt::format("cannot open {}: {}", path, std::strerror(errno)));
  std::vector<uint8_t> bytes;
  try {
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } catch (const std::ios_base::failure&) {
    throw HostError("cannot read " + path);
  }
  // Catches a read error that set badbit without throwing.
  if (in.bad()) throw HostError("cannot read " + path);
  return bytes;
}

std::vector<uint8_t> read_registration_bytes(const std::string& path) {
  const std::vector<uint8_t> file = read_file_bytes(path);
  const ByteSpanResult section = find_elf_section(file, FX_RESOURCE_SECTION);
  if (!section.ok()) throw HostError(fmt::format("{}: {}", path, section.error));
  const ByteSpanResult entry =
      find_resource_entry(section.bytes, FX_REGISTRATION_TYPE, FX_REGISTRATION_NAME);
  if (!entry.ok()) throw HostError(fmt::format("{}: {}", path, entry.error));
  // Copied out because the spans point into file, which is freed on return.
  return {entry.bytes.begin(), entry.bytes.end()};
}

}  // namespace fxhost
