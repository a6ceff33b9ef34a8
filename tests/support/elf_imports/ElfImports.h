// Redirection of a loaded object's imports: the slots through which the
// object calls functions of other libraries are pointed at replacements, so
// that a test sees what a module it loaded calls there (the replacements
// pass each call on) without reaching into the module.
#pragma once

#include <string_view>
#include <utility>
#include <vector>

namespace elf_imports {

// Points every import slot of the named functions in the loaded object that
// holds the address `inside` at the replacements; the slots' pages stay
// writable. False when no loaded object holds the address, its relocations
// cannot be read on this system (x86-64 and AArch64 only), a slot cannot be
// written or a named function is not imported.
bool RedirectImports(const void* inside,
                     const std::vector<std::pair<std::string_view, void*>>& replacements);

}  // namespace elf_imports
