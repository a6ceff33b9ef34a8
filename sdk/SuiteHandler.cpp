/*
 * Acquires host suites lazily for one command and releases them when the handler ends. A name
 * table indexed by Kind gives each accessor the suite name and version it asks for. Suite caches
 * each acquired pointer in suites_ and appends its kind to acquired_order_. The destructor walks
 * that list backwards, so suites are released in the reverse of their acquisition order. Every
 * failure to obtain a suite throws FX_Err_MISSING_SUITE.
 */
#include "sdk/SuiteHandler.h"

#include "sdk/HostErrorCode.h"

namespace {

struct SuiteName {
  const char* name;
  std::int32_t version;
};

// Indexed by HostSuiteHandler's kinds.
constexpr SuiteName kSuiteNames[] = {
    {kFXANSISuite, kFXANSISuiteVersion1},
    {kHGFXInterfaceSuite, kHGFXInterfaceSuiteVersion1},
    {kHGStreamSuite, kHGStreamSuiteVersion7},
    {kHGDynamicStreamSuite, kHGDynamicStreamSuiteVersion2},
    {kFXParamUtilsSuite, kFXParamUtilsSuiteVersion3},
    {kHGEffectSuite, kHGEffectSuiteVersion2},
    {kFXWorldSuite, kFXWorldSuiteVersion2},
    {kFXIterateFloatSuite, kFXIterateFloatSuiteVersion1},
};

}  // namespace

HostSuiteHandler::HostSuiteHandler(const FX_BasicSuite* basic_suite) : basic_suite_(basic_suite) {
  if (basic_suite_ == nullptr) {
    ThrowHostError(FX_Err_MISSING_SUITE);
  }
}

HostSuiteHandler::~HostSuiteHandler() {
  while (acquired_count_ > 0) {
    // The pre-decrement reads the last recorded kind and shrinks the count at once: count 2 with
    // order {kStream, kWorld} releases kWorld, then kStream.
    const SuiteName& suite = kSuiteNames[acquired_order_[--acquired_count_]];
    if (basic_suite_->ReleaseSuite != nullptr) {
      basic_suite_->ReleaseSuite(suite.name, suite.version);
    }
  }
}

const void* HostSuiteHandler::Suite(Kind kind) {
  // A cached pointer is returned without another AcquireSuite, so each suite is acquired at most
  // once per handler and released once.
  if (suites_[kind] != nullptr) {
    return suites_[kind];
  }
  if (basic_suite_->AcquireSuite == nullptr) {
    ThrowHostError(FX_Err_MISSING_SUITE);
  }
  const SuiteName& suite = kSuiteNames[kind];
  const void* acquired = nullptr;
  const FX_Err err = basic_suite_->AcquireSuite(suite.name, suite.version, &acquired);
  if (err != FX_Err_NONE) {
    ThrowHostError(FX_Err_MISSING_SUITE);
  }
  if (acquired == nullptr) {
    // A success without a suite acquired nothing: there is nothing to give back.
    ThrowHostError(FX_Err_MISSING_SUITE);
  }
  suites_[kind] = acquired;
  // acquired_count_ cannot pass kKindCount, because a kind is recorded only on its first
  // successful acquisition.
  acquired_order_[acquired_count_++] = kind;
  return acquired;
}

const FX_ANSICallbacksSuite1* HostSuiteHandler::ANSICallbacksSuite1() {
  return static_cast<const FX_ANSICallbacksSuite1*>(Suite(kANSI));
}
const HG_FXInterfaceSuite1* HostSuiteHandler::FXInterfaceSuite1() {
  return static_cast<const HG_FXInterfaceSuite1*>(Suite(kFXInterface));
}
const HG_StreamSuite7* HostSuiteHandler::StreamSuite7() {
  return static_cast<const HG_StreamSuite7*>(Suite(kStream));
}
const HG_DynamicStreamSuite2* HostSuiteHandler::DynamicStreamSuite2() {
  return static_cast<const HG_DynamicStreamSuite2*>(Suite(kDynamicStream));
}
const FX_ParamUtilsSuite3* HostSuiteHandler::ParamUtilsSuite3() {
  return static_cast<const FX_ParamUtilsSuite3*>(Suite(kParamUtils));
}
const HG_EffectSuite2* HostSuiteHandler::EffectSuite2() {
  return static_cast<const HG_EffectSuite2*>(Suite(kEffect));
}
const FX_WorldSuite2* HostSuiteHandler::WorldSuite2() {
  return static_cast<const FX_WorldSuite2*>(Suite(kWorld));
}
const FX_IterateFloatSuite1* HostSuiteHandler::IterateFloatSuite1() {
  return static_cast<const FX_IterateFloatSuite1*>(Suite(kIterateFloat));
}
