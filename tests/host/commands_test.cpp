// Commands and threads: the order and content of in-data and out-data,
// the render of a frame, persistent render threads, commands on a chosen
// thread, and the host's own OpenGL context.
#include <EGL/egl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "host/CallNames.h"
#include "host/Host.h"
#include "host/HostError.h"
#include "host/RenderRun.h"
#include "host/WorldOps.h"
#include "tests/support/host_fixtures/ScriptedModule.h"

using fxhost::Host;
using testing::ElementsAre;
using testing::HasSubstr;

// A single ABOUT shows what the host hands in (application id, suites, utils, effect ref, layer at
// params[0]) and how it reports what the module set in out-data and its return code.
TEST(Commands, InDataAndOutDataOfACommand) {
  FX_InData seen{};
  bool out_zeroed = false;
  Host host(scripted_module([&](FX_Cmd, FX_InData* in, FX_OutData* out, FX_ParamDef** params,
                                FX_EffectWorld*, void*) -> FX_Err {
    // The in-data is copied so its fields can be checked after the command returns.
    seen = *in;
    const FX_OutData zero{};
    // This is true only if out-data arrived all-zero and params[0] was already the input layer,
    // even for ABOUT.
    out_zeroed = std::memcmp(out, &zero, sizeof zero) == 0 && params[0] != nullptr &&
                 params[0]->param_type == FX_Param_LAYER;
    out->out_flags = FX_OutFlag_DISPLAY_ERROR_MESSAGE;
    std::strcpy(out->return_msg, "broken");
    // 99 is not a named code, and it must still reach result.err and the entry-point log
    // unchanged.
    return 99;
  }));
  host.options().appl_id = FX_APPL_ID_EDITOR;
  const auto result = host.about();
  EXPECT_EQ(result.err, 99);
  EXPECT_TRUE(result.error_flag());
  EXPECT_EQ(result.return_msg, "broken");
  EXPECT_TRUE(out_zeroed);
  EXPECT_EQ(seen.appl_id, FX_APPL_ID_EDITOR);
  EXPECT_NE(seen.basic_suiteP, nullptr);
  EXPECT_NE(seen.utils, nullptr);
  EXPECT_NE(seen.effect_ref, nullptr);
  // The next command starts from zeroed out-data again.
  out_zeroed = false;
  host.about();
  EXPECT_TRUE(out_zeroed);
  const auto entry = host.log().records_of(fxhost::call::kEntryPoint);
  ASSERT_EQ(entry.size(), 2u);
  EXPECT_EQ(entry[0].arg("cmd"), FX_Cmd_ABOUT);
  EXPECT_EQ(entry[0].result, 99);
}

// render_frame sends SMART_PRE_RENDER then SMART_RENDER, both at the frame's time, with null
// params and output. Data travels through extra, and pre_render_data set in pre-render comes back
// in the render input.
TEST(Commands, AFrameIsPreRenderThenRenderWithTheFramesTime) {
  std::vector<std::pair<FX_Cmd, int32_t>> commands;
  FX_PreRenderInput pre_input{};
  FX_SmartRenderInput render_input{};
  Host host(scripted_module([&](FX_Cmd cmd, FX_InData* in, FX_OutData*, FX_ParamDef** params,
                                FX_EffectWorld* output, void* extra) -> FX_Err {
    commands.emplace_back(cmd, in->current_time);
    EXPECT_EQ(params, nullptr);
    EXPECT_EQ(output, nullptr);
    if (cmd == FX_Cmd_SMART_PRE_RENDER) {
      pre_input = *static_cast<FX_PreRenderExtra*>(extra)->input;
      // This points at the test's own copy, so the render input holding the same address proves
      // the host passes it through untouched.
      static_cast<FX_PreRenderExtra*>(extra)->output->pre_render_data = &pre_input;
    }
    if (cmd == FX_Cmd_SMART_RENDER) render_input = *static_cast<FX_SmartRenderExtra*>(extra)->input;
    return FX_Err_NONE;
  }));
  const fxhost::World input = fxhost::make_test_pattern(7, 5, fxhost::Depth::k16);
  fxhost::World output(7, 5, fxhost::Depth::k16);
  EXPECT_TRUE(host.render_frame(input, output, 6).ok());
  EXPECT_THAT(commands, ElementsAre(std::pair{FX_Cmd_SMART_PRE_RENDER, 6},
                                    std::pair{FX_Cmd_SMART_RENDER, 6}));
  EXPECT_EQ(pre_input.bitdepth, 16);
  // The request covers the whole 7x5 frame.
  EXPECT_EQ(pre_input.output_request.rect.right, 7);
  EXPECT_EQ(pre_input.output_request.rect.bottom, 5);
  EXPECT_EQ(render_input.pre_render_data, &pre_input);
  fxhost::World wrong(7, 5, fxhost::Depth::k8);
  // An output of 8-bit depth against a 16-bit input is rejected with a HostError.
  EXPECT_THROW(host.render_frame(input, wrong), fxhost::HostError);
}

