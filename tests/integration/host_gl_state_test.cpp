// What is the host's stays as the host left it. A host keeps an OpenGL
// context of its own current on the threads it calls the module on, and may
// use the same libglbinding as the module for its own contexts: after any
// command, a thread's end and the module's unload, the thread has the
// host's context current and glbinding's state for it (the state its calls
// go through, with the callbacks the host asked for), and glbinding's
// states have room for the host's next few contexts and survive the
// host's release of one. Each case runs in a process of its own, whose
// glbinding no earlier case has touched; all load the shipped module.
#include <EGL/egl.h>
#include <glbinding/AbstractFunction.h>
#include <glbinding/Binding.h>
#include <glbinding/CallbackMask.h>
#include <glbinding/callbacks.h>
#include <glbinding/gl/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/Host.h"
#include "host/WorldOps.h"
#include "tests/support/headless_gl/HeadlessGlContext.h"
#include "tests/support/own_process/OwnProcess.h"

namespace {

using fxhost::Depth;
using fxhost::Host;
using fxhost::World;

// One rasteriser thread per context: the cases open many contexts.
const bool kOneRasteriserThread = setenv("LP_NUM_THREADS", "1", 0) == 0;

// What a user of glbinding sees of its states.
struct BindingView : glbinding::AbstractFunction {
  // How many contexts every function's states have room for.
  static int Capacity() { return s_maxpos + 1; }
  // The position of the state the calling thread's calls go through; the
  // thread must have one.
  static int Position() {
    using StateOf = State& (glbinding::AbstractFunction::*)() const;
    const StateOf stateOf = &BindingView::state;
    const glbinding::AbstractFunction& function = glbinding::Binding::GetError;
    const State& current = (function.*stateOf)();
    return static_cast<int>(&current - (function.*(&BindingView::m_states)).data());
  }
};

// A handle of the test's own, registered with glbinding as other code in
// the host's process registers its contexts.
glbinding::ContextHandle ForeignHandle(const void* object) {
  return reinterpret_cast<glbinding::ContextHandle>(object);
}

fxhost::HostOptions Options(bool setdownAtEnd) {
  fxhost::HostOptions options;
  options.setdown_at_end = setdownAtEnd;
  options.record_calls = false;
  return options;
}

std::unique_ptr<Host> LoadAndSetUp(bool setdownAtEnd = true) {
  auto host = std::make_unique<Host>(SNOOZLE_SHIPPED_MODULE_PATH, Options(setdownAtEnd));
  EXPECT_TRUE(host->global_setup().ok());
  EXPECT_TRUE(host->params_setup().ok());
  host->set_param("CPU Load", 0);
  host->set_param("GPU Load", 1);
  return host;
}

bool RenderOneFrame(Host& host) {
  const World input = fxhost::make_test_pattern(16, 9, Depth::k8);
  World output = input;
  return host.render_frame(input, output).ok() && fxhost::same_pixels(input, output);
}

// Calls of glGetError the host's after-callback saw on the thread it was
// set for.
std::atomic<int> gHostCallbacks{0};
std::atomic<std::thread::id> gHostThread{};

// The host's context current on the calling thread, its state in
// glbinding the thread's, with an after-callback for glGetError.
struct HostContext {
  HostContext() {
    context.MakeCurrent();
    position = BindingView::Position();
    gHostThread = std::this_thread::get_id();
    glbinding::setAfterCallback([](const glbinding::FunctionCall& call) {
      if (std::this_thread::get_id() == gHostThread.load() &&
          std::string(call.function->name()) == "glGetError") {
        ++gHostCallbacks;
      }
    });
    glbinding::Binding::GetError.setCallbackMask(glbinding::CallbackMask::After);
  }

  // Whether the host's glGetError on this thread runs through its own
  // state, with its callback.
  bool CallbackFires() const {
    const int before = gHostCallbacks.load();
    gl::glGetError();
    return gHostCallbacks.load() == before + 1;
  }

