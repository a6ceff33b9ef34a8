// The shipped module and its test build: the same code, but only the test
// build takes platform settings from the environment and exports the probe
// of its load counters. A user who happens to set the test variables must
// not be able to make the shipped module's renders fail.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Host.h"
#include "ModuleFile.h"
#include "ModuleProbe.h"
#include "WorldOps.h"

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

// The names the module's dynamic symbol table holds: what it imports and
// exports.
std::string DynamicSymbolNames(const char* path) {
  const std::vector<uint8_t> file = fxhost::read_file_bytes(path);
  const fxhost::ByteSpanResult names = fxhost::find_elf_section(file, ".dynstr");
  return names.ok() ? std::string(names.bytes.begin(), names.bytes.end()) : std::string();
}

TEST(ShippedModule, ImportsNoWayToReadTheEnvironment) {
  const std::string shipped = DynamicSymbolNames(SNOOZLE_SHIPPED_MODULE_PATH);
  ASSERT_NE(shipped.find(std::string("EntryPointFunc\0", 15)), std::string::npos);
  for (const char* name : {"getenv", "secure_getenv", "environ", "SnoozleReadTestProbe"}) {
    EXPECT_EQ(shipped.find(std::string("\0") + name + '\0'), std::string::npos) << name;
  }
  // The test build's table shows the check can see such a name.
  EXPECT_NE(DynamicSymbolNames(SNOOZLE_MODULE_PATH).find(std::string("\0getenv\0", 8)),
            std::string::npos);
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