TEST(Commands, RenderThreadsPersistAcrossFrames) {
  // Frames run on three threads at once, so the map is shared and must be locked.
  std::mutex mutex;
  std::map<int, std::set<std::thread::id>> threads_of_frame;
  Host host(scripted_module(
      [&](FX_Cmd cmd, FX_InData* in, FX_OutData*, FX_ParamDef**, FX_EffectWorld*, void*) -> FX_Err {
        if (cmd == FX_Cmd_SMART_PRE_RENDER || cmd == FX_Cmd_SMART_RENDER) {
          std::lock_guard lock(mutex);
          // current_time is the frame number, so each frame collects the ids of the threads that
          // ran its two commands.
          threads_of_frame[in->current_time].insert(std::this_thread::get_id());
        }
        return FX_Err_NONE;
      }));
  const fxhost::World input = fxhost::make_test_pattern(4, 4, fxhost::Depth::k8);
  std::vector<std::pair<int, int>> frame_thread;
  fxhost::RenderJob job;
  job.input = &input;
  job.frames = 9;
  // Nine frames over three threads.
  job.threads = 3;
  job.on_frame = [&](const fxhost::FrameReport& report) {
    frame_thread.emplace_back(report.frame, report.thread);
    EXPECT_TRUE(report.result.ok());
  };
  const fxhost::RenderSummary summary = fxhost::render_frames(host, job);
  EXPECT_EQ(summary.frames_rendered, 9);
  EXPECT_TRUE(summary.ok);
  EXPECT_FALSE(summary.all_equal);  // this module copies nothing
  ASSERT_EQ(threads_of_frame.size(), 9u);
  for (const auto& [frame, ids] : threads_of_frame) {
    ASSERT_EQ(ids.size(), 1u) << "pre-render and render of frame " << frame;
    // Frame f runs both commands on thread f % 3. For example, frame 7 runs on thread 1.
    EXPECT_EQ(*ids.begin(), host.thread(frame % 3).id()) << frame;
  }
  // A second run uses the same threads again.
  fxhost::render_frames(host, job);
  // on_thread runs the lambda on the host's persistent thread 1, so the id it returns matches
  // thread(1).
  EXPECT_EQ(host.on_thread(1, [] { return std::this_thread::get_id(); }), host.thread(1).id());
}

TEST(Commands, FirstFailureStopsTheRun) {
  Host host(scripted_module(
      [&](FX_Cmd cmd, FX_InData* in, FX_OutData*, FX_ParamDef**, FX_EffectWorld*, void*) -> FX_Err {
        // Only frame 2's render fails, with code 4.
        return cmd == FX_Cmd_SMART_RENDER && in->current_time == 2 ? 4 : FX_Err_NONE;
      }));
  const fxhost::World input = fxhost::make_test_pattern(4, 4, fxhost::Depth::k8);
  fxhost::RenderJob job;
  job.input = &input;
  job.frames = 10;
  const auto summary = fxhost::render_frames(host, job);
  EXPECT_FALSE(summary.ok);
  // Frames 0, 1 and 2 are counted, the failing one included, and none after it.
  EXPECT_EQ(summary.frames_rendered, 3);
  EXPECT_EQ(summary.first_failure.frame, 2);
  EXPECT_EQ(summary.first_failure.render.err, 4);
}

