// Fault injection: the k-th call of a named function fails (or succeeds
// with a null result) and the others do not.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host/CallNames.h"
#include "host/FaultPlan.h"
#include "host/Host.h"
#include "host/WorldOps.h"
#include "tests/support/host_fixtures/ScriptedModule.h"

using fxhost::FaultAction;
using fxhost::FaultPlan;
using fxhost::Host;
using testing::ElementsAre;

namespace {

// The code of each of n calls of function (0 for no fault).
std::vector<FX_Err> outcomes(FaultPlan& plan, std::string_view function, int n) {
  // Each call goes through the plan and so advances that function's count.
  std::vector<FX_Err> codes;
  for (int i = 0; i < n; ++i) {
    const auto action = plan.on_call(function);
    // 0 means no action, a kFail action gives its code, and any other kind (a null result) is
    // marked -1.
    codes.push_back(!action ? 0 : action->kind == FaultAction::Kind::kFail ? action->code : -1);
  }
  return codes;
}

}  // namespace

TEST(FaultPlan, CountsEachFunctionOnItsOwn) {
  FaultPlan plan;
  // Only the third call of "abort" fails, with code 9.
  plan.fail_call("abort", 3, 9);
  // From the second call of "fill" on, every call fails with 5.
  plan.fail_from("fill", 2, 5);
  // The first call of "checkout_output" succeeds with a null result, shown as -1.
  plan.null_result("checkout_output", 1);
  plan.on_call("copy");  // other functions do not advance the counts
  EXPECT_THAT(outcomes(plan, "abort", 5), ElementsAre(0, 0, 9, 0, 0));
  EXPECT_THAT(outcomes(plan, "fill", 4), ElementsAre(0, 5, 5, 5));
  EXPECT_THAT(outcomes(plan, "checkout_output", 2), ElementsAre(-1, 0));
  EXPECT_EQ(plan.calls("abort"), 5);
  EXPECT_EQ(plan.calls("copy"), 1);
  // Reset clears the rules as well as the counts: otherwise the third call of "abort" afterwards
  // would fail with 9 again.
  plan.reset();
  EXPECT_EQ(plan.calls("abort"), 0);
  EXPECT_THAT(outcomes(plan, "abort", 3), ElementsAre(0, 0, 0));
}

TEST(FaultPlan, TheKthCallbackFailsInsideACommand) {
  std::vector<FX_Err> codes;
  Host host(scripted_module(
      [&](FX_Cmd, FX_InData* in, FX_OutData*, FX_ParamDef**, FX_EffectWorld*, void*) -> FX_Err {
        for (int i = 0; i < 4; ++i) {
          FX_ParamDef def{};
          codes.push_back(in->inter.checkout_param(in->effect_ref, 0, 0, 1, 24, &def));
          in->inter.checkin_param(in->effect_ref, &def);
        }
        return FX_Err_NONE;
      }));
  // The second checkout_param in the command fails with 1234, and the rest run normally.
  host.faults().fail_call(fxhost::call::kCheckoutParam, 2, 1234);
  host.about();
  EXPECT_THAT(codes, ElementsAre(0, 1234, 0, 0));
  const auto records = host.log().records_of(fxhost::call::kCheckoutParam);
  ASSERT_EQ(records.size(), 4u);
  // The log marks which record's result was injected rather than produced by the host.
  EXPECT_FALSE(records[0].injected);
  EXPECT_TRUE(records[1].injected);
  EXPECT_EQ(records[1].result, 1234);
  // Each checkout, the failed one included, is checked in, so no finding is left.
  EXPECT_TRUE(host.findings().empty());
}

TEST(FaultPlan, NullResultsLeaveTheOutPointerNull) {
  // All three out-pointers start as non-null self-addresses, so the null the plan forces is
  // distinguishable from "never written".
  HG_EffectRefH effect = reinterpret_cast<HG_EffectRefH>(&effect);
  FX_EffectWorld* output = reinterpret_cast<FX_EffectWorld*>(&effect);
  FX_Pixel8* pixels = reinterpret_cast<FX_Pixel8*>(&effect);
  FX_Err effect_err = -1, output_err = -1, pixels_err = -1;
  const fxhost::World input = fxhost::make_test_pattern(2, 2, fxhost::Depth::k8);
  fxhost::World out(2, 2, fxhost::Depth::k8);
  Host host(scripted_module([&](FX_Cmd cmd, FX_InData* in, FX_OutData*, FX_ParamDef**,
                                FX_EffectWorld*, void* extra) -> FX_Err {
    if (cmd == FX_Cmd_SMART_RENDER) {
      auto* render = static_cast<FX_SmartRenderExtra*>(extra);
      output_err = render->cb->checkout_output(in->effect_ref, &output);
      pixels_err = in->utils->get_pixel_data8(out.effect_world(), nullptr, &pixels);
    }
    if (cmd == FX_Cmd_ABOUT) {
      auto* suite = acquire<HG_FXInterfaceSuite1>(in, kHGFXInterfaceSuite, 1);
      effect_err = suite->HG_GetNewEffectForEffect(0, in->effect_ref, &effect);
      in->basic_suiteP->ReleaseSuite(kHGFXInterfaceSuite, 1);
    }
    return FX_Err_NONE;
  }));
  // A null result reports FX_Err_NONE but leaves the out-pointer null.
  host.faults().null_result(fxhost::call::kGetNewEffectForEffect, 1);
  host.faults().null_result(fxhost::call::kCheckoutOutput, 1);
  host.faults().null_result(fxhost::call::kGetPixelData8, 1);
  host.about();
  host.render_frame(input, out);
  EXPECT_EQ(effect_err, FX_Err_NONE);
  EXPECT_EQ(effect, nullptr);
  EXPECT_EQ(output_err, FX_Err_NONE);
  EXPECT_EQ(output, nullptr);
  EXPECT_EQ(pixels_err, FX_Err_NONE);
  EXPECT_EQ(pixels, nullptr);
  // The nulled effect ref is not counted as live.
  EXPECT_EQ(host.live_effect_refs(), 0);
}

