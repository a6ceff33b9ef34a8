// A headless host with the built module loaded, globally set up and its
// parameters declared, ready for the effect's command tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/CallNames.h"
#include "host/Host.h"
#include "host/WorldOps.h"
#include "tests/support/host_fixtures/ModuleProbe.h"

class EffectHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_ = std::make_unique<fxhost::Host>(SNOOZLE_MODULE_PATH);
    ASSERT_TRUE(host_->global_setup().ok());
    ASSERT_TRUE(host_->params_setup().ok());
    host_->set_param("CPU Load", 0);
    StartFresh();
  }

  void TearDown() override {
    if (host_) {
      EXPECT_EQ(host_->findings(), std::vector<std::string>{}) << "after the test's commands";
    }
  }

  // Forgets the calls and fault counts of set-up.
  void StartFresh() {
    host_->log().clear();
    host_->faults().reset();
  }

  // The logged calls of the named functions, in order, as "name" or
  // "name:index" when the call carries an index.
  std::vector<std::string> Calls(std::initializer_list<std::string_view> functions) const {
    std::vector<std::string> calls;
    for (const auto& record : host_->log().records_of(functions)) {
      const auto index = record.arg("index");
      calls.push_back(index ? record.function + ":" + std::to_string(*index) : record.function);
    }
    return calls;
  }

  std::size_t Count(std::string_view function) const { return host_->log().count(function); }

  fxhost::Host& host() { return *host_; }

 private:
  std::unique_ptr<fxhost::Host> host_;
};

// The same host, with the probe of the module's test build at hand to read
// its load counters around a small frame.
class ProbedHostTest : public EffectHostTest {
 protected:
  void SetUp() override {
    EffectHostTest::SetUp();
    probe_.emplace(SNOOZLE_MODULE_PATH);
  }

  SnoozleTestProbe Counters() const { return probe_->Read(); }

  fxhost::FrameResult RenderSmallFrame() {
    const fxhost::World input = fxhost::make_test_pattern(8, 8, fxhost::Depth::k8);
    fxhost::World output(8, 8, fxhost::Depth::k8);
    return host().render_frame(input, output);
  }

 private:
  std::optional<ModuleProbe> probe_;
};
