// The folder of the module file, as global set-up finds it (the module
// keeps it in EffectLifetime.h).
#pragma once

#include <string>

#include "sdk/FX_Interface.h"

// The folder of the module file that the host reports (a POSIX or Windows
// path): everything up to and including the last '/' or '\'. A path
// without a separator gives itself followed by '\'; an empty one gives "\".
std::string ModuleFolderPath(FX_InData* in_data);

// Zero-terminated UTF-16 text in the process's narrow encoding (UTF-8);
// what cannot be converted, such as an unpaired surrogate, becomes U+FFFD.
std::string WideToAnsiString(const char16_t* text);
