// The render's files, tried before any module is loaded or frame rendered,
// so that a long render is not lost to a path that cannot work.
#pragma once

#include <string>

namespace fxcli {

// Whether the input file can be opened for reading (and is not a folder).
// Prints why not to standard error.
bool input_readable(const std::string& path);

// Whether the output file can be written: its folder exists and takes a new
// file, or the file exists and can be opened for writing; a folder in its
// place cannot. Leaves an existing file as it was and no new file behind.
// Prints why not to standard error.
bool output_writable(const std::string& path);

}  // namespace fxcli
