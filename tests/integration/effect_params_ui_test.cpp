/*
 * Tests the update-params-UI command through the host fixture by comparing its logged calls with
 * FullSequence. That sequence is: one effect reference; for parameters 9 to 12, a stream
 * reference, a hidden-flag set and a stream disposal; UI updates for indices 2 to 12; and disposal
 * of the effect. Further tests check the parameter state the updates leave, that each injected
 * failure's code is returned while acquired references are still disposed, that a null effect
 * reference skips only the stream steps, and that a refused or absent suite ends with the
 * missing-suite code and no live references.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "tests/integration/effect_host_fixture.h"

namespace {

namespace call = fxhost::call;

// Calls keeps only these functions from the log, so suite acquisitions and other callbacks don't
// disturb the sequence comparisons.
const std::initializer_list<std::string_view> kUiCalls = {
    call::kGetNewEffectForEffect, call::kGetNewEffectStreamByIndex,
    call::kSetDynamicStreamFlag,  call::kDisposeStream,
    call::kUpdateParamUI,         call::kDisposeEffect};

// Builds the name:index form that Calls produces for indexed records; for example, the stream
// disposal of parameter 9 becomes its function name followed by ":9".
std::string Named(std::string_view function, int index) {
  return std::string(function) + ":" + std::to_string(index);
}

// Every call of a successful update, in order.
std::vector<std::string> FullSequence() {
  // One effect reference, then 4 × 3 stream calls, then 11 UI updates, then the disposal: 25
  // entries in all.
  std::vector<std::string> sequence{std::string(call::kGetNewEffectForEffect)};
  for (int index = 9; index <= 12; ++index) {
    sequence.push_back(Named(call::kGetNewEffectStreamByIndex, index));
    sequence.push_back(Named(call::kSetDynamicStreamFlag, index));
    sequence.push_back(Named(call::kDisposeStream, index));
  }
  for (int index = 2; index <= 12; ++index) {
    sequence.push_back(Named(call::kUpdateParamUI, index));
  }
  sequence.push_back(std::string(call::kDisposeEffect));
  return sequence;
}

class UpdateParamsUITest : public EffectHostTest {
 protected:
  // A disposal the host failed on purpose leaves its reference alive.
  void ExpectLiveReferences(int effects, int streams) {
    EXPECT_EQ(host().live_effect_refs(), effects);
    EXPECT_EQ(host().live_stream_refs(), streams);
  }
  void ExpectNoLiveReferences() { ExpectLiveReferences(0, 0); }
};

TEST_F(UpdateParamsUITest, SuccessfulUpdateMakesTheFullSequence) {
  const fxhost::CommandResult result = host().update_params_ui();
  EXPECT_EQ(result.err, FX_Err_NONE);
  EXPECT_EQ(Calls(kUiCalls), FullSequence());
  for (const auto& flag : host().log().records_of(call::kSetDynamicStreamFlag)) {
    EXPECT_EQ(flag.arg("flag"), HG_DynStreamFlag_HIDDEN);
    EXPECT_EQ(flag.arg("undoable"), 0);
    EXPECT_EQ(flag.arg("set"), 1);
  }
  for (const auto& reference :
       host().log().records_of({call::kGetNewEffectForEffect, call::kGetNewEffectStreamByIndex})) {
    EXPECT_EQ(reference.arg("plugin_id"), 0);
  }
  const FX_OutData zero{};
  EXPECT_EQ(std::memcmp(&result.out, &zero, sizeof(zero)), 0) << "out-data untouched";
  ExpectNoLiveReferences();
}

TEST_F(UpdateParamsUITest, HidesTheEdgesAndEnablesTheRestOnEveryUpdate) {
  for (int round = 1; round <= 2; ++round) {
    ASSERT_TRUE(host().update_params_ui().ok());
    // There are four hidden flags per update, one each for indices 9 to 12, so after round r the
    // count is 4r.
    EXPECT_EQ(host().log().count(call::kSetDynamicStreamFlag), 4u * round);
    const auto params = host().params();
    for (const auto& param : params) {
      EXPECT_EQ(param.hidden(), param.index >= 9) << param.index;
      EXPECT_FALSE(param.disabled()) << param.index;
      // Indices 0 and 1 never get a UI update; every other index gets one per round.
      EXPECT_EQ(param.ui_updates, param.index >= 2 ? round : 0) << param.index;
    }
  }
}

TEST_F(UpdateParamsUITest, CopiesAreTheHostsDefinitionsByteForByteButTheDisabledFlag) {
  ASSERT_TRUE(host().update_params_ui().ok());
  for (const auto& param : host().params()) {
    if (param.index < 2) {
      EXPECT_FALSE(param.ui_state.has_value()) << param.index;
      continue;
    }
    ASSERT_TRUE(param.ui_state.has_value()) << param.index;
    FX_ParamDef expected;
    std::memcpy(&expected, &param.def, sizeof(expected));
    // The copy sent with the UI update may differ from the host's definition only in the cleared
    // disabled bit; every other byte must match.
    expected.ui_flags &= ~FX_PUI_DISABLED;
    EXPECT_EQ(std::memcmp(&*param.ui_state, &expected, sizeof(expected)), 0) << param.index;
  }
}

TEST_F(UpdateParamsUITest, EachFailingCallWinsAndTheReferencesAreStillDisposed) {
  const std::vector<std::string> full = FullSequence();
  std::map<std::string, int> seen;  // calls of each function so far
  int streamsLeft = 0;              // from the disposals failed on purpose
  int effectsLeft = 0;
  for (std::size_t p = 0; p < full.size(); ++p) {
    // Splits "name:index" back into the function name. nth counts that function's occurrences so
    // far, so the third stream-reference entry fails the third call of that function.
    const std::string function = full[p].substr(0, full[p].find(':'));
    const int nth = ++seen[function];
    SCOPED_TRACE("failing " + full[p]);
    // Each pass starts from a clean log and fault list but keeps the same host, so references left
    // alive by earlier passes remain and are tallied in streamsLeft and effectsLeft.
    StartFresh();
    // A distinct code for each position, 100 plus p, proves that the code returned belongs to the
    // failed call.
    const FX_Err code = 100 + static_cast<FX_Err>(p);
    host().faults().fail_call(function, nth, code);

    EXPECT_EQ(host().update_params_ui().err, code);

    std::vector<std::string> expected(full.begin(), full.begin() + static_cast<long>(p) + 1);
    // A failed hidden-flag set still disposes its own stream before the effect is disposed.
    if (function == call::kSetDynamicStreamFlag) {
      expected.push_back(
          Named(call::kDisposeStream, std::stoi(full[p].substr(full[p].find(':') + 1))));
    }
    // The effect is disposed after any failure, except when getting it failed or when its disposal
    // is itself the failed call.
    if (function != call::kGetNewEffectForEffect && function != call::kDisposeEffect) {
      expected.push_back(std::string(call::kDisposeEffect));
    }
    EXPECT_EQ(Calls(kUiCalls), expected);
    streamsLeft += function == call::kDisposeStream ? 1 : 0;
    effectsLeft += function == call::kDisposeEffect ? 1 : 0;
    ExpectLiveReferences(effectsLeft, streamsLeft);
    if (streamsLeft + effectsLeft > 0) {
      // The host reports live references as findings, which TearDown requires to be empty, so
      // these deliberate leftovers are cleared.
      host().clear_findings();  // the references the host itself kept alive
    }
  }
}

TEST_F(UpdateParamsUITest, FailingEffectDisposalKeepsTheEarlierCode) {
  host().faults().fail_call(call::kUpdateParamUI, 2, 7);
  host().faults().fail_call(call::kDisposeEffect, 1, 8);
  // The UI update's code 7 is kept although the later effect disposal fails with 8, and that
  // effect reference stays alive.
  EXPECT_EQ(host().update_params_ui().err, 7);
  ExpectLiveReferences(1, 0);
  host().clear_findings();
}

TEST_F(UpdateParamsUITest, NullEffectReferenceWithSuccessSkipsStreamsButUpdatesTheUI) {
  // A null effect returned with no error: the stream steps, which need the effect, are skipped,
  // and the UI updates still run. Nothing is disposed because nothing was obtained.
  host().faults().null_result(call::kGetNewEffectForEffect, 1);
  EXPECT_EQ(host().update_params_ui().err, FX_Err_NONE);
  std::vector<std::string> expected{std::string(call::kGetNewEffectForEffect)};
  for (int index = 2; index <= 12; ++index) {
    expected.push_back(Named(call::kUpdateParamUI, index));
  }
  EXPECT_EQ(Calls(kUiCalls), expected);
  ExpectNoLiveReferences();
}

class UpdateParamsUISuiteRefusalTest : public UpdateParamsUITest,
                                       public ::testing::WithParamInterface<const char*> {};

TEST_P(UpdateParamsUISuiteRefusalTest, RefusedSuiteEndsWith516AndLeavesNothingBehind) {
  host().faults().refuse_suite(GetParam());
  EXPECT_EQ(host().update_params_ui().err, FX_Err_MISSING_SUITE);
  ExpectNoLiveReferences();
}

// Each suite the command uses is refused in turn, and no refusal may leave a reference alive.
INSTANTIATE_TEST_SUITE_P(EachSuite, UpdateParamsUISuiteRefusalTest,
                         ::testing::Values(kHGFXInterfaceSuite, kHGStreamSuite,
                                           kHGDynamicStreamSuite, kFXParamUtilsSuite,
                                           kHGEffectSuite));

TEST_F(UpdateParamsUITest, NoBasicSuiteEndsWith516BeforeAnyCall) {
  host().options().basic_suite = false;
  EXPECT_EQ(host().update_params_ui().err, FX_Err_MISSING_SUITE);
  // Only the entry-point record is logged, so the command ends before any suite or callback is
  // used.
  EXPECT_EQ(host().log().size(), Count(call::kEntryPoint));
}

}  // namespace
