// The module's version and flags: written into the registration resource,
// which a host reads before it loads the module, and reported again by
// global set-up. The two must agree, so both take them from here.
#pragma once

#include <cstdint>

#include "sdk/FX_Interface.h"

inline constexpr std::uint32_t kModuleVersion = FX_VERSION(1, 0, 0, 0, 1);  // 0x80001
inline constexpr std::uint32_t kModuleOutFlags = FX_OutFlag_NON_PARAM_VARY |
                                                 FX_OutFlag_DEEP_COLOR_AWARE |
                                                 FX_OutFlag_SEND_UPDATE_PARAMS_UI;  // 0x6000004
inline constexpr std::uint32_t kModuleOutFlags2 =
    FX_OutFlag2_SUPPORTS_SMART_RENDER | FX_OutFlag2_FLOAT_COLOR_AWARE;  // 0x1400
