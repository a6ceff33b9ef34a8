// The GPU stage's tests drive the built module through the headless host and
// watch the GL calls the module makes: the module calls GL through the same
// shared glbinding library as this process, so the recorder sees its calls,
// on the thread that makes them, from its context's first frame on.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "host/CallNames.h"
#include "host/Host.h"
#include "host/WorldOps.h"
#include "tests/support/gl_calls/GlCallRecorder.h"

namespace gpu_stage {

// The module loaded in a headless host that keeps its own GL context current
// on every thread it calls the module on, set up, with "CPU Load" at 0.
class GpuStageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fxhost::HostOptions options;
    options.own_gl_context = true;
    host_ = std::make_unique<fxhost::Host>(SNOOZLE_MODULE_PATH, options);
    ASSERT_TRUE(host_->global_setup().ok());
    ASSERT_TRUE(host_->params_setup().ok());
    host_->set_param("CPU Load", 0);
  }

  void TearDown() override {
    gl_.setHook(nullptr);
    if (host_) {
      EXPECT_EQ(host_->findings(), std::vector<std::string>{}) << "after the test's commands";
    }
  }

  struct Frame {
    fxhost::FrameResult result;
    std::vector<GlCall> calls;  // the rendering thread's GL calls during the frame
    bool outputEqualsInput = false;
  };

  // Renders one frame of the input on host thread `thread` with the given
  // "GPU Load". The host's call log holds this frame's calls only.
  Frame Render(int thread, const fxhost::World& input, double gpuLoad) {
    host_->set_param("GPU Load", gpuLoad);
    host_->log().clear();
    fxhost::World output(input.width(), input.height(), input.depth(), 2);
    const std::size_t from = gl_.size();
    Frame frame;
    frame.result = host_->on_thread(thread, [&] { return host_->render_frame(input, output); });
    frame.calls = gl_.callsOn(ThreadId(thread), from);
    frame.outputEqualsInput = fxhost::same_pixels(input, output);
    return frame;
  }

  std::thread::id ThreadId(int thread) { return host_->thread(thread).id(); }

  std::size_t HostCalls(std::string_view function) const { return host_->log().count(function); }

  fxhost::Host& host() { return *host_; }
  GlCallRecorder& gl() { return gl_; }

 private:
  GlCallRecorder gl_;
  std::unique_ptr<fxhost::Host> host_;
};

inline fxhost::World Pattern(int width, int height, fxhost::Depth depth = fxhost::Depth::k8) {
  return fxhost::make_test_pattern(width, height, depth, 3);
}

}  // namespace gpu_stage
