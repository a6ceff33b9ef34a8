// Diagnostic text on standard output, each piece written whole.
#include <iostream>
#include <mutex>

#include "GL_base.h"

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
