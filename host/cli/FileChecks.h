// The render's files, tried before any module is loaded or frame rendered,
// so that a long render is not lost to a path that cannot work.
#pragma once

#include <string>

namespace fxcli {

// Whether the input file can be opened for reading (and is not a folder).
// Prints why not to standard error.
bool input_readable(const std::string& path);

// Whether the output file can be written: its folder (a link's target's
// folder) exists and takes a new file, and what is there, if anything, is a
// regular file. Leaves an existing file as it was and no new file behind.
// Returns kExitOk, kExitUsage for a path that is not a regular file (a
// device, a pipe) or kExitFailed for one that cannot be written, and prints
// why not to standard error.
int output_writable(const std::string& path);

}  // namespace fxcli
