// Facts about the running process.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace fxhost {

// Peak resident memory in bytes (VmHWM), 0 when unknown.
uint64_t peak_resident_bytes();
// Path of the running executable.
std::string executable_path();
// The process's file mode creation mask (umask), read without changing it.
mode_t file_creation_mask();

}  // namespace fxhost
