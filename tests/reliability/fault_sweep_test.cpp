// Every host call a command makes, failing in turn. For each command the
// effect answers, a clean run lists the calls; then, for every call k:
//  - call k fails alone;
//  - call k fails and so does every call after it (so clean-up calls fail
//    too, and the first code must still win);
//  - call k succeeds but leaves its out-pointer null, where it has one.
// Each case must end without a crash, an escaped exception or an
// unexplained host finding (a suite left acquired, a parameter left checked
// out, a reference left alive, the host's context not current again), with
// the code of the first call whose failure counts, with no further work
// asked of the host after that failure (clean-up only), and with the
// command's own promises kept (13 check-ins, the output holding the input,
// no OpenGL object left behind, the message and error flag only where the
// effect sets them).
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/CallNames.h"
#include "host/Host.h"
#include "host/WorldOps.h"
#include "sdk/SuiteHandler.h"
#include "tests/support/gl_calls/GlObjectCounter.h"
#include "tests/support/host_fixtures/HostChecks.h"

namespace {

namespace call = fxhost::call;
using fxhost::CallRecord;
using fxhost::CommandResult;
using fxhost::Depth;
using fxhost::Host;

constexpr FX_Err kFirst = 1001;  // the injected failure
constexpr FX_Err kLater = 1002;  // every failure after it, in the cascade

// Calls that hand something back through an out-pointer.
bool HasOutPointer(std::string_view function) {
  return function == call::kAcquireSuite || function == call::kGetNewEffectForEffect ||
         function == call::kGetNewEffectStreamByIndex || function == call::kGetPixelData8 ||
         function == call::kGetPixelData16 || function == call::kCheckoutLayerPixels ||
         function == call::kCheckoutOutput;
}

enum class Plan { kFailAlone, kFailFromHereOn, kNullResult };

const char* PlanName(Plan plan) {
  switch (plan) {
    case Plan::kFailAlone:
      return "fails";
    case Plan::kFailFromHereOn:
      return "fails, and every call after it";
    case Plan::kNullResult:
      return "leaves its result null";
  }
  return "";
}

// One command (or the pair of a frame) with its set-up and its checks.
struct Scenario {
  const char* name;
  // Brings the host into the state the command expects.
  std::function<void(Host&)> prepare;
  // Sends the command(s); the results in the order sent.
  std::function<std::vector<CommandResult>(Host&)> run;
  // The command's own promises, given the records and results of a case.
  std::function<void(Host&, const std::vector<CallRecord>&, const std::vector<CommandResult>&)>
      check;
  // Undoes what the command changed in the host, with no fault active.
  std::function<void(Host&)> restore;
};

void SetLoads(Host& host, double gpuLoad) {
  host.set_param("CPU Load", 0);
  host.set_param("Memory Usage (GB)", 0);
  host.set_param("GPU Load", gpuLoad);
}

std::size_t CountOf(const std::vector<CallRecord>& records, std::string_view function,
                    FX_Cmd command) {
  std::size_t n = 0;
  for (const CallRecord& r : records) n += r.function == function && r.command == command;
  return n;
}

void ExpectNoMessage(const CommandResult& result) {
  EXPECT_EQ(result.return_msg, "");
  EXPECT_FALSE(result.error_flag());
}

bool Injected(const std::vector<CallRecord>& records, std::string_view function) {
  for (const CallRecord& r : records) {
    if (r.injected && r.function == function) return true;
  }
  return false;
}

Scenario About() {
  return {
      "ABOUT", [](Host&) {}, [](Host& host) { return std::vector{host.about()}; },
      [](Host&, const std::vector<CallRecord>& records, const std::vector<CommandResult>& results) {
        const CommandResult& about = results.at(0);
        EXPECT_FALSE(about.error_flag()) << "the About text is no error message";
        if (about.err != FX_Err_NONE) {
          EXPECT_EQ(about.return_msg, "") << "a failed About writes nothing";
        } else if (!Injected(records, call::kSuiteSprintf)) {
          EXPECT_EQ(about.return_msg.rfind("Rurozera Snoozle, v1.0\r", 0), 0u);
        }
      },
      [](Host&) {}};
}

Scenario GlobalSetup() {
  return {"GLOBAL_SETUP", [](Host& host) { ASSERT_TRUE(host.global_setdown().ok()); },
          [](Host& host) { return std::vector{host.global_setup()}; },
          [](Host&, const std::vector<CallRecord>&, const std::vector<CommandResult>& results) {
            const CommandResult& setup = results.at(0);
            EXPECT_EQ(setup.out.my_version, 0x80001u) << "the words come whatever happens";
            EXPECT_EQ(setup.out.out_flags, 0x6000004);
            EXPECT_EQ(setup.out.out_flags2, 0x1400);
            ExpectNoMessage(setup);
          },
          [](Host&) {}};
}

Scenario GlobalSetdown() {
  // The sequence data the host hands in; the command must dispose of it.
  auto handle = std::make_shared<FX_Handle>(nullptr);
  return {"GLOBAL_SETDOWN", [handle](Host& host) { *handle = host.new_handle(64); },
          [handle](Host& host) { return std::vector{host.global_setdown(*handle)}; },
          [handle](Host& host, const std::vector<CallRecord>& records,
                   const std::vector<CommandResult>& results) {
            const CommandResult& setdown = results.at(0);
            EXPECT_EQ(CountOf(records, call::kHostDisposeHandle, FX_Cmd_GLOBAL_SETDOWN), 1u);
            EXPECT_EQ(setdown.out.sequence_data, nullptr);
            EXPECT_EQ(host.handle_alive(*handle), Injected(records, call::kHostDisposeHandle));
            ExpectNoMessage(setdown);
          },
          [](Host& host) { ASSERT_TRUE(host.global_setup().ok()); }};
}

Scenario ParamsSetup() {
  return {
      "PARAMS_SETUP", [](Host&) {}, [](Host& host) { return std::vector{host.params_setup()}; },
      [](Host&, const std::vector<CallRecord>& records, const std::vector<CommandResult>& results) {
        const CommandResult& setup = results.at(0);
        EXPECT_EQ(setup.out.num_params, setup.ok() ? 13 : 0);
        EXPECT_LE(CountOf(records, call::kAddParam, FX_Cmd_PARAMS_SETUP), 12u);
        ExpectNoMessage(setup);
      },
      [](Host& host) {
        ASSERT_TRUE(host.params_setup().ok());
        SetLoads(host, 1);
      }};
}

Scenario UpdateParamsUI() {
  // References alive before the case: a disposal the host failed on purpose
  // keeps its reference alive for good.
  auto alive = std::make_shared<std::pair<int, int>>();
  return {"UPDATE_PARAMS_UI",
          [alive](Host& host) {
            *alive = {host.live_effect_refs(), host.live_stream_refs()};
          },
          [](Host& host) { return std::vector{host.update_params_ui()}; },
          [alive](Host& host, const std::vector<CallRecord>& records,
                  const std::vector<CommandResult>& results) {
            // Every reference the host gave out went back, unless the host
            // itself failed the disposal.
            int effectsKept = 0;
            int streamsKept = 0;
            for (const CallRecord& r : records) {
              effectsKept += r.injected && r.function == call::kDisposeEffect;
              streamsKept += r.injected && r.function == call::kDisposeStream;
            }
            EXPECT_EQ(host.live_effect_refs() - alive->first, effectsKept);
            EXPECT_EQ(host.live_stream_refs() - alive->second, streamsKept);
            ExpectNoMessage(results.at(0));
          },
          [](Host&) {}};
}

Scenario UserChangedParam() {
  return {"USER_CHANGED_PARAM", [](Host& host) { host.set_param("Memory Usage (GB)", 0); },
          [](Host& host) { return std::vector{host.click("Memory Leak")}; },
          [](Host&, const std::vector<CallRecord>&, const std::vector<CommandResult>& results) {
            ExpectNoMessage(results.at(0));
          },
          [](Host&) {}};
}

// Smart pre-render and smart render of one frame with one round of passes.
Scenario Frame(Depth depth, const char* name) {
  auto input = std::make_shared<fxhost::World>(fxhost::make_test_pattern(9, 5, depth, 3));
  auto output = std::make_shared<fxhost::World>(9, 5, depth, 3);
  return {name, [](Host&) {},
          [input, output](Host& host) {
            *output = fxhost::World(input->width(), input->height(), input->depth(), 3);
            const fxhost::FrameResult frame = host.render_frame(*input, *output);
            std::vector<CommandResult> results{frame.pre_render};
            if (frame.render.cmd >= 0) results.push_back(frame.render);
            return results;
          },
          [input, output](Host&, const std::vector<CallRecord>& records,
                          const std::vector<CommandResult>& results) {
            ExpectNoMessage(results.at(0));
            if (results.size() < 2) {
              EXPECT_FALSE(results.at(0).ok());
              return;
            }
            const CommandResult& render = results.at(1);
            EXPECT_EQ(CountOf(records, call::kCheckinParam, FX_Cmd_SMART_RENDER), 13u)
                << "every parameter checked in";
            bool copied = false;
            for (const CallRecord& r : records)
              copied |= r.function == call::kCopy && r.result == 0;
            if (copied) {
              EXPECT_TRUE(fxhost::same_pixels(*output, *input))
                  << "the output keeps the host's copy whatever the GPU stage did";
            }
            if (render.err == FX_Err_SUITE_REFUSED) {
              EXPECT_EQ(render.return_msg, kSuiteRefusedMessage);
              EXPECT_TRUE(render.error_flag());
            } else {
              ExpectNoMessage(render);
            }
          },
          [](Host&) {}};
}

struct SweepParam {
  std::function<Scenario()> make;
  const char* name;
};

void PrintTo(const SweepParam& p, std::ostream* os) { *os << p.name; }

class FaultSweep : public ::testing::TestWithParam<SweepParam> {
 protected:
  void SetUp() override {
    counter_ = std::make_unique<GlObjectCounter>();
    fxhost::HostOptions options;
    options.own_gl_context = true;  // and every command must leave it current
    host_ = std::make_unique<Host>(SNOOZLE_MODULE_PATH, options);
    ASSERT_TRUE(host_->global_setup().ok());
    ASSERT_TRUE(host_->params_setup().ok());
    ASSERT_TRUE(host_->update_params_ui().ok());
    SetLoads(*host_, 1);
  }

