// The FXGL layer's faults: what each of its failures is called, and the
// exception that carries one to the command that returns its code. Part of
// the layer's shared types (GL_base.h), in a header of its own so that the
// helpers GL_base.h builds on (BindingStates.h) raise them too.
#pragma once

#include <cstdint>
#include <string>

#include "sdk/HostErrorCode.h"

namespace FXGL {

enum FXGL_FaultCode : std::int32_t {
  FaultNone = 0,
  FaultPlatformCall = 1,
  FaultPlatformRelease = 2,
  FaultResourceCreate = 3,
  FaultResourceRelease = 4,
  FaultMissingExtension = 5,
  FaultShader = 6,
  FaultUnknown = 7,
};

// A command returns 4 (out of memory) for every fault of the layer.
class FXGL_Fault : public HostCodedError {
 public:
  explicit FXGL_Fault(FXGL_FaultCode code)
      : HostCodedError(FX_Err_OUT_OF_MEMORY), faultCode(code) {}
  FXGL_FaultCode faultCode;
};

std::string FXGL_FaultText(FXGL_FaultCode code);

// Throws an FXGL_Fault holding code unless code is FaultNone.
void FXGL_RaiseFault(FXGL_FaultCode code);

}  // namespace FXGL