TEST(Commands, AnExceptionOnARenderThreadLeavesOnlyOnceEveryThreadEnded) {
  // Thread 1 is still inside a frame when thread 0 throws (as when it has no
  // memory for its frame): the exception may leave only after thread 1
  // finished, since every thread uses the run's state.
  std::atomic<int> renders_started{0}, renders_finished{0};
  Host host(scripted_module(
      [&](FX_Cmd cmd, FX_InData* in, FX_OutData*, FX_ParamDef**, FX_EffectWorld*, void*) -> FX_Err {
        // Odd frames sleep 300 ms inside their render. With two threads these fall to thread 1, by
        // the frame % threads mapping.
        if (cmd == FX_Cmd_SMART_RENDER && in->current_time % 2 == 1) {
          ++renders_started;
          std::this_thread::sleep_for(std::chrono::milliseconds(300));
          ++renders_finished;
        }
        return FX_Err_NONE;
      }));
  const fxhost::World input = fxhost::make_test_pattern(4, 4, fxhost::Depth::k8);
  fxhost::RenderJob job;
  job.input = &input;
  job.frames = 6;
  job.threads = 2;
  job.on_frame = [&](const fxhost::FrameReport& report) {
    if (report.thread != 0) return;
    // Thread 0's report waits up to 200 × 5 ms for thread 1 to enter a render, so the throw lands
    // while thread 1 is asleep in it.
    for (int wait = 0; wait < 200 && renders_started == 0; ++wait) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    throw std::runtime_error("no memory for the frame");
  };
  EXPECT_THROW(fxhost::render_frames(host, job), std::runtime_error);
  // Equal counts show render_frames waited for thread 1's render to finish before rethrowing.
  EXPECT_EQ(renders_finished.load(), renders_started.load());
  EXPECT_EQ(renders_started.load(), 1);  // thread 1 starts no frame after the failure
}

TEST(Commands, AnyCommandOnAChosenThread) {
  std::thread::id ran_on;
  Host host(scripted_module(
      [&](FX_Cmd, FX_InData*, FX_OutData*, FX_ParamDef**, FX_EffectWorld*, void*) -> FX_Err {
        ran_on = std::this_thread::get_id();
        return FX_Err_NONE;
      }));
  // The whole ABOUT, module call included, runs on host thread 2, and the log records that thread.
  const auto result = host.on_thread(2, [&] { return host.about(); });
  EXPECT_TRUE(result.ok());
  EXPECT_EQ(ran_on, host.thread(2).id());
  EXPECT_NE(ran_on, std::this_thread::get_id());
  EXPECT_EQ(host.log().records_of(fxhost::call::kEntryPoint)[0].thread, ran_on);
}

TEST(Commands, AnExceptionLeavingTheModuleIsAFinding) {
  Host host(scripted_module([&](FX_Cmd, FX_InData*, FX_OutData*, FX_ParamDef**, FX_EffectWorld*,
                                void*) -> FX_Err { throw 7; }));
  const auto result = host.about();
  EXPECT_TRUE(result.exception_escaped);
  EXPECT_THAT(host.findings(), ElementsAre("ABOUT: an exception left EntryPointFunc"));
}

// With recording off the log stays empty, whatever the module calls, and
// the checks after each command still report what it left behind.
TEST(Commands, RecordingOffKeepsNoLogButStillChecks) {
  Host host(scripted_module(
      [&](FX_Cmd, FX_InData* in, FX_OutData*, FX_ParamDef**, FX_EffectWorld*, void*) -> FX_Err {
        const void* suite = nullptr;
        // Every call acquires the ANSI suite and never releases it, so each command leaves one
        // acquisition open.
        return in->basic_suiteP->AcquireSuite(kFXANSISuite, 1, &suite);
      }));
  host.options().record_calls = false;
  EXPECT_TRUE(host.about().ok());
  // Two commands, the second on host thread 1, give two findings even though nothing is logged.
  EXPECT_TRUE(host.on_thread(1, [&] { return host.about(); }).ok());
  EXPECT_EQ(host.log().size(), 0u);
  EXPECT_THAT(host.findings(), ElementsAre(HasSubstr("acquired 1 time(s) more than released"),
                                           HasSubstr("acquired 1 time(s) more than released")));
}

