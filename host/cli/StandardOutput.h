// Standard output that may go away: a pipe whose reader has ended (fxhost
// render | head -1) or a full disk. The first failed write stops the
// printing, not the command; the cause is kept for the exit code's message.
// SIGPIPE is ignored (main), so a closed pipe is an error, not the end.
#pragma once

#include <string_view>

namespace fxcli {

// Writes the text to standard output and flushes it, unless an earlier
// write failed. Returns whether it reached standard output.
bool print_out(std::string_view text);

// The errno of the first failed write, 0 while none failed.
int standard_output_error();

}  // namespace fxcli
