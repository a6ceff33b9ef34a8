// The layer's diagnostic output.
#pragma once

#include <string>

namespace FXGL {

// Writes text to standard output in one piece and flushes it, so that the
// pieces of several threads never interleave.
void FXGL_WriteDiagnostic(const std::string& text);

}  // namespace FXGL
