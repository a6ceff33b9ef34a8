// The FXGL layer's faults: their texts, and raising one.
#include "gl/GL_fault.h"

namespace FXGL {

// The switch runs on the code's unsigned value, so a number outside the enum, such as -1 cast in,
// lands in the default text rather than FaultUnknown's.
std::string FXGL_FaultText(FXGL_FaultCode code) {
  switch (static_cast<std::uint32_t>(code)) {
    case FaultNone:
      return "OK";
    case FaultPlatformCall:
      return "OS specific calls failed!";
    case FaultPlatformRelease:
      return "OS specific unloading error!";
    case FaultResourceCreate:
      return "OpenGL resources failed to load!";
    case FaultResourceRelease:
      return "OpenGL resources failed to un-load!";
    case FaultMissingExtension:
      return "Appropriate OpenGL extensions not found!";
    case FaultShader:
      return "Shader Error!";
    case FaultUnknown:
      return "Unknown FXGL error!";
    default:
      return "Unknown Error Code!";
  }
}

// FaultNone returns quietly, so a callee's result can be passed straight through without a check
// of its own.
void FXGL_RaiseFault(FXGL_FaultCode code) {
  if (code != FaultNone) {
    throw FXGL_Fault(code);
  }
}

}  // namespace FXGL
