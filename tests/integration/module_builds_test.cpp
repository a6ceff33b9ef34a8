// The shipped module and its test build: the same code, but only the test
// build takes platform settings from the environment and exports the probe
// of its load counters. A user who happens to set the test variables must
// not be able to make the shipped module's renders fail.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Host.h"
#include "TestProbe.h"
#include "WorldOps.h"

namespace {

// Every context creation and pixel format refused, and no WGL extension:
// a module that reads these cannot open any context.
const bool kSettingsSet =
    setenv("SNOOZLE_PLATFORM_FAULTS", "ChoosePixelFormat@1+,wglCreateContext@1+", 1) == 0 &&
    setenv("SNOOZLE_WGL_EXTENSIONS", "WGL_ARB_extensions_string", 1) == 0;

// The probe of a loaded module, or null when it exports none.
SnoozleReadTestProbeFunc FindProbe(const char* path) {
  void* library = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
  if (library == nullptr) {
    return nullptr;
  }
  auto probe = reinterpret_cast<SnoozleReadTestProbeFunc>(dlsym(library, "SnoozleReadTestProbe"));
  dlclose(library);
  return probe;
}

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
  EXPECT_EQ(FindProbe(SNOOZLE_SHIPPED_MODULE_PATH), nullptr);
}

TEST(TestBuildOfTheModule, TakesTheTestSettingsAndCountsItsLoads) {
  ASSERT_TRUE(kSettingsSet);
  fxhost::Host host(SNOOZLE_MODULE_PATH);
  EXPECT_EQ(host.global_setup().err, FX_Err_OUT_OF_MEMORY);
  ASSERT_TRUE(host.params_setup().ok());
  const SnoozleReadTestProbeFunc probe = FindProbe(SNOOZLE_MODULE_PATH);
  ASSERT_NE(probe, nullptr);
  SnoozleTestProbe before{};
  probe(&before);

  const fxhost::FrameResult frame = RenderOneGpuFrame(host);
  EXPECT_EQ(frame.render.err, FX_Err_OUT_OF_MEMORY);
  SnoozleTestProbe after{};
  probe(&after);
  EXPECT_EQ(after.busyLoops - before.busyLoops, 1u);
  EXPECT_EQ(after.busyLoopSteps - before.busyLoopSteps, 999'998u);
}

}  // namespace
