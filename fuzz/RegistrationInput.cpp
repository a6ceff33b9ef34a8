/*
 * Reads the bytes three ways, as a registration resource, as a resource section and as an ELF file
 * whose resource section is then searched, and checks each reader's answer. Parse checks that an
 * accepted registration keeps the bytes, with texts no longer than them and an entry point.
 * Section checks that a found entry lies inside its section before parsing it. A broken promise is
 * printed and aborts.
 */
#include "fuzz/RegistrationInput.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "host/ModuleFile.h"
#include "host/Registration.h"
#include "sdk/FX_Registration.h"

namespace fuzz {
namespace {

// Aborting makes the fuzzer keep the input as a crash, with the promise named on stderr.
[[noreturn]] void Broken(const char* promise) {
  std::fprintf(stderr, "registration reader: %s\n", promise);
  std::abort();
}

// An empty part counts as within any whole, whatever its pointer.
bool Within(std::span<const std::uint8_t> part, std::span<const std::uint8_t> whole) {
  return part.empty() ||
         (part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size());
}

void Parse(std::span<const std::uint8_t> bytes) {
  const fxhost::RegistrationParse parsed = fxhost::parse_registration(bytes);
  if (!parsed) {
    if (parsed.error.empty()) Broken("a refused resource carries no message");
    return;
  }
  const fxhost::Registration& r = *parsed.registration;
  // The sizes are compared first, so std::equal never reads past the input.
  if (r.bytes.size() != bytes.size() ||
      !std::equal(r.bytes.begin(), r.bytes.end(), bytes.begin())) {
    Broken("an accepted resource does not keep its bytes");
  }
  // Every text came out of the bytes, so none can be longer than they are.
  for (const std::string* text : {&r.name, &r.category, &r.match_name, &r.entry_point}) {
    if (text->size() > bytes.size()) Broken("a text longer than the resource");
  }
  if (r.entry_point.empty()) Broken("an accepted resource names no entry point");
  if (fxhost::version_text(r.version).empty()) Broken("a version with no text");
}

void Section(std::span<const std::uint8_t> section) {
  const fxhost::ByteSpanResult entry =
      fxhost::find_resource_entry(section, FX_REGISTRATION_TYPE, FX_REGISTRATION_NAME);
  if (entry.ok()) {
    if (!Within(entry.bytes, section)) Broken("a resource entry outside its section");
    Parse(entry.bytes);
  } else if (!entry.bytes.empty()) {
    Broken("a refused entry still hands out bytes");
  }
}

}  // namespace

void ReadRegistrationInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  // The bytes as a resource, as a resource section and as a module file.
  Parse(bytes);
  Section(bytes);
  const fxhost::ByteSpanResult section = fxhost::find_elf_section(bytes, FX_RESOURCE_SECTION);
  if (section.ok()) {
    if (!Within(section.bytes, bytes)) Broken("a section outside the file");
    Section(section.bytes);
  } else if (section.error.empty()) {
    Broken("a refused file carries no message");
  }
}

}  // namespace fuzz
