// How a host presents itself to the module. Change these only between
// commands.
#pragma once

#include <optional>

#include "sdk/FX_Interface.h"

namespace fxhost {

// The application identifier the headless host reports by default.
inline constexpr uint32_t kHeadlessApplId = FX_FOURCC_BE('H', 'd', 'l', 's');
// The interface version in in_data.version: major 13, minor 2.
inline constexpr int32_t kHostInterfaceVersion = (13 << 16) | 2;

struct HostOptions {
  uint32_t appl_id = kHeadlessApplId;
  // in_data.basic_suiteP is null when false.
  bool basic_suite = true;
  // What the abort callback returns.
  FX_Err abort_code = FX_Err_NONE;
  // What FX_GetPixelFormat reports instead of the world's own format.
  std::optional<FX_PixelFormat> pixel_format_override;
  // The host makes an OpenGL context of its own current on the calling
  // thread before each command and reports a finding when a command leaves
  // another (or none) current.
  bool own_gl_context = false;
  // Whether every call into the host is kept in the call log. A long run
  // that never reads the log (fxhost) turns it off, so the log does not
  // grow with every frame; the checks after each command do not use it.
  bool record_calls = true;
  // Whether the host's end sends global set-down when set-up succeeded and
  // none was sent. Off, the host unloads the module without one, as a host
  // that quits without set-down or whose set-down failed does.
  bool setdown_at_end = true;
  // FX_GetPixelFormat and the pixel-address callbacks answer from a world's
  // flags and data alone, as a host that trusts its own world records does,
  // instead of refusing a world whose size or row bytes cannot be read
  // safely. Worlds with negative or short row bytes then reach the module
  // as they are.
  bool trust_world_layout = false;
  // For tests: the float iterate walks this many pixels more than the
  // source world on the right and at the bottom, as a host that iterates
  // over a destination larger than the source does, handing a pixel of its
  // own (transparent black) and no output pixel where the source has none.
  int iterate_overhang_pixels = 0;
  // Extra pixels at the end of every row of the worlds the host makes.
  int row_padding_pixels = 4;
  // Time of frame n is n * time_step in units of 1/time_scale seconds.
  int32_t time_step = 1;
  uint32_t time_scale = 24;
};

}  // namespace fxhost
