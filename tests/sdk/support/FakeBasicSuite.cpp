/*
 * Gives a plain function table static AcquireSuite and ReleaseSuite callbacks that report to
 * current_, the most recently constructed live fake. Each fake restores its predecessor on
 * destruction, so fakes must be destroyed in reverse order of construction.
 */
#include "tests/sdk/support/FakeBasicSuite.h"

#include <algorithm>

FakeBasicSuite* FakeBasicSuite::current_ = nullptr;

FakeBasicSuite::FakeBasicSuite() {
  basic_.AcquireSuite = &FakeBasicSuite::Acquire;
  basic_.ReleaseSuite = &FakeBasicSuite::Release;
  previous_ = current_;
  current_ = this;
}

FakeBasicSuite::~FakeBasicSuite() { current_ = previous_; }

const void* FakeBasicSuite::SuiteFor(const std::string& name) const {
  const auto found = std::find(names_.begin(), names_.end(), name);
  // A name's position in names_ selects its dummy record, so every acquisition of that name yields
  // the same address.
  return found == names_.end() ? nullptr : dummy_suites_[found - names_.begin()];
}

FX_Err FakeBasicSuite::Acquire(const char* name, std::int32_t version, const void** suite) {
  FakeBasicSuite& self = *current_;
  self.calls_.push_back("acquire " + std::string(name) + " " + std::to_string(version));
  if (self.refused_name_ == name && self.refusal_ == Refusal::kError) {
    *suite = nullptr;
    return FX_Err_BAD_CALLBACK_PARAM;
  }
  if (self.refused_name_ == name && self.refusal_ == Refusal::kNullSuite) {
    // Success without a suite: nothing acquired, nothing to release.
    *suite = nullptr;
    return FX_Err_NONE;
  }
  ++self.outstanding_;
  // A name is added only on its first successful acquisition, which fixes its record.
  if (self.SuiteFor(name) == nullptr) {
    self.names_.emplace_back(name);
  }
  *suite = self.SuiteFor(name);
  return FX_Err_NONE;
}

FX_Err FakeBasicSuite::Release(const char* name, std::int32_t version) {
  FakeBasicSuite& self = *current_;
  self.calls_.push_back("release " + std::string(name) + " " + std::to_string(version));
  if (self.refused_name_ == name) {
    ++self.unexpected_releases_;
  }
  // Counted down for refused names too; unexpected_releases_ reports those separately.
  --self.outstanding_;
  return FX_Err_NONE;
}
