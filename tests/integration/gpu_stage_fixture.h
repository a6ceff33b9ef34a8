// The GPU stage's tests drive the built module through the headless host and
// watch the GL calls the module makes. The module calls GL through the same
// shared glbinding library as this process, so glbinding's call callbacks
// see its calls, on the thread that makes them.
//
// glbinding keeps its callback mask per context. The module points glbinding
// at its thread's context every frame, and at every such switch the mask of
// that context is set here, so a context made by the module is watched from
// its first frame on.
#pragma once

#include <glbinding/AbstractFunction.h>
#include <glbinding/AbstractValue.h>
#include <glbinding/Binding.h>
#include <glbinding/CallbackMask.h>
#include <glbinding/FunctionCall.h>
#include <glbinding/Value.h>
#include <glbinding/callbacks.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "CallNames.h"
#include "Host.h"
#include "WorldOps.h"

namespace gpu_stage {

struct GlCall {
  std::thread::id thread;
  std::string name;                // "glClear"
  std::vector<std::string> args;   // as glbinding prints them
  std::optional<float> lastFloat;  // the last argument, when it is a GLfloat
};

// One switch of glbinding's context on a thread.
struct ContextSwitch {
  std::thread::id thread;
  glbinding::ContextHandle context;
};

// The recorder of the module's GL calls, from construction to destruction.
// One at a time.
class ModuleGlCalls {
 public:
  ModuleGlCalls() {
    Shared& shared = GetShared();
    // Installing takes glbinding's lock: never while holding ours.
    static std::once_flag installed;
    std::call_once(installed, [] { InstallCallbacks(); });
    std::lock_guard lock(shared.mutex);
    shared.active = this;
  }
  ~ModuleGlCalls() {
    Shared& shared = GetShared();
    std::lock_guard lock(shared.mutex);
    shared.active = nullptr;
  }
  ModuleGlCalls(const ModuleGlCalls&) = delete;
  ModuleGlCalls& operator=(const ModuleGlCalls&) = delete;

  // Runs on the calling thread after each recorded call, outside every lock
  // of the recorder: a test can hold a thread there, or throw to end the
  // module's GL work at that call.
  void SetHook(std::function<void(const GlCall&)> hook) {
    std::lock_guard lock(GetShared().mutex);
    hook_ = std::move(hook);
  }

  std::size_t Size() const {
    std::lock_guard lock(GetShared().mutex);
    return calls_.size();
  }
  // The calls made on one thread from the given position of the record on.
  std::vector<GlCall> CallsOn(std::thread::id thread, std::size_t from = 0) const {
    std::lock_guard lock(GetShared().mutex);
    std::vector<GlCall> result;
    for (std::size_t i = from; i < calls_.size(); ++i) {
      if (calls_[i].thread == thread) result.push_back(calls_[i]);
    }
    return result;
  }
  // The contexts glbinding was switched to on one thread, each once, in the
  // order of their first switch.
  std::vector<glbinding::ContextHandle> ContextsOn(std::thread::id thread) const {
    std::lock_guard lock(GetShared().mutex);
    std::vector<glbinding::ContextHandle> result;
    for (const ContextSwitch& change : switches_) {
      if (change.thread == thread &&
          std::find(result.begin(), result.end(), change.context) == result.end()) {
        result.push_back(change.context);
      }
    }
    return result;
  }

 private:
  struct Shared {
    std::mutex mutex;
    ModuleGlCalls* active = nullptr;
  };
  // Never destroyed: the module may still call GL while this process's
  // static objects are being destroyed.
  static Shared& GetShared() {
    static Shared* const shared = new Shared;
    return *shared;
  }

  static void InstallCallbacks() {
    glbinding::Binding::addContextSwitchCallback([](glbinding::ContextHandle context) {
      // glbinding holds its own lock here; ours is taken inside it and let
      // go before calling back into glbinding, so the two are always taken
      // in one order.
      bool recording = false;
      {
        Shared& state = GetShared();
        std::lock_guard lock(state.mutex);
        recording = state.active != nullptr;
        if (recording) state.active->switches_.push_back({std::this_thread::get_id(), context});
      }
      if (!recording) {
        glbinding::setCallbackMask(glbinding::CallbackMask::None);
        return;
      }
      glbinding::setCallbackMaskExcept(
          glbinding::CallbackMask::After | glbinding::CallbackMask::Parameters, {"glGetError"});
    });
    glbinding::setAfterCallback([](const glbinding::FunctionCall& call) { Record(call); });
  }

  static std::optional<float> FloatOf(const glbinding::AbstractValue* value) {
    const auto* typed = dynamic_cast<const glbinding::Value<gl::GLfloat>*>(value);
    if (typed == nullptr) return std::nullopt;
    return FloatReader::Read(*typed);
  }

  // Reads the value a glbinding value holds (glbinding prints it only).
  struct FloatReader : glbinding::Value<gl::GLfloat> {
    static gl::GLfloat Read(const glbinding::Value<gl::GLfloat>& value) {
      return value.*(&FloatReader::value);
    }
  };

  static void Record(const glbinding::FunctionCall& call) {
    GlCall recorded{std::this_thread::get_id(), call.function->name(), {}, std::nullopt};
    for (const glbinding::AbstractValue* value : call.parameters) {
      recorded.args.push_back(value->asString());
    }
    if (!call.parameters.empty()) recorded.lastFloat = FloatOf(call.parameters.back());

    std::function<void(const GlCall&)> hook;
    {
      Shared& shared = GetShared();
      std::lock_guard lock(shared.mutex);
      if (shared.active == nullptr) return;
      shared.active->calls_.push_back(recorded);
      hook = shared.active->hook_;
    }
    if (hook) hook(recorded);
  }

  std::vector<GlCall> calls_;
  std::vector<ContextSwitch> switches_;
  std::function<void(const GlCall&)> hook_;
};

// How many of the calls have the name.
inline std::size_t CountOf(const std::vector<GlCall>& calls, std::string_view name) {
  return static_cast<std::size_t>(std::count_if(
      calls.begin(), calls.end(), [&](const GlCall& call) { return call.name == name; }));
}

// The names of the calls whose names are among the wanted, in order.
inline std::vector<std::string> NamesAmong(const std::vector<GlCall>& calls,
                                           const std::set<std::string>& wanted) {
  std::vector<std::string> names;
  for (const GlCall& call : calls) {
    if (wanted.count(call.name) != 0) names.push_back(call.name);
  }
  return names;
}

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
    gl_.SetHook(nullptr);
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
    const std::size_t from = gl_.Size();
    Frame frame;
    frame.result = host_->on_thread(thread, [&] { return host_->render_frame(input, output); });
    frame.calls = gl_.CallsOn(ThreadId(thread), from);
    frame.outputEqualsInput = fxhost::same_pixels(input, output);
    return frame;
  }

  std::thread::id ThreadId(int thread) { return host_->thread(thread).id(); }

  std::size_t HostCalls(std::string_view function) const { return host_->log().count(function); }

  fxhost::Host& host() { return *host_; }
  ModuleGlCalls& gl() { return gl_; }

 private:
  ModuleGlCalls gl_;
  std::unique_ptr<fxhost::Host> host_;
};

inline fxhost::World Pattern(int width, int height, fxhost::Depth depth = fxhost::Depth::k8) {
  return fxhost::make_test_pattern(width, height, depth, 3);
}

}  // namespace gpu_stage
