// The concurrency cases against the module's code linked into this test,
// where the platform's counts see every context, window, class and device
// context the effect makes; see ConcurrencyCases.h.
#include <glbinding/Binding.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <future>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "gl/BindingStates.h"
#include "gl/GL_base.h"
#include "tests/reliability/support/ConcurrencyCases.h"
#include "tests/reliability/support/ModuleFileCopy.h"
#include "tests/support/gl_calls/GlObjectCounter.h"

extern "C" FX_Err EntryPointFunc(FX_Cmd cmd, FX_InData* in_data, FX_OutData* out_data,
                                 FX_ParamDef* params[], FX_EffectWorld* output, void* extra);

namespace {

FX_EntryPointFunc InProcessEntryPoint() { return EntryPointFunc; }

INSTANTIATE_TEST_SUITE_P(InProcess, ConcurrencyTest,
                         ::testing::Values(ModuleSource{"InProcess", InProcessEntryPoint, true}),
                         SourceName);

// Two copies of the platform in one process, as when a host loads two
// modules built on this code: the module file's and this test's. A thread's
// first frame with the second copy must render like any other, and the
// second copy leaves glbinding's states as the first provided them.
TEST(TwoPlatformCopies, EachCopysContextsAreTheirOwnToGlbinding) {
  const fxhost::World input = fxhost::make_test_pattern(8, 8, fxhost::Depth::k8);
  const auto renderOnAThread = [&](fxhost::Host& host) {
    EXPECT_TRUE(host.global_setup().ok());
    EXPECT_TRUE(host.params_setup().ok());
    host.set_param("CPU Load", 0);
    host.set_param("GPU Load", 1);
    fxhost::World output(8, 8, fxhost::Depth::k8);
    EXPECT_TRUE(host.on_thread(0, [&] { return host.render_frame(input, output); }).ok());
    EXPECT_TRUE(host.global_setdown().ok());
  };
  {
    fxhost::Host file(SNOOZLE_MODULE_PATH);
    renderOnAThread(file);
  }
  const int capacity = FXGL::BindingStateCapacity();
  EXPECT_GE(capacity, FXGL::ProvidedBindingContexts());
  fxhost::Host inProcess(fxhost::Module::in_process(EntryPointFunc, SNOOZLE_MODULE_PATH));
  renderOnAThread(inProcess);
  EXPECT_EQ(FXGL::BindingStateCapacity(), capacity);
}

// glbinding shared with other code in the process, which both load the
// same libglbinding: glbinding gives each new context the state after the
// last one it registered, counting every registration in the process, and
// grows every function's states when that one is past their end. One
// thread of the module is held inside its GPU stage (at the host's
// pixel-format query) while other code registers contexts straight through
// glbinding's interface until the next new context takes a state past the
// end. Then a context comes that the module has not met: a render thread's
// first frame, a context opened on a new thread, or the global set-up of a
// second copy of the module (a copy of the module file under another
// name). glbinding's states do not grow while the held thread is inside
// OpenGL: a newcomer takes a state the module registered earlier, and when
// the module's contexts hold every one of those (the cases "NoStateFree"),
// it waits until the held thread has left OpenGL before glbinding grows
// its states for more. Then every command succeeds.
enum class NewcomerKind { kRenderThread, kContextOnANewThread, kSecondCopy };

struct Newcomer {
  const char* name;
  NewcomerKind kind;
  bool statesUsedUp;  // every state the module registered is held first
};

void PrintTo(const Newcomer& newcomer, std::ostream* out) { *out << newcomer.name; }

class SharedBindingTest : public ::testing::TestWithParam<Newcomer> {};

// A context handle that neither the module nor glbinding has met.
glbinding::ContextHandle NewStandInContext() {
  static std::uintptr_t next = 0x57a7e00000000000u;
  next += 0x10;
  return static_cast<glbinding::ContextHandle>(next);
}

// Opens stand-in contexts through the module's own registration until the
// last state it registered is held.
void UseUpTheModulesStates() {
  do {
    FXGL::UseBindingContext(NewStandInContext());
    // The batch's last slot is followed by its unused one and the room for
    // others' contexts.
  } while (FXGL::CurrentBindingPosition() <
           FXGL::BindingStateCapacity() - 2 - FXGL::kForeignContextRoom);
}

// Registers contexts with glbinding as other code in the process does,
// until the next new one would take a state past the end of the states.
void RegisterForeignContextsUntilTheStatesAreFull() {
  static std::uintptr_t next = 0x0f0e1d2c00000000u;
  do {
    next += 0x10;
    glbinding::Binding::initialize(static_cast<glbinding::ContextHandle>(next), true, false);
  } while (FXGL::CurrentBindingPosition() < FXGL::BindingStateCapacity() - 1);
}

// Polls until `done` holds; false after two minutes (a safety net against a
// hang only).
template <typename Done>
bool PollUntil(Done&& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// A frame of host thread 0 stopped at the proxy's gate inside its GPU stage
// (a thread of the module inside OpenGL) until the gate opens.
struct HeldFrame {
  std::optional<fxhost::FrameResult> result;
  std::future<void> done;
};

// Starts the held frame; false, with the gate open again, when it did not
// arrive at the gate.
bool HoldFrameInsideGpuStage(fxhost::Host& host, const fxhost::World& input, fxhost::World& output,
                             HeldFrame& held) {
  proxy::CloseGate(1);
  held.done = host.thread(0).post(
      [&host, &input, &output, &held] { held.result = host.render_frame(input, output); });
  if (proxy::WaitAtGate(1)) return true;
  proxy::OpenGate();
  return false;
}

TEST_P(SharedBindingTest, StatesGrowOnlyWhileNoThreadOfAnyCopyIsInsideOpenGl) {
  const Newcomer& newcomer = GetParam();
  const fxhost::World input = fxhost::make_test_pattern(8, 8, fxhost::Depth::k8, 3);
  const auto setUp = [](fxhost::Host& host) {
    EXPECT_TRUE(host.global_setup().ok());
    EXPECT_TRUE(host.params_setup().ok());
    host.set_param("CPU Load", 0);
    host.set_param("GPU Load", 1);
  };
  fxhost::Host host(proxy::Make(EntryPointFunc, SNOOZLE_MODULE_PATH));
  setUp(host);
  fxhost::World heldOutput(8, 8, fxhost::Depth::k8, 3);
  ASSERT_TRUE(host.on_thread(0, [&] { return host.render_frame(input, heldOutput); }).ok());
  const ModuleFileCopy file(SNOOZLE_MODULE_PATH);
  std::optional<fxhost::Host> second;
  if (newcomer.kind == NewcomerKind::kSecondCopy) second.emplace(file.path());
  if (newcomer.statesUsedUp) UseUpTheModulesStates();

  HeldFrame held;
  ASSERT_TRUE(HoldFrameInsideGpuStage(host, input, heldOutput, held))
      << "a thread inside its GPU stage";

  RegisterForeignContextsUntilTheStatesAreFull();
  const int capacity = FXGL::BindingStateCapacity();
  std::atomic<bool> finished{false};
  bool newcomerOk = false;
  fxhost::World newcomerOutput(8, 8, fxhost::Depth::k8, 3);
  std::future<void> arriving = std::async(std::launch::async, [&] {
    switch (newcomer.kind) {
      case NewcomerKind::kRenderThread:
        newcomerOk =
            host.on_thread(1, [&] { return host.render_frame(input, newcomerOutput); }).ok();
        break;
      case NewcomerKind::kContextOnANewThread:
        FXGL::UseBindingContext(NewStandInContext());
        newcomerOk = true;
        break;
      case NewcomerKind::kSecondCopy:
        newcomerOk = second->global_setup().ok();
        break;
    }
    finished = true;
  });
  // Until the newcomer waits, or has grown the states, or is done.
  const bool settled = PollUntil([&] {
    return FXGL::BindingRegistrationsWaiting() > 0 || finished ||
           FXGL::BindingStateCapacity() != capacity;
  });
  EXPECT_TRUE(settled);
  EXPECT_EQ(FXGL::BindingStateCapacity(), capacity) << "grown while a thread was inside OpenGL";
  const bool waited = !finished;
  if (newcomer.statesUsedUp) {
    EXPECT_TRUE(waited) << "no state free: the newcomer waits for the held thread";
  }

  proxy::OpenGate();
  held.done.get();
  arriving.get();
  ASSERT_TRUE(held.result.has_value());
  EXPECT_TRUE(held.result->ok()) << held.result->failed_or_last().return_msg;
  EXPECT_TRUE(newcomerOk);
  if (waited) {
    EXPECT_GT(FXGL::BindingStateCapacity(), capacity) << "the newcomer's context needed room";
  }
  if (second) {
    setUp(*second);
    fxhost::World output(8, 8, fxhost::Depth::k8, 3);
    EXPECT_TRUE(second->on_thread(0, [&] { return second->render_frame(input, output); }).ok());
    EXPECT_TRUE(second->global_setdown().ok());
    EXPECT_EQ(second->findings(), std::vector<std::string>{});
  }
  EXPECT_TRUE(host.global_setdown().ok());
  EXPECT_EQ(host.findings(), std::vector<std::string>{});
  proxy::Reset();
}

INSTANTIATE_TEST_SUITE_P(
    Newcomers, SharedBindingTest,
    ::testing::Values(
        Newcomer{"RenderThreadsFirstFrame", NewcomerKind::kRenderThread, false},
        Newcomer{"ContextOnANewThreadNoStateFree", NewcomerKind::kContextOnANewThread, true},
        Newcomer{"SecondModuleCopysSetUp", NewcomerKind::kSecondCopy, false},
        Newcomer{"SecondModuleCopysSetUpNoStateFree", NewcomerKind::kSecondCopy, true}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// A thread that needs more of glbinding's states than the module registered
// waits for the threads inside OpenGL to leave, and from then on no frame
// enters OpenGL before it: frames rendered back to back on other threads
// would otherwise overlap and keep it waiting for ever. One thread is held
// inside its GPU stage (at the host's pixel-format query) while a thread
// takes new contexts until one needs the states to grow, and waits. Other
// threads then render frames back to back; the held thread is let go once
// each of them is about to enter OpenGL (at its frame's wglMakeCurrent).
// No frame they started after the wait began may render while the states
// have not grown: the waiting thread comes first. Should it not, they stop
// after kMaxFrames frames in all, and the waiting thread then gets in.
TEST(BindingGrowth, WaitingThreadComesBeforeFramesStartedAfterIt) {
  constexpr int kRenderers = 3;  // host threads 1..kRenderers
  constexpr int kMaxFrames = 30 * kRenderers;
  const fxhost::World input = fxhost::make_test_pattern(8, 8, fxhost::Depth::k8, 3);
  fxhost::Host host(proxy::Make(EntryPointFunc, SNOOZLE_MODULE_PATH));
  ASSERT_TRUE(host.global_setup().ok());
  ASSERT_TRUE(host.params_setup().ok());
  host.set_param("CPU Load", 0);
  host.set_param("GPU Load", 1);
  // Every thread's context opened, so that none of them needs a new state.
  std::vector<std::thread::id> renderers;
  for (int t = 0; t <= kRenderers; ++t) {
    fxhost::World output(8, 8, fxhost::Depth::k8, 3);
    ASSERT_TRUE(host.on_thread(t, [&] { return host.render_frame(input, output); }).ok());
    if (t > 0) renderers.push_back(host.thread(t).id());
  }

  fxhost::World heldOutput(8, 8, fxhost::Depth::k8, 3);
  HeldFrame held;
  ASSERT_TRUE(HoldFrameInsideGpuStage(host, input, heldOutput, held))
      << "a thread inside its GPU stage";

  // New contexts until one finds no free state and grows them.
  std::future<void> grower = std::async(std::launch::async, [] {
    for (int context = 0; context < 4096; ++context) {
      const int before = FXGL::BindingStateCapacity();
      FXGL::UseBindingContext(NewStandInContext());
      if (FXGL::BindingStateCapacity() != before) return;
    }
  });
  const bool waiting = PollUntil([] { return FXGL::BindingRegistrationsWaiting() > 0; });
  if (!waiting) proxy::OpenGate();
  ASSERT_TRUE(waiting) << "a thread waiting to grow the states";
  const int capacity = FXGL::BindingStateCapacity();

  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::thread::id> aboutToEnter;
  platform_hooks::ObserveCalls([&](const std::string& function) {
    const std::thread::id self = std::this_thread::get_id();
    if (function != "wglMakeCurrent" ||
        std::find(renderers.begin(), renderers.end(), self) == renderers.end()) {
      return;
    }
    std::lock_guard lock(mutex);
    if (std::find(aboutToEnter.begin(), aboutToEnter.end(), self) == aboutToEnter.end()) {
      aboutToEnter.push_back(self);
      changed.notify_all();
    }
  });
  std::atomic<bool> grown{false};
  std::atomic<int> frames{0};
  std::atomic<int> framesBeforeGrowth{0};
  std::atomic<int> failed{0};
  std::vector<std::future<void>> rendering;
  for (int t = 1; t <= kRenderers; ++t) {
    rendering.push_back(host.thread(t).post([&] {
      fxhost::World output(8, 8, fxhost::Depth::k8, 3);
      while (!grown && frames < kMaxFrames) {
        if (!host.render_frame(input, output).ok()) ++failed;
        if (FXGL::BindingStateCapacity() == capacity) ++framesBeforeGrowth;
        ++frames;
      }
    }));
  }
  {
    std::unique_lock lock(mutex);
    EXPECT_TRUE(changed.wait_for(lock, std::chrono::minutes(2), [&] {
      return aboutToEnter.size() == renderers.size();
    })) << "every rendering thread at its frame";
  }
  platform_hooks::ObserveCalls(nullptr);
  proxy::OpenGate();
  grower.get();
  grown = true;
  for (auto& r : rendering) r.get();
  held.done.get();

  EXPECT_EQ(framesBeforeGrowth, 0) << "frames started after the thread began to wait for the "
                                      "states rendered before it ("
                                   << frames << " frames in all)";
  EXPECT_GT(FXGL::BindingStateCapacity(), capacity);
  EXPECT_EQ(failed, 0);
  ASSERT_TRUE(held.result.has_value());
  EXPECT_TRUE(held.result->ok()) << held.result->failed_or_last().return_msg;
  EXPECT_TRUE(host.global_setdown().ok());
  EXPECT_EQ(host.findings(), std::vector<std::string>{});
  proxy::Reset();
}

// A GPU stage whose context cannot be made current on its thread draws
// nothing: its OpenGL calls would reach the host's context, current there.
// The frame fails with 4; the next one renders.
TEST(GpuStage, ContextThatCannotBeMadeCurrentFailsTheFrameAndMakesNothing) {
  GlObjectCounter objects;
  fxhost::HostOptions options;
  options.own_gl_context = true;
  fxhost::Host host(fxhost::Module::in_process(EntryPointFunc, SNOOZLE_MODULE_PATH), options);
  ASSERT_TRUE(host.global_setup().ok());
  ASSERT_TRUE(host.params_setup().ok());
  host.set_param("CPU Load", 0);
  host.set_param("GPU Load", 1);
  const fxhost::World input = fxhost::make_test_pattern(8, 8, fxhost::Depth::k8, 3);
  fxhost::World output(8, 8, fxhost::Depth::k8, 3);
  const auto render = [&] {
    return host.on_thread(0, [&] { return host.render_frame(input, output); });
  };
  ASSERT_TRUE(render().ok());

  const std::int64_t made = objects.made();
  platform_hooks::FailCall("wglMakeCurrent", 1);
  const fxhost::FrameResult failed = render();
  platform_hooks::Reset();
  EXPECT_EQ(failed.render.err, FX_Err_OUT_OF_MEMORY);
  EXPECT_TRUE(fxhost::same_pixels(output, input));
  EXPECT_EQ(objects.made(), made) << "objects made in whatever context the thread had";
  EXPECT_EQ(host.findings(), std::vector<std::string>{}) << "the host's context current again";

  EXPECT_TRUE(render().ok());
  EXPECT_TRUE(host.global_setdown().ok());
}

// A thread's first frame opens its context from the common record while
// global set-down, on another thread, releases that record: the thread is
// held inside its opening (at the first platform call of its hidden
// window) until the set-down has returned. The opening keeps its own hold
// on the record, so it shares with a context that still exists and the
// frame succeeds; the record dies at the end of the opening, on the
// rendering thread, and its window waits for this thread, which made it.
TEST(CommonRecord, SetDownWhileAThreadOpensItsContextLeavesTheOpeningItsRecord) {
  platform_hooks::Reset();
  const platform_hooks::LiveObjects before = platform_hooks::CountLiveObjects();
  {
    fxhost::Host host(fxhost::Module::in_process(EntryPointFunc, SNOOZLE_MODULE_PATH));
    ASSERT_TRUE(host.global_setup().ok());
    ASSERT_TRUE(host.params_setup().ok());
    host.set_param("CPU Load", 0);
    host.set_param("GPU Load", 1);
    const std::thread::id renderer = host.thread(0).id();

    std::mutex mutex;
    std::condition_variable changed;
    bool held = false;
    bool release = false;
    platform_hooks::ObserveCalls([&](const std::string& function) {
      if (function != "RegisterClassExA" || std::this_thread::get_id() != renderer) return;
      std::unique_lock lock(mutex);
      if (held) return;
      held = true;
      changed.notify_all();
      changed.wait(lock, [&] { return release; });
    });
    const fxhost::World input = fxhost::make_test_pattern(8, 8, fxhost::Depth::k8, 3);
    fxhost::World output(8, 8, fxhost::Depth::k8, 3);
    std::optional<fxhost::FrameResult> frame;
    std::future<void> rendered =
        host.thread(0).post([&] { frame = host.render_frame(input, output); });
    {
      std::unique_lock lock(mutex);
      ASSERT_TRUE(changed.wait_for(lock, std::chrono::minutes(2), [&] { return held; }));
    }
    EXPECT_TRUE(host.global_setdown().ok());
    {
      std::lock_guard lock(mutex);
      release = true;
    }
    changed.notify_all();
    rendered.get();
    platform_hooks::ObserveCalls(nullptr);

    ASSERT_TRUE(frame.has_value());
    EXPECT_TRUE(frame->ok()) << frame->failed_or_last().return_msg;
    EXPECT_TRUE(fxhost::same_pixels(output, input));
    // Left: the thread's render data (not in the registry, held by nobody:
    // it died at the frame's end on its own thread), nothing of it; the
    // common record's window and class, which only this thread may
    // destroy. Its context and device context are gone.
    platform_hooks::LiveObjects expected = before;
    expected.windows += 1;
    expected.classes += 1;
    EXPECT_EQ(platform_hooks::CountLiveObjects(), expected);
    // This thread's next context opening releases them.
    ASSERT_TRUE(host.global_setup().ok());
    EXPECT_TRUE(host.global_setdown().ok());
    EXPECT_EQ(platform_hooks::CountLiveObjects(), before);
  }
  EXPECT_EQ(platform_hooks::CountLiveObjects(), before);
}

}  // namespace
