/*
 * Acquires one host suite by name and version for ScopedHostSuite and releases it at scope end.
 * Each kind of refusal goes through one helper that writes the fixed refusal text and throws
 * FX_Err_SUITE_REFUSED.
 */
#include "sdk/HostErrorCode.h"
#include "sdk/SuiteHandler.h"

namespace {

[[noreturn]] void RefuseScopedSuite(FX_OutData* out_data) {
  ThrowHostErrorWithMessage(FX_Err_SUITE_REFUSED, out_data, kSuiteRefusedMessage);
}

}  // namespace

const void* AcquireScopedSuite(const FX_InData* in_data, FX_OutData* out_data, const char* name,
                               std::int32_t version) {
  const FX_BasicSuite* basic = in_data != nullptr ? in_data->basic_suiteP : nullptr;
  if (basic == nullptr || basic->AcquireSuite == nullptr) {
    RefuseScopedSuite(out_data);
  }
  const void* suite = nullptr;
  if (basic->AcquireSuite(name, version, &suite) != FX_Err_NONE) {
    RefuseScopedSuite(out_data);
  }
  if (suite == nullptr) {
    // A success without a suite acquired nothing: there is nothing to give back.
    RefuseScopedSuite(out_data);
  }
  return suite;
}

void ReleaseScopedSuite(const FX_InData* in_data, const char* name, std::int32_t version) noexcept {
  // in_data is not checked here: a ScopedHostSuite exists only after acquisition succeeded, which
  // needs a non-null in_data.
  const FX_BasicSuite* basic = in_data->basic_suiteP;
  if (basic != nullptr && basic->ReleaseSuite != nullptr) {
    basic->ReleaseSuite(name, version);
  }
}