TEST(FaultPlan, AnAcquisitionCanFailByCount) {
  std::vector<FX_Err> codes;
  Host host(scripted_module(
      [&](FX_Cmd, FX_InData* in, FX_OutData*, FX_ParamDef**, FX_EffectWorld*, void*) -> FX_Err {
        for (int i = 0; i < 3; ++i) {
          const void* suite = nullptr;
          codes.push_back(in->basic_suiteP->AcquireSuite(kFXANSISuite, 1, &suite));
          // The suite is released only when one was handed out, so acquisitions and releases
          // balance and no finding appears.
          if (suite) in->basic_suiteP->ReleaseSuite(kFXANSISuite, 1);
        }
        return FX_Err_NONE;
      }));
  // The third acquisition fails with out-of-memory.
  host.faults().fail_call(fxhost::call::kAcquireSuite, 3, FX_Err_OUT_OF_MEMORY);
  host.about();
  EXPECT_THAT(codes, ElementsAre(0, 0, FX_Err_OUT_OF_MEMORY));
  EXPECT_TRUE(host.findings().empty());
}

// Each record left out reaches the module as null, and only that one.
TEST(FaultPlan, RecordsLeftOutReachTheModuleAsNull) {
  // One flag per record the host can leave out, in the order of kAllHostRecords, each true when
  // the module saw it non-null.
  struct Seen {
    bool out = false, utils = false, preInput = false, preOutput = false, preCb = false,
         renderCb = false;
  };
  std::vector<Seen> seen;  // one per frame
  Host host(scripted_module([&](FX_Cmd cmd, FX_InData* in, FX_OutData* out, FX_ParamDef**,
                                FX_EffectWorld*, void* extra) -> FX_Err {
    if (cmd == FX_Cmd_SMART_PRE_RENDER) {
      const auto* pre = static_cast<FX_PreRenderExtra*>(extra);
      seen.push_back({out != nullptr, in->utils != nullptr, pre->input != nullptr,
                      pre->output != nullptr, pre->cb != nullptr, false});
    }
    if (cmd == FX_Cmd_SMART_RENDER) {
      const auto* render = static_cast<FX_SmartRenderExtra*>(extra);
      // The render adds to the record made by its own frame's pre-render, so out and utils must be
      // non-null in both commands.
      Seen& frame = seen.back();
      frame.out = frame.out && out != nullptr;
      frame.utils = frame.utils && in->utils != nullptr;
      frame.renderCb = render->cb != nullptr;
    }
    return FX_Err_NONE;
  }));
  const fxhost::World input = fxhost::make_test_pattern(2, 2, fxhost::Depth::k8);
  fxhost::World output(2, 2, fxhost::Depth::k8);
  host.render_frame(input, output);
  // One frame per record, each with only that record left out after clearing earlier rules.
  for (const fxhost::HostRecord record : fxhost::kAllHostRecords) {
    host.faults().reset();
    host.faults().leave_out(record);
    host.render_frame(input, output);
  }
  host.faults().reset();
  host.render_frame(input, output);
  const auto all = [](const Seen& s) {
    return std::vector<bool>{s.out, s.utils, s.preInput, s.preOutput, s.preCb, s.renderCb};
  };
  // 8 frames: the first with every record, one per left-out record (six, by the loop below), and
  // one after reset.
  ASSERT_EQ(seen.size(), 8u);
  EXPECT_THAT(all(seen[0]), testing::Each(true));
  EXPECT_THAT(all(seen[7]), testing::Each(true)) << "reset hands every record again";
  // Frame r + 1 must have exactly flag r false, which ties flag order to the order of
  // kAllHostRecords.
  for (std::size_t r = 0; r < 6; ++r) {
    std::vector<bool> expected(6, true);
    expected[r] = false;
    EXPECT_EQ(all(seen[r + 1]), expected) << fxhost::record_name(fxhost::kAllHostRecords[r]);
  }
  EXPECT_TRUE(host.findings().empty());
}
