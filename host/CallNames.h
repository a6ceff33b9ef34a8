// The names under which the call log records calls and fault injection
// finds them: each callback by its field name, each suite function by its
// own name.
#pragma once

#include <string_view>

namespace fxhost::call {

// The module's entry point, one record per command.
inline constexpr std::string_view kEntryPoint = "EntryPointFunc";

// Interaction callbacks.
inline constexpr std::string_view kAddParam = "add_param";
inline constexpr std::string_view kCheckoutParam = "checkout_param";
inline constexpr std::string_view kCheckinParam = "checkin_param";
inline constexpr std::string_view kAbort = "abort";

// Utility callbacks.
inline constexpr std::string_view kFill = "fill";
inline constexpr std::string_view kCopy = "copy";
inline constexpr std::string_view kSprintf = "ansi.sprintf";
inline constexpr std::string_view kStrcpy = "ansi.strcpy";
inline constexpr std::string_view kGetPlatformData = "get_platform_data";
inline constexpr std::string_view kHostDisposeHandle = "host_dispose_handle";
inline constexpr std::string_view kGetPixelData8 = "get_pixel_data8";
inline constexpr std::string_view kGetPixelData16 = "get_pixel_data16";

// Smart render callbacks.
inline constexpr std::string_view kCheckoutLayer = "checkout_layer";
inline constexpr std::string_view kCheckoutLayerPixels = "checkout_layer_pixels";
inline constexpr std::string_view kCheckoutOutput = "checkout_output";

// Basic suite.
inline constexpr std::string_view kAcquireSuite = "AcquireSuite";
inline constexpr std::string_view kReleaseSuite = "ReleaseSuite";

// Suite functions.
inline constexpr std::string_view kSuiteSprintf = "FX ANSI Suite.sprintf";
inline constexpr std::string_view kSuiteStrcpy = "FX ANSI Suite.strcpy";
inline constexpr std::string_view kGetNewEffectForEffect = "HG_GetNewEffectForEffect";
inline constexpr std::string_view kGetNewEffectStreamByIndex = "HG_GetNewEffectStreamByIndex";
inline constexpr std::string_view kDisposeStream = "HG_DisposeStream";
inline constexpr std::string_view kSetDynamicStreamFlag = "HG_SetDynamicStreamFlag";
inline constexpr std::string_view kUpdateParamUI = "FX_UpdateParamUI";
inline constexpr std::string_view kDisposeEffect = "HG_DisposeEffect";
inline constexpr std::string_view kGetPixelFormat = "FX_GetPixelFormat";
inline constexpr std::string_view kIterateFloat = "iterate";
// Any slot of a suite that the host does not fill.
inline constexpr std::string_view kUnusedSlot = "unused slot";

}  // namespace fxhost::call
