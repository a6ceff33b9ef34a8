/*
 * Runs the parameter set-up command on a host that has only been globally set up, and compares
 * each added definition with a table of expected fields. The log must hold twelve add calls, each
 * with index -1, while the host reports thirteen entries. Entry i is checked against table row
 * i-1, down to the zeroed tail of each name and every byte of the type-specific union. A
 * parameterised test fails the k-th addition and expects the host's code back, with only the
 * earlier additions kept.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "host/CallNames.h"
#include "host/Host.h"

namespace {

struct ExpectedParam {
  const char* name;
  std::int32_t type;
  std::int32_t flags;
  float validMin, validMax, sliderMin, sliderMax;
  // dephault fills both the slider's value and its default in the expected union.
  double dephault;
  std::int16_t precision;
};

// Rows are in the order of the additions: row r is expected at host index r+1 with definition id
// r.
constexpr ExpectedParam kExpected[] = {
    {"CPU Load", FX_Param_FLOAT_SLIDER, 2, 0, 1000000, 0, 500, 100, 0},
    {"Enterprise Features", FX_Param_GROUP_START, 32, 0, 0, 0, 0, 0, 0},
    {"GPU Load", FX_Param_FLOAT_SLIDER, 34, 0, 1000000, 0, 500, 0, 0},
    {"Memory Mismanagement", FX_Param_GROUP_START, 32, 0, 0, 0, 0, 0, 0},
    {"Memory Usage (GB)", FX_Param_FLOAT_SLIDER, 34, -1000, 1000, 0, 5, 0, 0},
    {"", FX_Param_BUTTON, 64, 0, 0, 0, 0, 0, 0},
    {"", FX_Param_GROUP_END, 0, 0, 0, 0, 0, 0, 0},
    {"", FX_Param_GROUP_END, 0, 0, 0, 0, 0, 0, 0},
    {"Left", FX_Param_FLOAT_SLIDER, 0, -1000, 1000, 0, 5, 0, 2},
    {"Top", FX_Param_FLOAT_SLIDER, 0, -1000, 1000, 0, 5, 0, 2},
    {"Right", FX_Param_FLOAT_SLIDER, 0, -1000, 1000, 0, 5, 0, 2},
    {"Bottom", FX_Param_FLOAT_SLIDER, 0, -1000, 1000, 0, 5, 0, 2},
};

class ParamsSetupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_ = std::make_unique<fxhost::Host>(SNOOZLE_MODULE_PATH);
    ASSERT_TRUE(host_->global_setup().ok());
    // Clearing here keeps the calls and fault counters of global set-up out of the counts below.
    host_->log().clear();
    host_->faults().reset();
  }
  void TearDown() override { EXPECT_EQ(host_->findings(), std::vector<std::string>{}); }
  std::unique_ptr<fxhost::Host> host_;
};

TEST_F(ParamsSetupTest, AddsTwelveParametersInTableOrder) {
  const fxhost::CommandResult result = host_->params_setup();
  ASSERT_EQ(result.err, FX_Err_NONE);
  EXPECT_EQ(result.out.num_params, 13);

  const auto adds = host_->log().records_of(fxhost::call::kAddParam);
  ASSERT_EQ(adds.size(), 12u);
  for (const auto& add : adds) {
    // Every addition passes index -1 instead of naming an explicit slot.
    EXPECT_EQ(add.arg("index"), -1);
  }

  const auto params = host_->params();
  ASSERT_EQ(params.size(), 13u);
  for (int i = 1; i <= 12; ++i) {
    const ExpectedParam& e = kExpected[i - 1];
    const FX_ParamDef& def = params[static_cast<std::size_t>(i)].def;
    SCOPED_TRACE(std::string("index ") + std::to_string(i) + " " + e.name);
    EXPECT_EQ(def.id, i - 1);
    EXPECT_EQ(def.param_type, e.type);
    EXPECT_EQ(def.flags, e.flags);
    EXPECT_EQ(def.ui_flags, 0);
    EXPECT_STREQ(def.name, e.name);
    // Nothing of an earlier record is left in the name's tail.
    for (std::size_t c = std::strlen(e.name); c < sizeof(def.name); ++c) {
      ASSERT_EQ(def.name[c], 0);
    }
    // The expected union starts all-zero and only this type's members are filled in, so any stray
    // byte the module leaves elsewhere fails the memcmp.
    FX_ParamDefUnion expected{};
    if (e.type == FX_Param_FLOAT_SLIDER) {
      FX_FloatSliderDef& s = expected.fs_d;
      s.value = e.dephault;
      s.valid_min = e.validMin;
      s.valid_max = e.validMax;
      s.slider_min = e.sliderMin;
      s.slider_max = e.sliderMax;
      s.dephault = static_cast<float>(e.dephault);
      s.precision = e.precision;
      s.curve_tolerance = 0.05f;
    } else if (e.type == FX_Param_BUTTON) {
      // The button's names pointer refers to memory whose address can't be known here, so it is
      // copied from the actual definition and its text is compared separately.
      expected.button_d.namesptr = def.u.button_d.namesptr;
      EXPECT_EQ(params[static_cast<std::size_t>(i)].button_text, "Memory Leak");
    }
    EXPECT_EQ(std::memcmp(&def.u, &expected, sizeof(expected)), 0)
        << "the type's member holds exactly its own fields";
  }
}

class ParamsSetupRefusalTest : public ParamsSetupTest, public ::testing::WithParamInterface<int> {};

TEST_P(ParamsSetupRefusalTest, RefusedAdditionEndsTheCommandWithTheHostsCode) {
  const int k = GetParam();
  // Makes the k-th addition return 77; the range 1 to 12 tries each addition once.
  host_->faults().fail_call(fxhost::call::kAddParam, k, 77);
  const fxhost::CommandResult result = host_->params_setup();
  EXPECT_EQ(result.err, 77);
  // The command stops at the refused addition, so no later addition is attempted.
  EXPECT_EQ(host_->log().count(fxhost::call::kAddParam), static_cast<std::size_t>(k));
  EXPECT_EQ(result.out.num_params, 0) << "not written";
  // With k-1 additions succeeding, k entries remain: those k-1 plus the one extra entry the full
  // run also shows, where twelve additions gave thirteen entries.
  EXPECT_EQ(host_->params().size(), static_cast<std::size_t>(k)) << "earlier ones stay added";
}

INSTANTIATE_TEST_SUITE_P(EachAddition, ParamsSetupRefusalTest, ::testing::Range(1, 13));

}  // namespace
