/*
 * Uses dl_iterate_phdr to find the loaded object whose PT_LOAD segment holds an address. It then
 * reads that object's dynamic section for the symbol table, the string table and both Rela tables.
 * The slot of each jump-slot or global-data relocation whose symbol matches a replacement is
 * overwritten in place. The result is judged by count: the slot writes over all tables must number
 * at least the replacements.
 */
#include "tests/support/elf_imports/ElfImports.h"

#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>

namespace elf_imports {
namespace {

// The loaded object that holds the address.
struct LoadedObject {
  // The address to look up; the load bias and program headers are filled in once the object is
  // found.
  const void* address = nullptr;
  ElfW(Addr) base = 0;
  const ElfW(Phdr) * headers = nullptr;
  ElfW(Half) headerCount = 0;
};

// Returning 1 stops dl_iterate_phdr at the first object with a PT_LOAD segment covering the
// address. When no object matches, the walk ends returning 0.
int FindLoadedObject(dl_phdr_info* info, std::size_t, void* data) {
  auto* object = static_cast<LoadedObject*>(data);
  const auto wanted = reinterpret_cast<ElfW(Addr)>(object->address);
  for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& header = info->dlpi_phdr[i];
    // Segment addresses are relative to the object's load bias, dlpi_addr.
    const ElfW(Addr) start = info->dlpi_addr + header.p_vaddr;
    if (header.p_type == PT_LOAD && wanted >= start && wanted < start + header.p_memsz) {
      object->base = info->dlpi_addr;
      object->headers = info->dlpi_phdr;
      object->headerCount = info->dlpi_phnum;
      return 1;
    }
  }
  return 0;
}

}  // namespace

bool RedirectImports(const void* inside,
                     const std::vector<std::pair<std::string_view, void*>>& replacements) {
#if defined(__x86_64__)
  // The relocation kinds that store a symbol's resolved address into a slot of the object.
  constexpr std::uint32_t kSlotTypes[] = {R_X86_64_JUMP_SLOT, R_X86_64_GLOB_DAT};
#elif defined(__aarch64__)
  constexpr std::uint32_t kSlotTypes[] = {R_AARCH64_JUMP_SLOT, R_AARCH64_GLOB_DAT};
#else
  (void)inside;
  (void)replacements;
  return false;
#endif
#if defined(__x86_64__) || defined(__aarch64__)
  LoadedObject object;
  object.address = inside;
  if (dl_iterate_phdr(FindLoadedObject, &object) == 0) return false;
  const ElfW(Dyn)* dynamic = nullptr;
  // There is no break, so the last PT_DYNAMIC header found is the one used.
  for (ElfW(Half) i = 0; i < object.headerCount; ++i) {
    if (object.headers[i].p_type == PT_DYNAMIC) {
      dynamic = reinterpret_cast<const ElfW(Dyn)*>(object.base + object.headers[i].p_vaddr);
    }
  }
  if (dynamic == nullptr) return false;
  // The loader may or may not have relocated these entries in place.
  const auto address = [&](ElfW(Addr) value) {
    // A value below the load base is taken as an unrelocated offset and the base is added. With
    // base 0x7f0000000000, value 0x3000 gives 0x7f0000003000.
    return value < object.base ? value + object.base : value;
  };
  const ElfW(Sym)* symbols = nullptr;
  const char* names = nullptr;
  struct Table {
    const ElfW(Rela) * entries = nullptr;
    std::size_t bytes = 0;
  } tables[2];
  for (const ElfW(Dyn)* entry = dynamic; entry->d_tag != DT_NULL; ++entry) {
    switch (entry->d_tag) {
      case DT_SYMTAB:
        symbols = reinterpret_cast<const ElfW(Sym)*>(address(entry->d_un.d_ptr));
        break;
      case DT_STRTAB:
        names = reinterpret_cast<const char*>(address(entry->d_un.d_ptr));
        break;
      case DT_RELA:
        tables[0].entries = reinterpret_cast<const ElfW(Rela)*>(address(entry->d_un.d_ptr));
        break;
      case DT_RELASZ:
        tables[0].bytes = entry->d_un.d_val;
        break;
      case DT_JMPREL:
        tables[1].entries = reinterpret_cast<const ElfW(Rela)*>(address(entry->d_un.d_ptr));
        break;
      case DT_PLTRELSZ:
        tables[1].bytes = entry->d_un.d_val;
        break;
      default:
        break;
    }
  }
  if (symbols == nullptr || names == nullptr) return false;
  const auto pageSize = static_cast<ElfW(Addr)>(sysconf(_SC_PAGESIZE));
  std::size_t redirected = 0;
  for (const Table& table : tables) {
    // The dynamic section gives sizes in bytes, hence the division by the entry size.
    for (std::size_t i = 0; table.entries != nullptr && i < table.bytes / sizeof(ElfW(Rela)); ++i) {
      const ElfW(Rela)& relocation = table.entries[i];
      const auto type = static_cast<std::uint32_t>(ELF64_R_TYPE(relocation.r_info));
      if (std::find(std::begin(kSlotTypes), std::end(kSlotTypes), type) == std::end(kSlotTypes)) {
        continue;
      }
      const std::string_view name = names + symbols[ELF64_R_SYM(relocation.r_info)].st_name;
      // Every replacement with this name is applied, and each write counts once toward the result.
      for (const auto& [wanted, replacement] : replacements) {
        if (name != wanted) continue;
        const ElfW(Addr) slot = object.base + relocation.r_offset;
        // mprotect needs a page-aligned start, so the mask rounds the slot address down to its
        // page.
        void* page = reinterpret_cast<void*>(slot & ~(pageSize - 1));
        if (mprotect(page, static_cast<std::size_t>(pageSize), PROT_READ | PROT_WRITE) != 0) {
          return false;
        }
        *reinterpret_cast<void**>(slot) = replacement;
        ++redirected;
      }
    }
  }
  return redirected >= replacements.size();
#endif
}

}  // namespace elf_imports
