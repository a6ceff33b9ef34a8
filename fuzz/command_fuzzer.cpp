// libFuzzer target: arbitrary sequences of commands, parameter values and
// injected failures through the headless host and the built module.
#include <cstddef>
#include <cstdint>

#include "fuzz/CommandInput.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::SetModulePath(SNOOZLE_MODULE_PATH);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::RunCommandInput(data, size);
  return 0;
}
