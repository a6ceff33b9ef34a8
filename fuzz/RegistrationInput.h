// The registration reader on arbitrary bytes: the resource parser, the
// resource section's entry lookup and the ELF section lookup, each given
// the bytes as they are. Shared by the fuzzer and the regression test.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzz {

// Reads the bytes every way the host reads a module file. Aborts, naming
// the broken promise, when a reader answers outside the bytes it was given
// or answers neither a result nor an error.
void ReadRegistrationInput(const std::uint8_t* data, std::size_t size);

}  // namespace fuzz
