// What fxhost's exit code says, and the words --help gives for it.
#pragma once

namespace fxcli {

// Every command and frame succeeded, every output equals its input and the
// host found no fault in the module's calls.
inline constexpr int kExitOk = 0;
// The module returned an error, an output differs from its input, the host
// found a fault in the module's calls, or the command could not be carried
// out (a module that cannot be loaded, no memory for the frames, a file
// that is missing or cannot be read or written, standard output that cannot
// be written).
inline constexpr int kExitFailed = 1;
// The command line asks for something fxhost does not offer.
inline constexpr int kExitUsage = 2;
// The render was interrupted (Ctrl-C): 128 plus the signal's number, as a
// shell reports a program the signal ended.
inline constexpr int kExitInterrupted = 130;

inline constexpr const char* kExitCodesHelp =
    "Exit codes:\n"
    "  0  every command and frame succeeded, every output equals its input and\n"
    "     the host found no fault in the module's calls\n"
    "  1  the module returned an error, an output differs from its input, the\n"
    "     host found a fault in the module's calls (each is printed), or the\n"
    "     command could not be carried out (a module that cannot be loaded, no\n"
    "     memory for the frames, a file that is missing or cannot be read or\n"
    "     written, standard output that cannot be written)\n"
    "  2  usage error: an unknown command or option, a value outside its\n"
    "     limits, a parameter or button the module does not have\n"
    "  130  the render was interrupted (Ctrl-C): the summary covers the frames\n"
    "     done so far and no output file is written (an output being written when\n"
    "     Ctrl-C came is left as it was, or whole)";

}  // namespace fxcli