  void TearDown() override {
    if (host_ != nullptr) {
      host_->faults().reset();
      host_->clear_findings();
      host_->global_setdown();
      EXPECT_EQ(host_->findings(), std::vector<std::string>{});
      host_.reset();
    }
    if (counter_ != nullptr) {
      EXPECT_EQ(counter_->live(), 0) << "every OpenGL object deleted by the set-down";
      EXPECT_EQ(counter_->strayDeletions(), 0);
    }
  }

  // One case: the command with the plan applied at record k of the clean
  // run, then every check.
  void RunCase(const Scenario& scenario, const std::vector<CallRecord>& clean, std::size_t k,
               Plan plan, int liveObjects) {
    Host& host = *host_;
    scenario.prepare(host);
    host.log().clear();
    host.faults().reset();
    host.clear_findings();

    std::map<std::string, int, std::less<>> before;  // calls of each function before k
    for (std::size_t i = 0; i < k; ++i) ++before[clean[i].function];
    const std::string& function = clean[k].function;
    const int nth = before[function] + 1;
    std::vector<checks::NullInjection> nulls;
    switch (plan) {
      case Plan::kFailAlone:
        host.faults().fail_call(function, nth, kFirst);
        break;
      case Plan::kFailFromHereOn:
        host.faults().fail_call(function, nth, kFirst);
        for (std::string_view other : checks::AllHostFunctions()) {
          const auto found = before.find(other);
          const int seen = found == before.end() ? 0 : found->second;
          host.faults().fail_from(other, other == function ? nth + 1 : seen + 1, kLater);
        }
        break;
      case Plan::kNullResult:
        host.faults().null_result(function, nth);
        nulls.push_back({function, nth});
        break;
    }

    const std::vector<CommandResult> results = scenario.run(host);
    const std::vector<CallRecord> records = host.log().records();
    host.faults().reset();

    for (const CommandResult& result : results) {
      SCOPED_TRACE(fxhost::command_name(result.cmd));
      EXPECT_FALSE(result.exception_escaped);
      const checks::CommandRecords command{records, result.cmd};
      EXPECT_EQ(result.err, checks::FirstErrorCode(command, nulls));
      EXPECT_EQ(checks::CallsAfterFirstError(command, nulls), std::vector<std::string>{})
          << "after a failure only clean-up calls";
    }
    EXPECT_EQ(checks::UnexplainedFindings(host.findings(), records), std::vector<std::string>{});
    scenario.check(host, records, results);
    if (liveObjects >= 0) {
      EXPECT_EQ(counter_->live(), liveObjects) << "no OpenGL object left behind";
      EXPECT_EQ(counter_->strayDeletions(), 0);
    }
    host.clear_findings();
    scenario.restore(host);
  }

