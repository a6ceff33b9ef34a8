// What one command sent to the module gave back.
#pragma once

#include <string>

#include "sdk/FX_Interface.h"

namespace fxhost {

struct CommandResult {
  FX_Cmd cmd = -1;
  FX_Err err = FX_Err_NONE;  // what EntryPointFunc returned
  FX_OutData out{};          // the out-data after the command (zeroed before it)
  std::string return_msg;    // out.return_msg as text
  // An exception left EntryPointFunc (err is then 4 and a finding is made).
  bool exception_escaped = false;
  // out_flags bit 0x100: the host shows return_msg as an error.
  bool error_flag() const { return (out.out_flags & FX_OutFlag_DISPLAY_ERROR_MESSAGE) != 0; }
  bool ok() const { return err == FX_Err_NONE; }
};

// Smart pre-render and smart render of one frame, on one thread.
struct FrameResult {
  int frame = 0;
  CommandResult pre_render;
  CommandResult render;  // not sent when pre-render failed (cmd stays -1)
  FX_PreRenderOutput pre_render_output{};
  bool ok() const { return pre_render.ok() && render.ok() && render.cmd >= 0; }
  // The first failing command, or the render when both succeeded.
  const CommandResult& failed_or_last() const { return pre_render.ok() ? render : pre_render; }
};

// Readable name of a command selector ("SMART_RENDER", ...).
const char* command_name(FX_Cmd cmd);

// A host error code with its meaning: "error 4: out of memory"; a code the
// interface does not name is given as its number alone ("error 7").
std::string error_text(FX_Err err);

}  // namespace fxhost
