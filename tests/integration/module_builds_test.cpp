// The shipped module and its test build: the same code, but only the test
// build takes platform settings from the environment and exports the probe
// of its load counters. A user who happens to set the test variables must
// not be able to make the shipped module's renders fail.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "host/Host.h"
#include "host/ModuleFile.h"
#include "host/WorldOps.h"
#include "tests/support/host_fixtures/ModuleProbe.h"

namespace {

// Every context creation and pixel format refused, and no WGL extension:
// a module that reads these cannot open any context.
const bool kSettingsSet =
    setenv("SNOOZLE_PLATFORM_FAULTS", "ChoosePixelFormat@1+,wglCreateContext@1+", 1) == 0 &&
    setenv("SNOOZLE_WGL_EXTENSIONS", "WGL_ARB_extensions_string", 1) == 0;

fxhost::FrameResult RenderOneGpuFrame(fxhost::Host& host) {
  host.set_param("CPU Load", 1);
  host.set_param("GPU Load", 1);
  const fxhost::World input = fxhost::make_test_pattern(16, 8, fxhost::Depth::k8);
  fxhost::World output = input;
  return host.render_frame(input, output);
}

TEST(ShippedModule, IgnoresTheTestSettingsAndExportsNoProbe) {
  ASSERT_TRUE(kSettingsSet);
  fxhost::Host host(SNOOZLE_SHIPPED_MODULE_PATH);
  EXPECT_EQ(host.global_setup().err, FX_Err_NONE);
  ASSERT_TRUE(host.params_setup().ok());
  const fxhost::FrameResult frame = RenderOneGpuFrame(host);
  EXPECT_TRUE(frame.ok()) << frame.failed_or_last().return_msg;
  EXPECT_FALSE(ModuleProbe::Exported(SNOOZLE_SHIPPED_MODULE_PATH));
}

// The names the module's dynamic symbol table holds (what it imports and
// exports), each a whole string of the table: the table begins with an
// empty string and ends every name with a null.
std::set<std::string> DynamicSymbolNames(const char* path) {
  const std::vector<uint8_t> file = fxhost::read_file_bytes(path);
  const fxhost::ByteSpanResult table = fxhost::find_elf_section(file, ".dynstr");
  std::set<std::string> names;
  if (!table.ok()) return names;
  std::string name;
  for (const uint8_t byte : table.bytes) {
    if (byte != 0) {
      name += static_cast<char>(byte);
    } else if (!name.empty()) {
      names.insert(std::exchange(name, {}));
    }
  }
  return names;
}

TEST(ShippedModule, ImportsNoWayToReadTheEnvironmentAndExportsNoProbe) {
  const std::set<std::string> shipped = DynamicSymbolNames(SNOOZLE_SHIPPED_MODULE_PATH);
  ASSERT_TRUE(shipped.count("EntryPointFunc"));
  const std::set<std::string> testBuild = DynamicSymbolNames(SNOOZLE_MODULE_PATH);
  for (const char* name :
       {"getenv", "secure_getenv", "environ", "SnoozleReadTestProbe", "SnoozleResetTestProbe"}) {
    EXPECT_FALSE(shipped.count(name)) << name;
  }
  // The test build's table shows the check can see such names.
  for (const char* name : {"getenv", "SnoozleReadTestProbe", "SnoozleResetTestProbe"}) {
    EXPECT_TRUE(testBuild.count(name)) << name;
  }
}

TEST(TestBuildOfTheModule, TakesTheTestSettingsAndCountsItsLoads) {
  ASSERT_TRUE(kSettingsSet);
  fxhost::Host host(SNOOZLE_MODULE_PATH);
  EXPECT_EQ(host.global_setup().err, FX_Err_OUT_OF_MEMORY);
  ASSERT_TRUE(host.params_setup().ok());
  ASSERT_TRUE(ModuleProbe::Exported(SNOOZLE_MODULE_PATH));
  const ModuleProbe probe(SNOOZLE_MODULE_PATH);
  const SnoozleTestProbe before = probe.Read();

  const fxhost::FrameResult frame = RenderOneGpuFrame(host);
  EXPECT_EQ(frame.render.err, FX_Err_OUT_OF_MEMORY);
  const SnoozleTestProbe after = probe.Read();
  EXPECT_EQ(after.busyLoops - before.busyLoops, 1u);
  EXPECT_EQ(after.busyLoopSteps - before.busyLoopSteps, 999'998u);
}

}  // namespace
