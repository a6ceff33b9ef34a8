// Suites through the basic suite: acquisition by name and version,
// refusals, the balance check after every command, and what each suite
// function records in the host.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "host/CallNames.h"
#include "host/Host.h"
#include "host/WorldOps.h"
#include "tests/support/host_fixtures/ScriptedModule.h"

using fxhost::Host;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

// Adds count disabled float sliders with ids from 0 and names from "P1" upward, returning the
// first error add_param reports. num_params is count + 1 because the tests address the added
// parameters as 1 to count.
FX_Err add_params(FX_InData* in, FX_OutData* out, int count) {
  for (int i = 0; i < count; ++i) {
    FX_ParamDef def;
    std::memset(&def, 0, sizeof def);
    def.param_type = FX_Param_FLOAT_SLIDER;
    def.ui_flags = FX_PUI_DISABLED;
    def.id = i;
    std::snprintf(def.name, sizeof def.name, "P%d", i + 1);
    if (FX_Err err = in->inter.add_param(in->effect_ref, -1, &def)) return err;
  }
  out->num_params = count + 1;
  return FX_Err_NONE;
}

}  // namespace

// Only the exact name and version pairs listed are granted. The world suite is given at version 2
// but not 1, and the stream suite at 7 but not 8.
TEST(Suites, EveryKnownSuiteIsGivenAndUnknownOnesRefused) {
  struct Ask {
    const char* name;
    int32_t version;
    bool given;
  };
  const Ask asks[] = {
      {kFXANSISuite, 1, true},          {kHGFXInterfaceSuite, 1, true},  {kHGStreamSuite, 7, true},
      {kHGDynamicStreamSuite, 2, true}, {kFXParamUtilsSuite, 3, true},   {kHGEffectSuite, 2, true},
      {kFXWorldSuite, 2, true},         {kFXIterateFloatSuite, 1, true}, {kFXWorldSuite, 1, false},
      {"FX Unknown Suite", 1, false},   {kHGStreamSuite, 8, false},
  };
  std::vector<std::pair<FX_Err, const void*>> got;
  Host host(scripted_module(
      [&](FX_Cmd, FX_InData* in, FX_OutData*, FX_ParamDef**, FX_EffectWorld*, void*) -> FX_Err {
        for (const Ask& ask : asks) {
          // The suite pointer starts non-null, so a refusal shows as null only if AcquireSuite
          // itself writes null into it.
          const void* suite = &got;  // must be overwritten
          const FX_Err err = in->basic_suiteP->AcquireSuite(ask.name, ask.version, &suite);
          got.emplace_back(err, suite);
          // Releasing each granted suite keeps the host's acquire/release count even, which the
          // empty findings below depend on.
          if (err == FX_Err_NONE) in->basic_suiteP->ReleaseSuite(ask.name, ask.version);
        }
        return FX_Err_NONE;
      }));
  host.about();
  ASSERT_EQ(got.size(), std::size(asks));
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].first == FX_Err_NONE, asks[i].given) << asks[i].name;
    EXPECT_EQ(got[i].second != nullptr, asks[i].given) << asks[i].name;
  }
  EXPECT_TRUE(host.findings().empty());
  const auto acquired = host.log().records_of(fxhost::call::kAcquireSuite);
  // Refused asks are logged too, so there is one record per ask. The third ask is the stream suite
  // at version 7, logged with its name as text and its version as an argument.
  ASSERT_EQ(acquired.size(), std::size(asks));
  EXPECT_EQ(acquired[2].text, kHGStreamSuite);
  EXPECT_EQ(acquired[2].arg("version"), 7);
}

// Balance is checked at the end of each command. ABOUT ends with one world suite still held, and
// GLOBAL_SETUP releases an ANSI suite it never acquired; each finding names its command.
TEST(Suites, UnbalancedUseIsAFinding) {
  Host host(scripted_module(
      [&](FX_Cmd cmd, FX_InData* in, FX_OutData*, FX_ParamDef**, FX_EffectWorld*, void*) -> FX_Err {
        if (cmd == FX_Cmd_ABOUT) acquire<FX_WorldSuite2>(in, kFXWorldSuite, 2);
        if (cmd == FX_Cmd_GLOBAL_SETUP) in->basic_suiteP->ReleaseSuite(kFXANSISuite, 1);
        return FX_Err_NONE;
      }));
  host.about();
  host.global_setup();
  EXPECT_THAT(host.findings(),
              ElementsAre(HasSubstr("ABOUT: suite \"FX World Suite\" version 2 acquired 1"),
                          HasSubstr("GLOBAL_SETUP: released suite \"FX ANSI Suite\" version 1 "
                                    "that was not acquired")));
}

