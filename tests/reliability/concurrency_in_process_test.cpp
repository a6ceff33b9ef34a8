// The concurrency cases against the module's code linked into this test,
// where the platform's counts see every context, window, class and device
// context the effect makes; see ConcurrencyCases.h.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "BindingStates.h"
#include "ConcurrencyCases.h"
#include "GL_base.h"
#include "GlObjectCounter.h"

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

// More contexts alive at once than glbinding's states have room for: the
// states grow, but only while no thread of the module is inside OpenGL.
// The room left is used up first (as by that many contexts alive, through
// the module's own registration). Then one thread is held inside its GPU
// stage (at the host's pixel-format query) while more threads render
// their first frames: their openings wait until it leaves, and then every
// frame renders.
TEST(BindingStates, GrowOnlyWhileNoThreadIsInsideOpenGl) {
  constexpr int kOpeners = 3;
  fxhost::Host host(proxy::Make(EntryPointFunc, SNOOZLE_MODULE_PATH));
  ASSERT_TRUE(host.global_setup().ok());
  ASSERT_TRUE(host.params_setup().ok());
  host.set_param("CPU Load", 0);
  host.set_param("GPU Load", 1);
  const fxhost::World input = fxhost::make_test_pattern(8, 8, fxhost::Depth::k8, 3);
  fxhost::World heldOutput(8, 8, fxhost::Depth::k8, 3);
  ASSERT_TRUE(host.on_thread(0, [&] { return host.render_frame(input, heldOutput); }).ok());

  for (std::uintptr_t stand_in = 0x5eed000000000000u;
       FXGL::CurrentBindingPosition() < FXGL::BindingStateCapacity() - 1; stand_in += 0x10) {
    FXGL::UseBindingContext(static_cast<glbinding::ContextHandle>(stand_in));
  }
  const int capacity = FXGL::BindingStateCapacity();

  proxy::CloseGate(1);
  std::optional<fxhost::FrameResult> held;
  std::future<void> heldDone =
      host.thread(0).post([&] { held = host.render_frame(input, heldOutput); });
  const bool arrived = proxy::WaitAtGate(1);
  if (!arrived) proxy::OpenGate();
  ASSERT_TRUE(arrived) << "a thread inside its GPU stage";

  std::atomic<int> finished{0};
  std::vector<std::optional<fxhost::FrameResult>> results(kOpeners);
  std::vector<std::future<void>> done;
  for (int t = 1; t <= kOpeners; ++t) {
    done.push_back(host.thread(t).post([&, t] {
      fxhost::World output(8, 8, fxhost::Depth::k8, 3);
      results[t - 1] = host.render_frame(input, output);
      ++finished;
    }));
  }
  // Long enough for the openings to have grown the states, had nothing
  // held them.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_EQ(FXGL::BindingStateCapacity(), capacity) << "grown while a thread was inside OpenGL";
  EXPECT_EQ(finished, 0) << "the openings wait for room";

  proxy::OpenGate();
  heldDone.get();
  for (auto& f : done) f.get();
  ASSERT_TRUE(held.has_value());
  EXPECT_TRUE(held->ok()) << held->failed_or_last().return_msg;
  for (const auto& result : results) {
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->ok()) << result->failed_or_last().return_msg;
  }
  EXPECT_GT(FXGL::BindingStateCapacity(), capacity);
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
