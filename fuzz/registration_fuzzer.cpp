// libFuzzer target: the host's registration reader on arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "fuzz/RegistrationInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::ReadRegistrationInput(data, size);
  return 0;
}
