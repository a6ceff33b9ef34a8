// A basic suite that hands out dummy suites by name and version, records
// every acquire and release, and refuses what a test asks it to.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sdk/FX_Interface.h"

class FakeBasicSuite {
 public:
  enum class Refusal {
    kNone,
    kError,      // AcquireSuite returns an error
    kNullSuite,  // AcquireSuite succeeds but hands out null, acquiring nothing
  };

  FakeBasicSuite();
  ~FakeBasicSuite();

  const FX_BasicSuite* basic() const { return &basic_; }

  // Refuses every later acquisition of this suite name.
  void Refuse(const std::string& name, Refusal how) {
    refused_name_ = name;
    refusal_ = how;
  }

  // "acquire NAME VERSION" and "release NAME VERSION", in call order.
  const std::vector<std::string>& calls() const { return calls_; }
  // Successful acquisitions minus releases, over all suites.
  int outstanding() const { return outstanding_; }
  // Releases of a suite this host refused or handed out as null.
  int unexpected_releases() const { return unexpected_releases_; }
  // The dummy suite record handed out for a name.
  const void* SuiteFor(const std::string& name) const;

 private:
  static FX_Err Acquire(const char* name, std::int32_t version, const void** suite);
  static FX_Err Release(const char* name, std::int32_t version);

  static FakeBasicSuite* current_;
  FakeBasicSuite* previous_ = nullptr;
  FX_BasicSuite basic_{};
  std::vector<std::string> calls_;
  std::string refused_name_;
  Refusal refusal_ = Refusal::kNone;
  int outstanding_ = 0;
  int unexpected_releases_ = 0;
  unsigned char dummy_suites_[16][64]{};
  std::vector<std::string> names_;
};