TEST(Suites, RefusedSuiteAndMissingBasicSuite) {
  FX_Err refused = 0;
  // Starts as a non-null dummy address, so the final check proves the module really received a
  // null basic suite and did not just leave the variable untouched.
  const FX_BasicSuite* basic = reinterpret_cast<const FX_BasicSuite*>(&refused);
  Host host(scripted_module(
      [&](FX_Cmd, FX_InData* in, FX_OutData*, FX_ParamDef**, FX_EffectWorld*, void*) -> FX_Err {
        basic = in->basic_suiteP;
        if (basic == nullptr) return FX_Err_MISSING_SUITE;
        const void* suite = nullptr;
        refused = basic->AcquireSuite(kFXANSISuite, 1, &suite);
        return FX_Err_NONE;
      }));
  // The ANSI suite's acquire now fails with 77, and the module sees that exact code.
  host.faults().refuse_suite(kFXANSISuite, 77);
  host.about();
  EXPECT_EQ(refused, 77);
  // Without the basic suite the module receives null and returns its missing-suite error, which
  // about() reports as the command's error.
  host.options().basic_suite = false;
  EXPECT_EQ(host.about().err, FX_Err_MISSING_SUITE);
  EXPECT_EQ(basic, nullptr);
  // A refused acquire leaves nothing held, so neither run produces a balance finding.
  EXPECT_TRUE(host.findings().empty());
}

// Calling an unused slot of the effect suite yields an error and is logged exactly once.
TEST(Suites, UnusedSlotsReturnAnError) {
  FX_Err slot = 0;
  Host host(scripted_module(
      [&](FX_Cmd, FX_InData* in, FX_OutData*, FX_ParamDef**, FX_EffectWorld*, void*) -> FX_Err {
        auto* effect = acquire<HG_EffectSuite2>(in, kHGEffectSuite, 2);
        slot = effect->slot3();
        in->basic_suiteP->ReleaseSuite(kHGEffectSuite, 2);
        return FX_Err_NONE;
      }));
  host.about();
  EXPECT_NE(slot, FX_Err_NONE);
  EXPECT_EQ(host.log().count(fxhost::call::kUnusedSlot), 1u);
}

