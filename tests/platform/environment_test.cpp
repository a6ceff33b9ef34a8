// Failures and the extension string set through the environment, read once
// at the first platform call: so the case runs in a process of its own,
// which makes no other call before.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "tests/platform/support/PlatformTestSupport.h"
#include "tests/support/own_process/OwnProcess.h"

namespace {

void SettingsAreReadAtTheFirstCall() {
  setenv("SNOOZLE_PLATFORM_FAULTS",
         "GetModuleHandleA@2,LoadCursorA@1+,bad,@3,GetStockObject@x,GetStockObject@0", 1);
  setenv("SNOOZLE_WGL_EXTENSIONS", "WGL_ARB_extensions_string", 1);

  EXPECT_NE(GetModuleHandleA(nullptr), nullptr);
  EXPECT_EQ(GetModuleHandleA(nullptr), nullptr);
  EXPECT_NE(GetModuleHandleA(nullptr), nullptr);
  EXPECT_EQ(LoadCursorA(nullptr, IDC_ARROW), nullptr);
  EXPECT_EQ(LoadCursorA(nullptr, IDC_ARROW), nullptr);
  EXPECT_NE(GetStockObject(BLACK_BRUSH), nullptr);

  platform_test::HiddenSurface surface(platform_test::NextClassName());
  HGLRC context = wglCreateContext(surface.deviceContext());
  ASSERT_TRUE(wglMakeCurrent(surface.deviceContext(), context));
  const auto extensions = reinterpret_cast<PFNWGLGETEXTENSIONSSTRINGARBPROC>(
      wglGetProcAddress("wglGetExtensionsStringARB"));
  ASSERT_NE(extensions, nullptr);
  EXPECT_STREQ(extensions(surface.deviceContext()), "WGL_ARB_extensions_string");
  wglMakeCurrent(nullptr, nullptr);
  wglDeleteContext(context);

  // Read once: changing the environment later changes nothing.
  setenv("SNOOZLE_PLATFORM_FAULTS", "GetStockObject@1+", 1);
  EXPECT_NE(GetStockObject(BLACK_BRUSH), nullptr);
}

TEST(EnvironmentTest, SettingsAreReadAtTheFirstCall) {
  EXPECT_PASSES_IN_OWN_PROCESS(SettingsAreReadAtTheFirstCall);
}

}  // namespace