  std::unique_ptr<GlObjectCounter> counter_;
  std::unique_ptr<Host> host_;
};

TEST_P(FaultSweep, EveryHostCallFailingInTurn) {
  const Scenario scenario = GetParam().make();
  Host& host = *host_;

  // The clean run: every call the command makes, in order.
  scenario.prepare(host);
  host.log().clear();
  const std::vector<CommandResult> cleanResults = scenario.run(host);
  std::vector<CallRecord> clean;
  for (const CallRecord& r : host.log().records()) {
    if (r.function != call::kEntryPoint) clean.push_back(r);
  }
  for (const CommandResult& result : cleanResults) {
    ASSERT_TRUE(result.ok()) << fxhost::command_name(result.cmd) << ": " << result.err;
  }
  ASSERT_EQ(host.findings(), std::vector<std::string>{});
  scenario.check(host, clean, cleanResults);
  scenario.restore(host);
  // The thread's render data now holds its targets: a frame adds nothing.
  const bool renders = cleanResults.back().cmd == FX_Cmd_SMART_RENDER;
  const int liveObjects = renders ? counter_->live() : -1;

  int cases = 0;
  for (std::size_t k = 0; k < clean.size(); ++k) {
    for (const Plan plan : {Plan::kFailAlone, Plan::kFailFromHereOn, Plan::kNullResult}) {
      if (plan == Plan::kNullResult && !HasOutPointer(clean[k].function)) continue;
      SCOPED_TRACE(testing::Message() << "call " << k + 1 << " of " << clean.size() << ", "
                                      << clean[k].function << ", " << PlanName(plan));
      RunCase(scenario, clean, k, plan, liveObjects);
      ++cases;
      if (HasFatalFailure()) return;
    }
  }

  // A host without a basic suite.
  {
    SCOPED_TRACE("no basic suite");
    scenario.prepare(host);
    host.log().clear();
    host.options().basic_suite = false;
    const std::vector<CommandResult> results = scenario.run(host);
    host.options().basic_suite = true;
    for (const CommandResult& result : results) {
      EXPECT_FALSE(result.exception_escaped);
      EXPECT_TRUE(result.err == FX_Err_NONE || result.err == FX_Err_MISSING_SUITE) << result.err;
    }
    EXPECT_EQ(host.findings(), std::vector<std::string>{});
    host.clear_findings();
    scenario.restore(host);
    ++cases;
  }
  std::printf("%s: %zu host calls, %d cases swept\n", scenario.name, clean.size(), cases);
  RecordProperty("cases", cases);
}

// Each record a host hands in, left out in turn: the command ends with 0
// or 6 (the record was missing), never with a crash or an escaped
// exception, and leaves the host nothing to find; set-down still releases
// every OpenGL object (checked at the end).
TEST_P(FaultSweep, EveryRecordLeftOut) {
  const Scenario scenario = GetParam().make();
  Host& host = *host_;
  int cases = 0;
  for (const fxhost::HostRecord record : fxhost::kAllHostRecords) {
    SCOPED_TRACE(fxhost::record_name(record));
    scenario.prepare(host);
    host.log().clear();
    host.faults().reset();
    host.clear_findings();
    host.faults().leave_out(record);
    const std::vector<CommandResult> results = scenario.run(host);
    host.faults().reset();
    for (const CommandResult& result : results) {
      SCOPED_TRACE(fxhost::command_name(result.cmd));
      EXPECT_FALSE(result.exception_escaped);
      EXPECT_TRUE(result.err == FX_Err_NONE || result.err == FX_Err_BAD_CALLBACK_PARAM)
          << result.err;
    }
    EXPECT_EQ(host.findings(), std::vector<std::string>{});
    host.clear_findings();
    scenario.restore(host);
    ++cases;
  }
  RecordProperty("cases", cases);
}

INSTANTIATE_TEST_SUITE_P(
    EveryCommand, FaultSweep,
    ::testing::Values(SweepParam{About, "About"}, SweepParam{GlobalSetup, "GlobalSetup"},
                      SweepParam{GlobalSetdown, "GlobalSetdown"},
                      SweepParam{ParamsSetup, "ParamsSetup"},
                      SweepParam{UpdateParamsUI, "UpdateParamsUI"},
                      SweepParam{UserChangedParam, "UserChangedParam"},
                      SweepParam{[] { return Frame(Depth::k8, "FRAME 8-bit"); }, "Frame8"},
                      SweepParam{[] { return Frame(Depth::k16, "FRAME 16-bit"); }, "Frame16"},
                      SweepParam{[] { return Frame(Depth::k32, "FRAME 32-bit"); }, "Frame32"}),
    [](const ::testing::TestParamInfo<SweepParam>& param) {
      return std::string(param.param.name);
    });

}  // namespace