// Parameter 2's stream is hidden, parameter 3's is hidden and then shown again, and parameter 1
// gets new UI flags through the param utils suite. Each parameter must end with its own state.
TEST(Suites, StreamFlagsAndUiStateAreKeptPerParameter) {
  Host host(scripted_module([&](FX_Cmd cmd, FX_InData* in, FX_OutData* out, FX_ParamDef** params,
                                FX_EffectWorld*, void*) -> FX_Err {
    if (cmd == FX_Cmd_PARAMS_SETUP) return add_params(in, out, 3);
    if (cmd != FX_Cmd_UPDATE_PARAMS_UI) return FX_Err_NONE;
    auto* interface = acquire<HG_FXInterfaceSuite1>(in, kHGFXInterfaceSuite, 1);
    auto* streams = acquire<HG_StreamSuite7>(in, kHGStreamSuite, 7);
    auto* dynamic = acquire<HG_DynamicStreamSuite2>(in, kHGDynamicStreamSuite, 2);
    auto* utils = acquire<FX_ParamUtilsSuite3>(in, kFXParamUtilsSuite, 3);
    auto* effects = acquire<HG_EffectSuite2>(in, kHGEffectSuite, 2);
    HG_EffectRefH effect = nullptr;
    interface->HG_GetNewEffectForEffect(0, in->effect_ref, &effect);
    for (int32_t index : {2, 3}) {
      HG_StreamRefH stream = nullptr;
      streams->HG_GetNewEffectStreamByIndex(0, effect, index, &stream);
      // The two booleans after the flag are undoable and set; the log check below reads them as 0
      // and 1 for this call.
      dynamic->HG_SetDynamicStreamFlag(stream, HG_DynStreamFlag_HIDDEN, false, true);
      if (index == 3)
        dynamic->HG_SetDynamicStreamFlag(stream, HG_DynStreamFlag_HIDDEN, false, false);
      streams->HG_DisposeStream(stream);
    }
    // The module edits a copy of the host's definition with disabled cleared. The host keeps the
    // updated definition as parameter 1's ui_state, which is compared byte for byte below.
    FX_ParamDef copy = *params[1];
    copy.ui_flags &= ~FX_PUI_DISABLED;
    utils->FX_UpdateParamUI(in->effect_ref, 1, &copy);
    // Disposing the effect and both streams before returning leaves no live references, which the
    // checks below require.
    effects->HG_DisposeEffect(effect);
    for (auto [name, version] : {std::pair{kHGFXInterfaceSuite, 1},
                                 {kHGStreamSuite, 7},
                                 {kHGDynamicStreamSuite, 2},
                                 {kFXParamUtilsSuite, 3},
                                 {kHGEffectSuite, 2}}) {
      in->basic_suiteP->ReleaseSuite(name, version);
    }
    return FX_Err_NONE;
  }));
  host.params_setup();
  EXPECT_TRUE(host.update_params_ui().ok());
  const auto params = host.params();
  EXPECT_FALSE(params[1].hidden());
  EXPECT_FALSE(params[1].disabled());
  ASSERT_TRUE(params[1].ui_state);
  FX_ParamDef expected = params[1].def;
  expected.ui_flags &= ~FX_PUI_DISABLED;
  EXPECT_EQ(std::memcmp(&*params[1].ui_state, &expected, sizeof expected), 0);
  EXPECT_TRUE(params[2].hidden());
  EXPECT_TRUE(params[2].disabled());  // never updated: as added
  EXPECT_FALSE(params[3].hidden());   // set, then cleared
  EXPECT_EQ(host.live_effect_refs(), 0);
  EXPECT_EQ(host.live_stream_refs(), 0);
  EXPECT_TRUE(host.findings().empty()) << testing::PrintToString(host.findings());
  const auto flags = host.log().records_of(fxhost::call::kSetDynamicStreamFlag);
  // Three flag calls are logged: set on parameter 2, set on parameter 3, then clear on parameter
  // 3.
  ASSERT_EQ(flags.size(), 3u);
  EXPECT_EQ(flags[0].arg("index"), 2);
  EXPECT_EQ(flags[0].arg("flag"), HG_DynStreamFlag_HIDDEN);
  EXPECT_EQ(flags[0].arg("undoable"), 0);
  EXPECT_EQ(flags[0].arg("set"), 1);
}

// Nothing is disposed. After the command, the host reports the effect reference and parameter 1's
// stream reference as findings, in that order, and still counts both as live. The suites are
// released, so balance adds no finding.
TEST(Suites, ReferencesLeftAliveAreFindings) {
  Host host(scripted_module([&](FX_Cmd cmd, FX_InData* in, FX_OutData* out, FX_ParamDef**,
                                FX_EffectWorld*, void*) -> FX_Err {
    if (cmd == FX_Cmd_PARAMS_SETUP) return add_params(in, out, 1);
    auto* interface = acquire<HG_FXInterfaceSuite1>(in, kHGFXInterfaceSuite, 1);
    auto* streams = acquire<HG_StreamSuite7>(in, kHGStreamSuite, 7);
    HG_EffectRefH effect = nullptr;
    HG_StreamRefH stream = nullptr;
    interface->HG_GetNewEffectForEffect(0, in->effect_ref, &effect);
    streams->HG_GetNewEffectStreamByIndex(0, effect, 1, &stream);
    in->basic_suiteP->ReleaseSuite(kHGFXInterfaceSuite, 1);
    in->basic_suiteP->ReleaseSuite(kHGStreamSuite, 7);
    return FX_Err_NONE;
  }));
  host.params_setup();
  host.update_params_ui();
  EXPECT_THAT(
      host.findings(),
      ElementsAre("UPDATE_PARAMS_UI: an effect reference was not disposed",
                  "UPDATE_PARAMS_UI: the stream reference of parameter 1 was not disposed"));
  EXPECT_EQ(host.live_effect_refs(), 1);
  EXPECT_EQ(host.live_stream_refs(), 1);
}

