// Diagnostic text on standard output, each piece written whole.
#include "Diagnostics.h"

#include <iostream>
#include <mutex>

namespace FXGL {

namespace {
std::mutex gDiagnosticsMutex;
}

void FXGL_WriteDiagnostic(const std::string& text) {
  std::lock_guard lock(gDiagnosticsMutex);
  std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
  std::cout.flush();
}

}  // namespace FXGL
