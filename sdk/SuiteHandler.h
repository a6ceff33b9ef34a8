// Suite acquisition for the effect's commands.
//
// HostSuiteHandler: one per command. Each suite is acquired from the basic
// suite the first time it is asked for and released when the handler ends.
// A null basic suite throws FX_Err_MISSING_SUITE (516) at construction; a
// suite the host refuses (an error or a null suite) throws 516 at first use.
//
// ScopedHostSuite<Suite>: one suite held for one scope. A refusal sets the
// out-data's error-message flag, writes "Not able to acquire FX Suite."
// into its return message and throws FX_Err_SUITE_REFUSED (13).
//
// Errors are thrown as the value of an FX_Err (HostErrorCode.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "sdk/FX_Interface.h"

class HostSuiteHandler {
 public:
  explicit HostSuiteHandler(const FX_BasicSuite* basic_suite);
  ~HostSuiteHandler();

  HostSuiteHandler(const HostSuiteHandler&) = delete;
  HostSuiteHandler& operator=(const HostSuiteHandler&) = delete;
  HostSuiteHandler(HostSuiteHandler&&) = delete;
  HostSuiteHandler& operator=(HostSuiteHandler&&) = delete;

  // Each accessor acquires its suite on first use and returns the same
  // pointer afterwards. Never returns null: a refusal throws 516.
  const FX_ANSICallbacksSuite1* ANSICallbacksSuite1();
  const HG_FXInterfaceSuite1* FXInterfaceSuite1();
  const HG_StreamSuite7* StreamSuite7();
  const HG_DynamicStreamSuite2* DynamicStreamSuite2();
  const FX_ParamUtilsSuite3* ParamUtilsSuite3();
  const HG_EffectSuite2* EffectSuite2();
  const FX_WorldSuite2* WorldSuite2();
  const FX_IterateFloatSuite1* IterateFloatSuite1();

 private:
  enum Kind : std::size_t {
    kANSI,
    kFXInterface,
    kStream,
    kDynamicStream,
    kParamUtils,
    kEffect,
    kWorld,
    kIterateFloat,
    kKindCount
  };

  const void* Suite(Kind kind);

  const FX_BasicSuite* basic_suite_;
  std::array<const void*, kKindCount> suites_{};
  // Kinds in the order they were acquired; released in reverse.
  std::array<Kind, kKindCount> acquired_order_{};
  std::size_t acquired_count_ = 0;
};

// Acquires one suite for ScopedHostSuite; on refusal writes the message and
// flag into out_data and throws 13. Releases it again with ReleaseScopedSuite.
const void* AcquireScopedSuite(const FX_InData* in_data, FX_OutData* out_data, const char* name,
                               std::int32_t version);
void ReleaseScopedSuite(const FX_InData* in_data, const char* name, std::int32_t version) noexcept;

template <typename SuiteType>
class ScopedHostSuite {
 public:
  ScopedHostSuite(const FX_InData* in_data, FX_OutData* out_data, const char* name,
                  std::int32_t version)
      : in_data_(in_data),
        name_(name),
        version_(version),
        suite_(
            static_cast<const SuiteType*>(AcquireScopedSuite(in_data, out_data, name, version))) {}
  ~ScopedHostSuite() { ReleaseScopedSuite(in_data_, name_, version_); }

  ScopedHostSuite(const ScopedHostSuite&) = delete;
  ScopedHostSuite& operator=(const ScopedHostSuite&) = delete;
  ScopedHostSuite(ScopedHostSuite&&) = delete;
  ScopedHostSuite& operator=(ScopedHostSuite&&) = delete;

  const SuiteType* get() const { return suite_; }
  const SuiteType* operator->() const { return suite_; }

 private:
  const FX_InData* in_data_;
  const char* name_;
  std::int32_t version_;
  const SuiteType* suite_;
};

// The text a refused scoped suite leaves in the out-data's return message.
inline constexpr char kSuiteRefusedMessage[] = "Not able to acquire FX Suite.";
