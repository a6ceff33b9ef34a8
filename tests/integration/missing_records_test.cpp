// Records a careless host leaves out of a command, through the host and the
// module: every command ends with a clear code instead of a crash, and
// global set-down still releases every context and the common record.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "tests/integration/global_setup_fixture.h"

namespace {

namespace call = fxhost::call;
using fxhost::HostRecord;
using global_setup::GlobalSetupTest;

class MissingRecordsTest : public GlobalSetupTest {
 protected:
  // Loaded, set up, parameters declared; the host's own context current
  // around every command, which each command must leave current.
  void SetUp() override {
    fxhost::HostOptions options;
    options.own_gl_context = true;
    Load(options);
    std::string printed;
    ASSERT_TRUE(SendGlobalSetup(printed).ok());
    DeclareParams();
  }
};

// Set-down without an out-data destroys every thread's context and the
// common one, as it does with one. The sequence data stays the host's: its
// pointer could not be cleared, so disposing it would leave the host a
// pointer to freed memory. The code says the record was missing.
TEST_F(MissingRecordsTest, SetdownWithoutOutDataReleasesEveryContext) {
  for (int thread = 0; thread < 2; ++thread) {
    ASSERT_TRUE(Render(thread).result.ok());
  }
  ExpectLiveContexts(3, "after the renders");
  const FX_Handle handle = host().new_handle(64);
  host().faults().leave_out(HostRecord::kOutData);
  host().log().clear();

  const fxhost::CommandResult setdown = host().global_setdown(handle);

  EXPECT_EQ(setdown.err, FX_Err_BAD_CALLBACK_PARAM);
  ExpectLiveContexts(0, "after set-down");
  EXPECT_TRUE(host().handle_alive(handle)) << "not disposed";
  EXPECT_EQ(host().log().count(call::kHostDisposeHandle), 0u);
  EXPECT_EQ(host().findings(), std::vector<std::string>{}) << "the host's context current";

  // Nothing of the first set-up is left: a new one starts afresh.
  host().faults().reset();
  std::string printed;
  ASSERT_TRUE(SendGlobalSetup(printed).ok());
  EXPECT_EQ(global_setup::ReportCount(printed), 1u);
  ASSERT_TRUE(Render().result.ok());
  ExpectLiveContexts(2, "after set-up and a render");
  EXPECT_TRUE(host().global_setdown().ok());
  ExpectLiveContexts(0, "after the second set-down");
}

// Without the utility callbacks set-down cannot dispose of the sequence
// data and leaves its pointer; it releases everything else.
TEST_F(MissingRecordsTest, SetdownWithoutUtilsReleasesEveryContext) {
  ASSERT_TRUE(Render(0).result.ok());
  ExpectLiveContexts(2, "after the render");
  for (const bool sequenceData : {true, false}) {
    SCOPED_TRACE(sequenceData ? "with sequence data" : "without sequence data");
    const FX_Handle handle = sequenceData ? host().new_handle(64) : nullptr;
    host().faults().leave_out(HostRecord::kUtils);
    const fxhost::CommandResult setdown = host().global_setdown(handle);
    EXPECT_EQ(setdown.err, sequenceData ? FX_Err_BAD_CALLBACK_PARAM : FX_Err_NONE);
    EXPECT_EQ(setdown.out.sequence_data, handle) << "left as it was";
    ExpectLiveContexts(0, "after set-down");
    if (sequenceData) {
      EXPECT_TRUE(host().handle_alive(handle));
    }
    host().faults().reset();
  }
}

// Every other command with a record left out: 6, or 0 where the command
// does not need the record, and nothing done that needed it.
struct RecordCase {
  const char* name;
  HostRecord record;
  FX_Cmd cmd;
  FX_Err expected;
};

void PrintTo(const RecordCase& c, std::ostream* os) { *os << c.name; }

class CommandRecordTest : public MissingRecordsTest,
                          public ::testing::WithParamInterface<RecordCase> {};

TEST_P(CommandRecordTest, ClearCodeInsteadOfACrash) {
  const RecordCase& c = GetParam();
  const fxhost::World input = fxhost::make_test_pattern(16, 8, fxhost::Depth::k8, 2);
  fxhost::World output(16, 8, fxhost::Depth::k8, 2);
  host().faults().leave_out(c.record);
  host().log().clear();

  fxhost::CommandResult result;
  switch (c.cmd) {
    case FX_Cmd_PARAMS_SETUP:
      result = host().params_setup();
      break;
    case FX_Cmd_UPDATE_PARAMS_UI:
      result = host().update_params_ui();
      break;
    case FX_Cmd_USER_CHANGED_PARAM:
      result = host().click("Memory Leak");
      break;
    case FX_Cmd_ABOUT:
      result = host().about();
      break;
    default: {
      const fxhost::FrameResult frame = host().render_frame(input, output);
      result = c.cmd == FX_Cmd_SMART_PRE_RENDER ? frame.pre_render : frame.render;
      if (c.cmd == FX_Cmd_SMART_PRE_RENDER && c.expected != FX_Err_NONE) {
        EXPECT_EQ(frame.render.cmd, -1) << "no render after a failed pre-render";
      }
      break;
    }
  }

  EXPECT_FALSE(result.exception_escaped);
  EXPECT_EQ(result.cmd, c.cmd);
  EXPECT_EQ(result.err, c.expected);
  if (c.expected != FX_Err_NONE) {
    for (const fxhost::CallRecord& record : host().log().records()) {
      EXPECT_FALSE(record.command == c.cmd && record.function != call::kEntryPoint)
          << "refused before any host call, yet called " << record.function;
    }
  }
  EXPECT_EQ(host().findings(), std::vector<std::string>{});
  host().faults().reset();
  EXPECT_TRUE(host().global_setdown().ok());
  ExpectLiveContexts(0, "after set-down");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandRecordTest,
    ::testing::Values(RecordCase{"ParamsSetupWithoutUtils", HostRecord::kUtils, FX_Cmd_PARAMS_SETUP,
                                 FX_Err_BAD_CALLBACK_PARAM},
                      RecordCase{"RenderWithoutUtils", HostRecord::kUtils, FX_Cmd_SMART_RENDER,
                                 FX_Err_BAD_CALLBACK_PARAM},
                      RecordCase{"RenderWithoutCallbacks", HostRecord::kSmartRenderCallbacks,
                                 FX_Cmd_SMART_RENDER, FX_Err_BAD_CALLBACK_PARAM},
                      RecordCase{"PreRenderWithoutInput", HostRecord::kPreRenderInput,
                                 FX_Cmd_SMART_PRE_RENDER, FX_Err_BAD_CALLBACK_PARAM},
                      RecordCase{"PreRenderWithoutOutput", HostRecord::kPreRenderOutput,
                                 FX_Cmd_SMART_PRE_RENDER, FX_Err_BAD_CALLBACK_PARAM},
                      RecordCase{"PreRenderWithoutCallbacks", HostRecord::kPreRenderCallbacks,
                                 FX_Cmd_SMART_PRE_RENDER, FX_Err_BAD_CALLBACK_PARAM},
                      // Commands that never use the utility callbacks run as always.
                      RecordCase{"PreRenderWithoutUtils", HostRecord::kUtils,
                                 FX_Cmd_SMART_PRE_RENDER, FX_Err_NONE},
                      RecordCase{"UpdateParamsUIWithoutUtils", HostRecord::kUtils,
                                 FX_Cmd_UPDATE_PARAMS_UI, FX_Err_NONE},
                      RecordCase{"LeakButtonWithoutUtils", HostRecord::kUtils,
                                 FX_Cmd_USER_CHANGED_PARAM, FX_Err_NONE},
                      RecordCase{"AboutWithoutUtils", HostRecord::kUtils, FX_Cmd_ABOUT,
                                 FX_Err_NONE},
                      RecordCase{"AboutWithoutOutData", HostRecord::kOutData, FX_Cmd_ABOUT,
                                 FX_Err_BAD_CALLBACK_PARAM},
                      RecordCase{"RenderWithoutOutData", HostRecord::kOutData,
                                 FX_Cmd_SMART_PRE_RENDER, FX_Err_BAD_CALLBACK_PARAM}),
    [](const ::testing::TestParamInfo<RecordCase>& param) {
      return std::string(param.param.name);
    });

// The editor host gets 0 from About whatever else it leaves out: the
// command does nothing for it.
TEST_F(MissingRecordsTest, AboutForTheEditorHostIsZeroWhateverIsMissing) {
  host().options().appl_id = FX_APPL_ID_EDITOR;
  host().options().basic_suite = false;
  host().faults().leave_out(HostRecord::kOutData);
  host().faults().leave_out(HostRecord::kUtils);
  host().log().clear();
  const fxhost::CommandResult about = host().about();
  EXPECT_EQ(about.err, FX_Err_NONE);
  EXPECT_EQ(host().log().size(), host().log().count(call::kEntryPoint));
  host().options().basic_suite = true;
  host().faults().reset();
}

}  // namespace
