// Diagnostic text on standard output, each piece written whole.
#include "gl/Diagnostics.h"

#include <iostream>

#include "sdk/ThreadSafety.h"

namespace FXGL {

namespace {
// Held while a piece is written, so that pieces never interleave.
Mutex gDiagnosticsMutex;
}  // namespace

void FXGL_WriteDiagnostic(const std::string& text) {
  MutexLock lock(gDiagnosticsMutex);
  std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
  std::cout.flush();
}

}  // namespace FXGL
