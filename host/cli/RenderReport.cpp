/*
 * Prints a line for each rendered frame and a closing summary, counting finished and equal frames
 * in on_frame so that print_summary can report them. On a terminal, each frame line is followed by
 * a progress line without a newline, which the next print erases with a carriage return and a
 * clear-line escape. When asked, it keeps a copy of the output of the highest-numbered frame seen.
 */
#include "host/cli/RenderReport.h"

#include <fmt/format.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "host/ProcessInfo.h"
#include "host/cli/StandardOutput.h"

namespace fxcli {

RenderReport::RenderReport(int frames_asked, bool keep_last_output)
    : frames_asked_(frames_asked),
      keep_last_output_(keep_last_output),
      progress_(isatty(fileno(stdout)) != 0) {}

void RenderReport::on_frame(const fxhost::FrameReport& frame) {
  ++finished_;
  if (frame.output_equals_input) ++equal_;
  // A failed frame has no output to compare.
  const char* verdict = !frame.result.ok()          ? "failed"
                        : frame.output_equals_input ? "output equals input"
                                                    : "output differs from input";
  // "\r\033[K" returns to the line's start and clears the previous progress line, so that the
  // frame line replaces it.
  std::string line = progress_ ? "\r\033[K" : "";
  line += fmt::format(
      "frame {:>4}  thread {:>2}  {:>9.1f} ms  {}{}{}\n", frame.frame, frame.thread,
      frame.seconds * 1000.0,
      frame.result.ok() ? "" : fxhost::error_text(frame.result.failed_or_last().err) + "  ",
      verdict, frame.padding_intact ? "" : "  (row padding written)");
  if (progress_) line += fmt::format("rendering: {}/{} frames", finished_, frames_asked_);
  print_out(line);
  // Frames may finish out of order across threads: if frame 3 finishes before frame 2, the output
  // of frame 3 is the one kept.
  if (keep_last_output_ && frame.frame > last_frame_) {
    last_frame_ = frame.frame;
    last_output_ = *frame.output;
  }
}

void RenderReport::print_summary(const fxhost::RenderSummary& summary, double seconds,
                                 bool interrupted) const {
  std::string text = progress_ ? "\r\033[K" : "";
  const int rendered = summary.frames_rendered;
  const char* stopped = "";
  if (!summary.ok) {
    stopped = ", stopped by a failed frame";
  } else if (interrupted && rendered < frames_asked_) {
    stopped = ", stopped by an interrupt (Ctrl-C)";
  }
  text += fmt::format("frames: {} of {}{}\n", rendered, frames_asked_, stopped);
  text += fmt::format(
      "time: {:.3f} s, until the module's work had finished (global set-down included)\n", seconds);
  text += fmt::format("peak resident memory: {:.1f} MiB\n",
                      static_cast<double>(fxhost::peak_resident_bytes()) / (1024.0 * 1024.0));
  std::string verdict;
  if (!summary.ok) {
    verdict = fmt::format("no: frame {} failed; {} of {} rendered outputs equal their inputs",
                          summary.first_failure.frame, equal_, rendered);
  } else if (rendered == 0) {
    verdict = "no frame rendered";
  } else if (summary.all_equal) {
    verdict = "yes";
  } else {
    // For example, 10 rendered with 7 equal prints "no: 3 of 10 differ".
    verdict = fmt::format("no: {} of {} differ", rendered - equal_, rendered);
  }
  text += fmt::format("every output equals its input: {}\n", verdict);
  print_out(text);
}

}  // namespace fxcli