// The first about() reports the format matching each depth: 8, 16 and 32 bits give ARGB32, ARGB64
// and ARGB128. After the override, every depth reports the override instead.
TEST(Suites, PixelFormatFollowsTheDepthUnlessOverridden) {
  std::vector<FX_PixelFormat> formats;
  const fxhost::World worlds[] = {fxhost::World(2, 2, fxhost::Depth::k8),
                                  fxhost::World(2, 2, fxhost::Depth::k16),
                                  fxhost::World(2, 2, fxhost::Depth::k32)};
  Host host(scripted_module(
      [&](FX_Cmd, FX_InData* in, FX_OutData*, FX_ParamDef**, FX_EffectWorld*, void*) -> FX_Err {
        auto* suite = acquire<FX_WorldSuite2>(in, kFXWorldSuite, 2);
        for (const auto& world : worlds) {
          FX_PixelFormat format = 0;
          suite->FX_GetPixelFormat(world.effect_world(), &format);
          formats.push_back(format);
        }
        in->basic_suiteP->ReleaseSuite(kFXWorldSuite, 2);
        return FX_Err_NONE;
      }));
  host.about();
  host.options().pixel_format_override = FX_PixelFormat_INVALID;
  host.about();
  EXPECT_THAT(formats,
              ElementsAre(FX_PixelFormat_ARGB32, FX_PixelFormat_ARGB64, FX_PixelFormat_ARGB128,
                          FX_PixelFormat_INVALID, FX_PixelFormat_INVALID, FX_PixelFormat_INVALID));
}

// The callback returns 42 on its eighth visit overall. The first iterate visits all six pixels of
// the 3x2 world and succeeds; the second stops after two more visits and returns 42; the third, on
// an 8-bit world, is refused before any visit.
TEST(Suites, IterateVisitsRowsTopToBottomAndStopsAtTheFirstError) {
  fxhost::World src = fxhost::make_test_pattern(3, 2, fxhost::Depth::k32, 2);
  fxhost::World dst(3, 2, fxhost::Depth::k32, 1);
  struct Visit {
    int32_t x, y;
    const FX_PixelFloat* in;
    const FX_PixelFloat* out;
  };
  std::vector<Visit> visits;
  FX_Err whole = -1, stopped = -1, eight_bit = -1;
  fxhost::World eight(3, 2, fxhost::Depth::k8);
  Host host(scripted_module([&](FX_Cmd, FX_InData* in, FX_OutData*, FX_ParamDef**, FX_EffectWorld*,
                                void*) -> FX_Err {
    auto* suite = acquire<FX_IterateFloatSuite1>(in, kFXIterateFloatSuite, 1);
    const auto record = [](void* refcon, int32_t x, int32_t y, FX_PixelFloat* p,
                           FX_PixelFloat* q) -> FX_Err {
      auto* list = static_cast<std::vector<Visit>*>(refcon);
      list->push_back({x, y, p, q});
      // The count runs across all three calls because they share visits through refcon.
      return list->size() == 8 ? 42 : FX_Err_NONE;
    };
    whole =
        suite->iterate(in, 0, 2, src.effect_world(), nullptr, &visits, record, dst.effect_world());
    stopped =
        suite->iterate(in, 0, 2, src.effect_world(), nullptr, &visits, record, dst.effect_world());
    eight_bit = suite->iterate(in, 0, 2, eight.effect_world(), nullptr, &visits, record, nullptr);
    in->basic_suiteP->ReleaseSuite(kFXIterateFloatSuite, 1);
    return FX_Err_NONE;
  }));
  host.about();
  EXPECT_EQ(whole, FX_Err_NONE);
  EXPECT_EQ(stopped, 42);
  EXPECT_EQ(eight_bit, FX_Err_BAD_CALLBACK_PARAM);
  ASSERT_EQ(visits.size(), 8u);  // six, then two until the error
  for (size_t i = 0; i < 6; ++i) {
    // Visit i is at x = i % 3, y = i / 3, so rows are visited top to bottom and left to right
    // within each row; visit 4 is (1, 1).
    const int32_t x = static_cast<int32_t>(i % 3), y = static_cast<int32_t>(i / 3);
    EXPECT_EQ(visits[i].x, x);
    EXPECT_EQ(visits[i].y, y);
    // The callback receives pointers into the source and destination worlds themselves.
    EXPECT_EQ(visits[i].in, &src.pixel_float(x, y));
    EXPECT_EQ(visits[i].out, &dst.pixel_float(x, y));
  }
}
