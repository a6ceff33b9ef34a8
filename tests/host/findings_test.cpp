// The checks the host makes after every command, each against a module file
// that breaks that one rule on purpose (tests/host/modules/): the host
// reports the rule broken, by the command that broke it, and nothing else.
#include <EGL/egl.h>
#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "host/Host.h"
#include "host/WorldOps.h"

using fxhost::Host;
using testing::ElementsAre;

namespace {

std::string RuleModule(const char* name) {
  return std::string(HOST_RULE_MODULES_DIR) + "/" + name + ".fxm";
}

void RenderOneFrame(Host& host) {
  const fxhost::World input = fxhost::make_test_pattern(8, 4, fxhost::Depth::k8, 4);
  fxhost::World output(8, 4, fxhost::Depth::k8, 4);
  host.render_frame(input, output);
}

struct BrokenRule {
  const char* module;
  bool ownGlContext;
  std::function<void(Host&)> commands;
  const char* finding;
};

void PrintTo(const BrokenRule& rule, std::ostream* out) { *out << rule.module; }

class HostFindingsTest : public ::testing::TestWithParam<BrokenRule> {};

TEST_P(HostFindingsTest, TheOneRuleBrokenIsReportedWithItsCommand) {
  const BrokenRule& rule = GetParam();
  fxhost::HostOptions options;
  options.own_gl_context = rule.ownGlContext;
  Host host(RuleModule(rule.module), options);
  rule.commands(host);
  EXPECT_THAT(host.findings(), ElementsAre(rule.finding));
}

INSTANTIATE_TEST_SUITE_P(
    EachRule, HostFindingsTest,
    ::testing::Values(
        BrokenRule{"SuiteLeftAcquired", false, [](Host& host) { host.about(); },
                   "ABOUT: suite \"FX ANSI Suite\" version 1 acquired 1 time(s) more than "
                   "released"},
        BrokenRule{"ParamNotCheckedIn", false,
                   [](Host& host) {
                     host.params_setup();
                     host.update_params_ui();
                   },
                   "UPDATE_PARAMS_UI: parameter 1 checked out and not checked in"},
        BrokenRule{"ReferenceNotDisposed", false, [](Host& host) { host.update_params_ui(); },
                   "UPDATE_PARAMS_UI: an effect reference was not disposed"},
        BrokenRule{"PaddingWritten", false, RenderOneFrame,
                   "SMART_RENDER: the output's row padding was written"},
        BrokenRule{"ForeignContext", true, [](Host& host) { host.about(); },
                   "ABOUT: the host's OpenGL context is not current after the command"}),
    [](const ::testing::TestParamInfo<BrokenRule>& rule) {
      return std::string(rule.param.module);
    });

// A function the loaded module file exports, or null.
template <typename Function>
Function Exported(const Host& host, const char* name) {
  void* library = dlopen(host.module().path().c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (library == nullptr) return nullptr;
  void* symbol = dlsym(library, name);
  dlclose(library);  // the host's own reference keeps the file loaded
  return reinterpret_cast<Function>(symbol);
}

// A module that leaves a context of its own current: the host reports it
// after that command, and makes its own context current again before the
// next, which then starts on the host's context and breaks nothing.
TEST(HostFindings, TheNextCommandStartsOnTheHostsContextAgain) {
  fxhost::HostOptions options;
  options.own_gl_context = true;
  Host host(RuleModule("ForeignContext"), options);
  const auto ownContext = Exported<void* (*)()>(host, "ForeignContextModuleOwnContext");
  const auto atEntry = Exported<void* (*)()>(host, "ForeignContextModuleContextAtEntry");
  ASSERT_NE(ownContext, nullptr);
  ASSERT_NE(atEntry, nullptr);

  ASSERT_TRUE(host.about().ok());
  const EGLContext hostContext = atEntry();
  ASSERT_NE(hostContext, EGL_NO_CONTEXT) << "the host's context, current at About";
  ASSERT_NE(ownContext(), EGL_NO_CONTEXT);
  ASSERT_NE(ownContext(), hostContext);
  EXPECT_EQ(eglGetCurrentContext(), ownContext()) << "left current by About";

  host.clear_findings();
  ASSERT_TRUE(host.update_params_ui().ok());
  EXPECT_EQ(atEntry(), hostContext) << "the UI update starts on the host's context";
  EXPECT_EQ(eglGetCurrentContext(), hostContext);
  EXPECT_THAT(host.findings(), ElementsAre()) << "the UI update broke no rule";
}

}  // namespace