TEST(Commands, TheHostsOwnContextMustBeCurrentAfterEachCommand) {
  bool current_during = false;
  bool take_it_away = false;
  Host host(scripted_module(
      [&](FX_Cmd, FX_InData*, FX_OutData*, FX_ParamDef**, FX_EffectWorld*, void*) -> FX_Err {
        // The host's own EGL context must already be current while the command runs.
        current_during = eglGetCurrentContext() != EGL_NO_CONTEXT;
        if (take_it_away) {
          // The module drops the current context, so the after-command check fails.
          eglMakeCurrent(eglGetCurrentDisplay(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        }
        return FX_Err_NONE;
      }));
  // own_gl_context makes the host create its context and check it after every command.
  host.options().own_gl_context = true;
  host.about();
  EXPECT_TRUE(current_during);
  EXPECT_TRUE(host.findings().empty()) << testing::PrintToString(host.findings());
  take_it_away = true;
  host.on_thread(0, [&] { return host.about(); });
  EXPECT_THAT(host.findings(),
              ElementsAre("ABOUT: the host's OpenGL context is not current after the command"));
}

// A host that ran GLOBAL_SETUP sends GLOBAL_SETDOWN when it goes out of scope.
TEST(Commands, DestroyingASetUpHostSendsSetdown) {
  std::vector<FX_Cmd> commands;
  {
    Host host(scripted_module(
        [&](FX_Cmd cmd, FX_InData*, FX_OutData*, FX_ParamDef**, FX_EffectWorld*, void*) -> FX_Err {
          commands.push_back(cmd);
          return FX_Err_NONE;
        }));
    host.global_setup();
  }
  EXPECT_THAT(commands, ElementsAre(FX_Cmd_GLOBAL_SETUP, FX_Cmd_GLOBAL_SETDOWN));
}

TEST(Commands, ClickFindsTheButtonByItsText) {
  std::vector<int32_t> clicked;
  Host host(scripted_module([&](FX_Cmd cmd, FX_InData* in, FX_OutData* out, FX_ParamDef**,
                                FX_EffectWorld*, void* extra) -> FX_Err {
    if (cmd == FX_Cmd_PARAMS_SETUP) {
      FX_ParamDef def{};
      def.param_type = FX_Param_BUTTON;
      // click() matches this text, which params() shows as button_text.
      def.u.button_d.namesptr = "Do It";
      // Two parameters: the input layer and the button.
      out->num_params = 2;
      return in->inter.add_param(in->effect_ref, -1, &def);
    }
    if (cmd == FX_Cmd_USER_CHANGED_PARAM) {
      clicked.push_back(static_cast<FX_UserChangedParamExtra*>(extra)->param_index);
    }
    return FX_Err_NONE;
  }));
  host.params_setup();
  EXPECT_EQ(host.params()[1].button_text, "Do It");
  // A click sends USER_CHANGED_PARAM with the button's index 1. The unknown text throws and sends
  // nothing, so one index is recorded.
  EXPECT_TRUE(host.click("Do It").ok());
  EXPECT_THROW(host.click("Other"), fxhost::HostError);
  EXPECT_THAT(clicked, ElementsAre(1));
}

TEST(Commands, ParamsSetupCountMustMatch) {
  Host host(scripted_module(
      [&](FX_Cmd, FX_InData*, FX_OutData* out, FX_ParamDef**, FX_EffectWorld*, void*) -> FX_Err {
        // The module claims 3 while adding nothing, so the host holds only the input layer and
        // notes the mismatch as "3 but 1".
        out->num_params = 3;
        return FX_Err_NONE;
      }));
  host.params_setup();
  EXPECT_THAT(host.findings(), ElementsAre(HasSubstr("num_params 3 but 1 parameters held")));
}
