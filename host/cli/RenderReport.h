// What fxhost render prints: a line per frame (with progress on a
// terminal) and the summary at the end.
#pragma once

#include <optional>

#include "host/RenderRun.h"
#include "host/World.h"

namespace fxcli {

class RenderReport {
 public:
  RenderReport(int frames_asked, bool keep_last_output);

  // Prints the frame's line; keeps the output of the latest frame when asked.
  // Called under the render's lock.
  void on_frame(const fxhost::FrameReport& frame);
  // Clears the progress line and prints the summary: `seconds` is the time
  // until the module's work has finished, `interrupted` says whether Ctrl-C
  // stopped the run.
  void print_summary(const fxhost::RenderSummary& summary, double seconds, bool interrupted) const;

  const std::optional<fxhost::World>& last_output() const { return last_output_; }

 private:
  int frames_asked_;
  bool keep_last_output_;
  bool progress_;  // standard output is a terminal
  int finished_ = 0;
  int equal_ = 0;
  int last_frame_ = -1;
  std::optional<fxhost::World> last_output_;
};

}  // namespace fxcli