  HeadlessGlContext context;
  int position = -1;
};

TEST(HostGlState, UnloadGivesTheThreadTheHostsContextAndGlbindingStateBack) {
  for (const bool setdown : {true, false}) {
    SCOPED_TRACE(setdown ? "set-down sent before the unload" : "no set-down");
    EXPECT_PASSES_IN_OWN_PROCESS([setdown] {
      const HostContext host;
      auto module = LoadAndSetUp(setdown);
      ASSERT_TRUE(RenderOneFrame(*module));
      module.reset();
      EXPECT_TRUE(host.context.IsCurrent()) << "the host's context after the unload";
      EXPECT_EQ(BindingView::Position(), host.position) << "glbinding's state for the thread";
      EXPECT_TRUE(host.CallbackFires());
    });
  }
}

// The host's context and glbinding state on the thread after each command.
void RunEveryCommandOnAHostThread() {
  const HostContext host;
  Host module(SNOOZLE_SHIPPED_MODULE_PATH, Options(false));
  struct Step {
    const char* command;
    bool (*run)(Host&);
  };
  const Step steps[] = {
      {"global set-up", [](Host& h) { return h.global_setup().ok(); }},
      {"parameters set-up",
       [](Host& h) {
         const bool ok = h.params_setup().ok();
         h.set_param("CPU Load", 0);
         h.set_param("GPU Load", 1);
         return ok;
       }},
      {"a frame", [](Host& h) { return RenderOneFrame(h); }},
      {"a second frame", [](Host& h) { return RenderOneFrame(h); }},
      {"global set-down", [](Host& h) { return h.global_setdown().ok(); }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.command);
    ASSERT_TRUE(step.run(module));
    EXPECT_TRUE(host.context.IsCurrent());
    EXPECT_EQ(BindingView::Position(), host.position);
    EXPECT_TRUE(host.CallbackFires()) << "the host's callback on its own state";
  }
}

TEST(HostGlState, EveryCommandLeavesTheThreadsGlbindingStateAsItWas) {
  EXPECT_PASSES_IN_OWN_PROCESS(RunEveryCommandOnAHostThread);
}

// A thread's end leaves the host's context bound to the thread as it was:
// EGL keeps a context current on a thread that ended, so no other thread
// may make it current, whether or not the thread rendered.
TEST(HostGlState, ThreadsEndLeavesTheHostsContextBoundAsAThreadThatNeverRendered) {
  EXPECT_PASSES_IN_OWN_PROCESS([] {
    auto module = LoadAndSetUp();
    const auto boundAfterThreadEnd = [&](bool renders) {
      HeadlessGlContext context;
      bool rendered = true;
      std::thread([&] {
        context.MakeCurrent();
        if (renders) rendered = RenderOneFrame(*module);
      }).join();
      EXPECT_TRUE(rendered);
      try {
        context.MakeCurrent();
        context.Release();
        return false;
      } catch (const std::exception&) {
        return true;
      }
    };
    const bool withoutFrame = boundAfterThreadEnd(false);
    EXPECT_EQ(boundAfterThreadEnd(true), withoutFrame);
  });
}

// After the module's first frame, a few contexts that other code registers
// with glbinding fit in the states there are: glbinding grows them for none
// (growing moves every state while a thread of the module may call
// through them).
TEST(HostGlState, FewForeignRegistrationsAfterAFrameFitInTheStates) {
  EXPECT_PASSES_IN_OWN_PROCESS([] {
    auto module = LoadAndSetUp();
    ASSERT_TRUE(RenderOneFrame(*module));
    const int capacity = BindingView::Capacity();
    constexpr int kForeign = 8;  // the room for others, docs/OPENGL.md
    const std::vector<char> objects(kForeign);
    for (const char& object : objects) {
      glbinding::Binding::initialize(ForeignHandle(&object), false, false);
      EXPECT_EQ(BindingView::Capacity(), capacity) << "after foreign context " << &object;
    }
    ASSERT_TRUE(RenderOneFrame(*module));
  });
}

// glbinding 2.1 releasing the context registered last drops the state
// before it too: with every context of the module's batch holding a state,
// contexts that other code registers right after them and releases, the
// last registered first, take no state the module uses. One context, then
// more than the room the module keeps after its batch: the last of those
// grows the states, and each release drops one below it.
TEST(HostGlState, ForeignRegisterThenReleaseLeavesEveryFrameWorking) {
  EXPECT_PASSES_IN_OWN_PROCESS([] {
    ASSERT_TRUE(kOneRasteriserThread);
    auto module = LoadAndSetUp();
    // The module registers states for 64 contexts at a time, or twice the
    // hardware threads and two; the common context holds one.
    const int batch = std::max(64, 2 * static_cast<int>(std::thread::hardware_concurrency()) + 2);
    const int threads = batch - 1;
    for (int thread = 0; thread < threads; ++thread) {
      ASSERT_TRUE(module->on_thread(thread, [&] { return RenderOneFrame(*module); }))
          << "thread " << thread;
    }
    for (const std::size_t count : {std::size_t{1}, std::size_t{9}}) {
      const std::vector<char> objects(count);
      for (const char& object : objects) {
        glbinding::Binding::initialize(ForeignHandle(&object), false, false);
      }
      for (auto object = objects.rbegin(); object != objects.rend(); ++object) {
        glbinding::Binding::releaseContext(ForeignHandle(&*object));
      }
    }
    for (int thread = 0; thread < threads; ++thread) {
      EXPECT_TRUE(module->on_thread(thread, [&] { return RenderOneFrame(*module); }))
          << "thread " << thread;
    }
  });
}

}  // namespace
