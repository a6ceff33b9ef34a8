// Rendering many frames on persistent host threads: with T threads, thread
// t renders frames t, t+T, t+2T, ... in order, pre-render and render of a
// frame on the same thread, all threads at once.
#pragma once

#include <functional>

#include "host/CommandResult.h"
#include "host/Host.h"
#include "host/World.h"

namespace fxhost {

struct FrameReport {
  int frame = 0;
  int thread = 0;
  FrameResult result;
  const World* output = nullptr;  // valid during the callback only
  bool output_equals_input = false;
  bool padding_intact = true;
  double seconds = 0;  // wall time of pre-render plus render
};

struct RenderSummary {
  int frames_rendered = 0;
  bool all_equal = true;      // every output equal to its input
  bool ok = true;             // no command failed
  FrameResult first_failure;  // valid when !ok
  double seconds = 0;         // wall time of the whole run
};

struct RenderJob {
  const World* input = nullptr;
  int frames = 24;
  int threads = 1;
  // Called once per frame, under a lock, on the rendering thread.
  std::function<void(const FrameReport&)> on_frame;
  // Asked before each frame, on the rendering thread: true starts no
  // further frame (an interrupted run).
  std::function<bool()> stop_requested;
};

// Renders the frames. After the first failure, or once stop_requested says
// so, no thread starts another frame.
// An exception on a render thread (no memory for its frame) is rethrown here
// once every thread has finished.
RenderSummary render_frames(Host& host, const RenderJob& job);

}  // namespace fxhost
