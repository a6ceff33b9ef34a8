/*
 * Checks the module's entry-point dispatch in two ways. Through the host fixture, each selector
 * without a handler, including negatives and the 32-bit extremes, must return no error and leave
 * the out-data, the output pixels and their padding, and an extra record untouched, with no
 * callback. A handler's non-zero code must pass through unchanged, and a refused suite comes back
 * as the missing-suite code. The entry point is then loaded directly with dlopen and called with
 * null records, which must give the bad-parameter code instead of a crash.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "host/WorldOps.h"
#include "tests/integration/effect_host_fixture.h"

namespace {

using fxhost::Depth;
using fxhost::World;

class DispatchTest : public EffectHostTest, public ::testing::WithParamInterface<FX_Cmd> {};

TEST_P(DispatchTest, SelectorWithoutHandlerReturnsZeroAndTouchesNothing) {
  World output = fxhost::make_test_pattern(8, 4, Depth::k8, 2);
  const World before = output;
  unsigned char extra[64];
  // A sentinel fill byte, checked afterwards to prove that the module never wrote to the extra
  // record.
  std::memset(extra, 0x5C, sizeof(extra));

  const fxhost::CommandResult result = host().run_command(GetParam(), extra, &output);

  EXPECT_EQ(result.err, FX_Err_NONE);
  const FX_OutData zero{};
  EXPECT_EQ(std::memcmp(&result.out, &zero, sizeof(zero)), 0) << "out-data untouched";
  EXPECT_TRUE(fxhost::same_pixels(output, before));
  EXPECT_TRUE(output.padding_intact());
  for (const unsigned char byte : extra) {
    ASSERT_EQ(byte, 0x5C) << "extra record untouched";
  }
  // Equality with the entry-point count means that only entry-point records were logged.
  EXPECT_EQ(host().log().size(), Count(fxhost::call::kEntryPoint)) << "no callback or suite used";
}

INSTANTIATE_TEST_SUITE_P(Unhandled, DispatchTest,
                         ::testing::Values(2, 5, 6, 7, 8, 9, 10, 11, 12, 15, 16, 17, 18, 19, 20, 21,
                                           22, 25, 100, -1, INT32_MIN, INT32_MAX));

using HandlerCodeTest = EffectHostTest;

TEST_F(HandlerCodeTest, NonZeroCodeOfAHandlerIsReturnedExactly) {
  // Fails the first effect-reference request with 1234; the command must return that exact value,
  // not a generic code.
  host().faults().fail_call(fxhost::call::kGetNewEffectForEffect, 1, 1234);
  EXPECT_EQ(host().update_params_ui().err, 1234);
}

TEST_F(HandlerCodeTest, ThrownSuiteRefusalComesBackAs516) {
  host().faults().refuse_suite(kFXANSISuite);
  EXPECT_EQ(host().about().err, FX_Err_MISSING_SUITE);
}

}  // namespace

namespace {

// The entry point called directly, as a faulty host might.
class EntryPointTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // RTLD_NOW resolves all symbols at load time, so an unresolved import fails here with
    // dlerror's text instead of later in a test.
    library_ = dlopen(SNOOZLE_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library_, nullptr) << dlerror();
    entry_ = reinterpret_cast<FX_EntryPointFunc>(dlsym(library_, FX_ENTRY_POINT_NAME));
    ASSERT_NE(entry_, nullptr);
  }
  void TearDown() override {
    // An ASSERT failure in SetUp can return before the library is opened, so only a handle that
    // exists is closed.
    if (library_ != nullptr) {
      dlclose(library_);
    }
  }
  void* library_ = nullptr;
  FX_EntryPointFunc entry_ = nullptr;
};

TEST_F(EntryPointTest, MissingRecordsGiveABadParameterCodeInsteadOfACrash) {
  FX_InData in_data{};
  FX_OutData out_data{};
  FX_ParamDef* params[13] = {};
  FX_UserChangedParamExtra changed{6};
  struct Case {
    FX_Cmd cmd;
    FX_InData* in;
    FX_OutData* out;
    FX_ParamDef** params;
    void* extra;
  };
  // Each case withholds at least one record its handler reads. The two user-changed-param cases
  // each withhold only one: one lacks the extra, the other lacks the params array.
  const Case cases[] = {
      {FX_Cmd_ABOUT, nullptr, &out_data, params, nullptr},
      {FX_Cmd_PARAMS_SETUP, &in_data, nullptr, params, nullptr},
      {FX_Cmd_UPDATE_PARAMS_UI, &in_data, &out_data, nullptr, nullptr},
      {FX_Cmd_USER_CHANGED_PARAM, &in_data, &out_data, params, nullptr},
      {FX_Cmd_USER_CHANGED_PARAM, &in_data, &out_data, nullptr, &changed},
      {FX_Cmd_SMART_PRE_RENDER, &in_data, &out_data, nullptr, nullptr},
      {FX_Cmd_SMART_RENDER, &in_data, &out_data, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(entry_(c.cmd, c.in, c.out, c.params, nullptr, c.extra), FX_Err_BAD_CALLBACK_PARAM)
        << c.cmd;
  }
  // Without a handler nothing is read, so nothing is missing.
  EXPECT_EQ(entry_(FX_Cmd_RENDER, nullptr, nullptr, nullptr, nullptr, nullptr), FX_Err_NONE);
}

}  // namespace

namespace {

// Set-down runs without any record (nothing to dispose of, no pointer to
// clear: a 6 for the missing records); About answers the editor host with
// 0 from its identifier alone.
TEST_F(EntryPointTest, SetdownAndEditorAboutNeedNoMoreThanTheyRead) {
  EXPECT_EQ(entry_(FX_Cmd_GLOBAL_SETDOWN, nullptr, nullptr, nullptr, nullptr, nullptr),
            FX_Err_BAD_CALLBACK_PARAM);
  FX_InData in_data{};
  in_data.appl_id = FX_APPL_ID_EDITOR;
  EXPECT_EQ(entry_(FX_Cmd_ABOUT, &in_data, nullptr, nullptr, nullptr, nullptr), FX_Err_NONE);
  // Zero is a non-editor identifier, so the ordinary About path needs out-data, which is null
  // here; hence the bad-parameter code.
  in_data.appl_id = 0;
  EXPECT_EQ(entry_(FX_Cmd_ABOUT, &in_data, nullptr, nullptr, nullptr, nullptr),
            FX_Err_BAD_CALLBACK_PARAM);
}

}  // namespace
