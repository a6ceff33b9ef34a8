/*
 * Tests HostSuiteHandler and ScopedHostSuite against FakeBasicSuite, which logs every acquire and
 * release as text. One table drives every handler accessor through four checks: nothing is
 * acquired at construction, a suite is acquired once however often it is asked for, it is released
 * when the handler goes, and FX_Err_MISSING_SUITE is thrown on refusal. ScopedHostSuite is checked
 * for holding its suite only for its scope. On refusal it must write the error message and flag
 * into the out data and throw FX_Err_SUITE_REFUSED.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <ostream>
#include <string>

#include "sdk/SuiteHandler.h"
#include "tests/sdk/support/FakeBasicSuite.h"

namespace {

using ::testing::TestWithParam;

// One row per accessor: the name and version the host should be asked for, and a call to the
// accessor. The call returns an untyped pointer so that every row has one type.
struct AccessorCase {
  const char* name;
  std::int32_t version;
  std::function<const void*(HostSuiteHandler&)> access;
};

// Used in failure messages; the instantiation names the cases by index instead.
void PrintTo(const AccessorCase& c, std::ostream* os) { *os << c.name << " " << c.version; }

// Builds the exact text FakeBasicSuite logs, so that expectations compare whole call logs.
std::string Acquire(const char* name, std::int32_t version) {
  return "acquire " + std::string(name) + " " + std::to_string(version);
}
std::string Release(const char* name, std::int32_t version) {
  return "release " + std::string(name) + " " + std::to_string(version);
}

// Each version must match what its accessor requests, since the logs are compared as text.
const AccessorCase kAccessors[] = {
    {kFXANSISuite, 1, [](HostSuiteHandler& h) -> const void* { return h.ANSICallbacksSuite1(); }},
    {kHGFXInterfaceSuite, 1,
     [](HostSuiteHandler& h) -> const void* { return h.FXInterfaceSuite1(); }},
    {kHGStreamSuite, 7, [](HostSuiteHandler& h) -> const void* { return h.StreamSuite7(); }},
    {kHGDynamicStreamSuite, 2,
     [](HostSuiteHandler& h) -> const void* { return h.DynamicStreamSuite2(); }},
    {kFXParamUtilsSuite, 3,
     [](HostSuiteHandler& h) -> const void* { return h.ParamUtilsSuite3(); }},
    {kHGEffectSuite, 2, [](HostSuiteHandler& h) -> const void* { return h.EffectSuite2(); }},
    {kFXWorldSuite, 2, [](HostSuiteHandler& h) -> const void* { return h.WorldSuite2(); }},
    {kFXIterateFloatSuite, 1,
     [](HostSuiteHandler& h) -> const void* { return h.IterateFloatSuite1(); }},
};

class HostSuiteHandlerAccessorTest : public TestWithParam<AccessorCase> {
 protected:
  // Its constructor makes it the instance that the fake's static callbacks report to.
  FakeBasicSuite host_;
};

TEST_P(HostSuiteHandlerAccessorTest, AcquiresOnceOnFirstUseAndReleasesAtEnd) {
  const AccessorCase& c = GetParam();
  {
    // Scoped so that the handler's destructor runs before the release is checked.
    HostSuiteHandler handler(host_.basic());
    EXPECT_TRUE(host_.calls().empty()) << "nothing is acquired at construction";
    const void* first = c.access(handler);
    const void* second = c.access(handler);
    EXPECT_EQ(first, host_.SuiteFor(c.name));
    // One pointer both times and a single logged acquire: the handler keeps the suite after the
    // first request.
    EXPECT_EQ(second, first);
    EXPECT_EQ(host_.calls(), std::vector<std::string>{Acquire(c.name, c.version)});
  }
  EXPECT_EQ(host_.calls(),
            (std::vector<std::string>{Acquire(c.name, c.version), Release(c.name, c.version)}));
  EXPECT_EQ(host_.outstanding(), 0);
}

TEST_P(HostSuiteHandlerAccessorTest, RefusalThrows516AndLeavesNothingAcquired) {
  const AccessorCase& c = GetParam();
  // An error return and a successful call that hands back null must both count as refusals.
  for (const auto how : {FakeBasicSuite::Refusal::kError, FakeBasicSuite::Refusal::kNullSuite}) {
    // Built after the fixture's host_, so it becomes the current fake until it is destroyed at the
    // end of this round.
    FakeBasicSuite host;
    host.Refuse(c.name, how);
    {
      HostSuiteHandler handler(host.basic());
      try {
        c.access(handler);
        // Reached only if the accessor returned without throwing.
        ADD_FAILURE() << "no throw for " << c.name;
      } catch (const FX_Err& err) {
        EXPECT_EQ(err, FX_Err_MISSING_SUITE);
      }
    }
    // Nothing must be left acquired, and the refused or null suite must never have been released.
    EXPECT_EQ(host.outstanding(), 0) << c.name;
    EXPECT_EQ(host.unexpected_releases(), 0) << c.name;
  }
}

// Cases are named by index, so the generated test names do not depend on the suite name strings.
INSTANTIATE_TEST_SUITE_P(EverySuite, HostSuiteHandlerAccessorTest, ::testing::ValuesIn(kAccessors),
                         [](const auto& param_info) { return std::to_string(param_info.index); });

// A null basic suite is rejected by the constructor itself, before any accessor is called.
TEST(HostSuiteHandlerTest, NullBasicSuiteThrows516AtConstruction) {
  try {
    HostSuiteHandler handler(nullptr);
    FAIL() << "no throw";
  } catch (const FX_Err& err) {
    EXPECT_EQ(err, FX_Err_MISSING_SUITE);
  }
}

TEST(HostSuiteHandlerTest, ReleasesEverySuiteInReverseOrder) {
  FakeBasicSuite host;
  {
    HostSuiteHandler handler(host.basic());
    handler.StreamSuite7();
    handler.FXInterfaceSuite1();
    handler.StreamSuite7();
    handler.EffectSuite2();
  }
  // The second StreamSuite7 request logs nothing. The releases run in reverse order of
  // acquisition.
  EXPECT_EQ(host.calls(), (std::vector<std::string>{
                              Acquire(kHGStreamSuite, 7), Acquire(kHGFXInterfaceSuite, 1),
                              Acquire(kHGEffectSuite, 2), Release(kHGEffectSuite, 2),
                              Release(kHGFXInterfaceSuite, 1), Release(kHGStreamSuite, 7)}));
  EXPECT_EQ(host.outstanding(), 0);
}

TEST(HostSuiteHandlerTest, RefusedSuiteLeavesEarlierOnesToBeReleased) {
  FakeBasicSuite host;
  host.Refuse(kHGDynamicStreamSuite, FakeBasicSuite::Refusal::kError);
  {
    HostSuiteHandler handler(host.basic());
    handler.StreamSuite7();
    // The refusal leaves the stream suite, acquired earlier, held until the handler's destruction.
    EXPECT_THROW(handler.DynamicStreamSuite2(), FX_Err);
    // A later request asks the host again rather than remembering the refusal.
    EXPECT_THROW(handler.DynamicStreamSuite2(), FX_Err);
  }
  EXPECT_EQ(host.calls().back(), Release(kHGStreamSuite, 7));
  EXPECT_EQ(host.outstanding(), 0);
}

// ScopedHostSuite

struct OutDataFixture : ::testing::Test {
  FakeBasicSuite host;
  FX_InData in_data{};
  FX_OutData out_data{};

  // The flag and the 'x'-filled message buffer make any write to the out data visible.
  void SetUp() override {
    in_data.basic_suiteP = host.basic();
    out_data.out_flags = FX_OutFlag_NON_PARAM_VARY;
    std::memset(out_data.return_msg, 'x', sizeof(out_data.return_msg));
  }

  void ExpectRefusalMessage() const {
    // The error-message flag is added to the flags already set, not written over them.
    EXPECT_EQ(out_data.out_flags, FX_OutFlag_NON_PARAM_VARY | FX_OutFlag_DISPLAY_ERROR_MESSAGE);
    EXPECT_STREQ(out_data.return_msg, "Not able to acquire FX Suite.");
  }
};

using ScopedHostSuiteTest = OutDataFixture;

TEST_F(ScopedHostSuiteTest, HoldsTheSuiteForItsScope) {
  {
    ScopedHostSuite<FX_WorldSuite2> world(&in_data, &out_data, kFXWorldSuite,
                                          kFXWorldSuiteVersion2);
    // get() returns the very record the host handed out.
    EXPECT_EQ(static_cast<const void*>(world.get()), host.SuiteFor(kFXWorldSuite));
    EXPECT_EQ(host.outstanding(), 1);
  }
  EXPECT_EQ(host.calls(),
            (std::vector<std::string>{Acquire(kFXWorldSuite, 2), Release(kFXWorldSuite, 2)}));
  // On success neither the flags nor the message are touched.
  EXPECT_EQ(out_data.out_flags, FX_OutFlag_NON_PARAM_VARY);
  EXPECT_EQ(out_data.return_msg[0], 'x');
}

TEST_F(ScopedHostSuiteTest, RefusalWritesTheMessageSetsTheFlagAndThrows13) {
  for (const auto how : {FakeBasicSuite::Refusal::kError, FakeBasicSuite::Refusal::kNullSuite}) {
    FakeBasicSuite refusing;
    refusing.Refuse(kFXWorldSuite, how);
    // Points the fixture's in data at this round's refusing fake.
    in_data.basic_suiteP = refusing.basic();
    try {
      ScopedHostSuite<FX_WorldSuite2> world(&in_data, &out_data, kFXWorldSuite,
                                            kFXWorldSuiteVersion2);
      ADD_FAILURE() << "no throw";
    } catch (const FX_Err& err) {
      EXPECT_EQ(err, FX_Err_SUITE_REFUSED);
    }
    ExpectRefusalMessage();
    EXPECT_EQ(refusing.outstanding(), 0);
    EXPECT_EQ(refusing.unexpected_releases(), 0);
  }
}

TEST_F(ScopedHostSuiteTest, MissingBasicSuiteIsARefusal) {
  // A null basic suite gets the same message and flag as a refusal, and also throws.
  in_data.basic_suiteP = nullptr;
  EXPECT_THROW(
      ScopedHostSuite<FX_WorldSuite2>(&in_data, &out_data, kFXWorldSuite, kFXWorldSuiteVersion2),
      FX_Err);
  ExpectRefusalMessage();
}

}  // namespace
