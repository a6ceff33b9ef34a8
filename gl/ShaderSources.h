// The GLSL sources of the two passes: one vertex stage shared by both
// programs, the colour pass's fragment stage and the blur's fragment stage.
#pragma once

#include <string>

namespace FXGL {

extern const std::string kVertexShaderSource;
extern const std::string kInputFragmentShaderSource;
extern const std::string kBlurFragmentShaderSource;

}  // namespace FXGL
