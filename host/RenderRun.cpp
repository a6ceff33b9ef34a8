#include "host/RenderRun.h"

#include <atomic>
#include <chrono>
#include <exception>
#include <future>

#include "host/HostError.h"
#include "host/WorldOps.h"
#include "sdk/ThreadSafety.h"

namespace fxhost {

RenderSummary render_frames(Host& host, const RenderJob& job) {
  if (job.input == nullptr || job.threads < 1 || job.frames < 0) {
    throw HostError("a render needs an input, at least one thread and a frame count");
  }
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  // What the render threads report to, one frame at a time.
  struct {
    Mutex mutex;
    RenderSummary summary GUARDED_BY(mutex);
  } shared;
  std::atomic<bool> failed{false};
  const auto render_thread = [&](int t) {
    World output(job.input->width(), job.input->height(), job.input->depth(),
                 job.input->padding_pixels());
    const auto stopping = [&job] { return job.stop_requested && job.stop_requested(); };
    for (int frame = t; frame < job.frames && !failed && !stopping(); frame += job.threads) {
      // Something the input never holds, so a skipped copy shows.
      const FX_Pixel8 marker{1, 2, 3, 4};
      fill_world(output.effect_world(), &marker, nullptr);
      const auto frame_start = Clock::now();
      FrameReport report;
      report.result = host.render_frame(*job.input, output, frame);
      report.seconds = std::chrono::duration<double>(Clock::now() - frame_start).count();
      report.frame = frame;
      report.thread = t;
      report.output = &output;
      report.output_equals_input = same_pixels(*job.input, output);
      report.padding_intact = output.padding_intact();
      MutexLock lock(shared.mutex);
      RenderSummary& summary = shared.summary;
      if (!report.result.ok()) {
        if (summary.ok) summary.first_failure = report.result;
        summary.ok = false;
        failed = true;
      }
      ++summary.frames_rendered;
      summary.all_equal = summary.all_equal && report.output_equals_input;
      if (job.on_frame) job.on_frame(report);
    }
  };
  // A thread that throws (no memory for its frame, a callback that throws)
  // stops the others from starting frames; every thread ends before the
  // first exception leaves, since they all use this function's state.
  std::exception_ptr first_error;
  std::vector<std::future<void>> done;
  for (int t = 0; t < job.threads && !first_error; ++t) {
    try {
      done.push_back(host.thread(t).post([&, t] {
        try {
          render_thread(t);
        } catch (...) {
          failed = true;
          throw;
        }
      }));
    } catch (...) {
      failed = true;
      first_error = std::current_exception();
    }
  }
  for (auto& f : done) {
    try {
      f.get();
    } catch (...) {
      if (!first_error) first_error = std::current_exception();
    }
  }
  if (first_error) std::rethrow_exception(first_error);
  MutexLock lock(shared.mutex);
  shared.summary.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return shared.summary;
}

}  // namespace fxhost
