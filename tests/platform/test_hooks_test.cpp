// The test hooks: chosen calls fail, calls are counted and logged, the
// extension string is replaced, and Reset forgets it all.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "tests/platform/support/PlatformTestSupport.h"

using namespace platform_test;

namespace {

// Hook state outlives a single test, so it is cleared both before and after each one to keep
// failures, counts and records from reaching the next.
class TestHooksTest : public ::testing::Test {
 protected:
  void SetUp() override { platform_hooks::Reset(); }
  void TearDown() override { platform_hooks::Reset(); }
};

TEST_F(TestHooksTest, NthCallFailsAndOnlyThatOne) {
  platform_hooks::FailCall("GetModuleHandleA", 2);
  EXPECT_NE(GetModuleHandleA(nullptr), nullptr);
  // Only the second call fails; the failed call is still counted, which makes the total 3.
  EXPECT_EQ(GetModuleHandleA(nullptr), nullptr);
  EXPECT_NE(GetModuleHandleA(nullptr), nullptr);
  EXPECT_EQ(platform_hooks::CallCount("GetModuleHandleA"), 3);
}

TEST_F(TestHooksTest, FromThenOnEveryCallFails) {
  EXPECT_NE(GetModuleHandleA(nullptr), nullptr);
  // Counted from when the failure is set.
  platform_hooks::FailCall("GetModuleHandleA", 2, true);
  // This is call one since the failure was set, so it succeeds; calls two and three both fail.
  EXPECT_NE(GetModuleHandleA(nullptr), nullptr);
  EXPECT_EQ(GetModuleHandleA(nullptr), nullptr);
  EXPECT_EQ(GetModuleHandleA(nullptr), nullptr);
  platform_hooks::Reset();
  EXPECT_NE(GetModuleHandleA(nullptr), nullptr);
}

TEST_F(TestHooksTest, FailedCallHasNoEffect) {
  const std::string className = NextClassName();
  WNDCLASSEXA windowClass{};
  windowClass.cbSize = sizeof(WNDCLASSEXA);
  windowClass.lpfnWndProc = DefWindowProcA;
  windowClass.lpszClassName = className.c_str();
  // A failed call changes nothing: the class stays unregistered, so the retry registers it, and
  // the failed unregister leaves it for the next call to remove.
  platform_hooks::FailCall("RegisterClassExA", 1);
  EXPECT_EQ(RegisterClassExA(&windowClass), 0);
  EXPECT_NE(RegisterClassExA(&windowClass), 0);
  platform_hooks::FailCall("UnregisterClassA", 1);
  EXPECT_FALSE(UnregisterClassA(className.c_str(), nullptr));
  EXPECT_TRUE(UnregisterClassA(className.c_str(), nullptr));
}

TEST_F(TestHooksTest, CallsAreLoggedInOrderWhileRecording) {
  // Counted though not recorded, like the call after recording stops: together they make the count
  // 2.
  GetModuleHandleA(nullptr);
  platform_hooks::RecordCalls(true);
  LoadCursorA(nullptr, IDC_ARROW);
  GetStockObject(BLACK_BRUSH);
  wglGetCurrentContext();
  platform_hooks::RecordCalls(false);
  GetModuleHandleA(nullptr);
  EXPECT_EQ(platform_hooks::RecordedCalls(),
            (std::vector<std::string>{"LoadCursorA", "GetStockObject", "wglGetCurrentContext"}));
  EXPECT_EQ(platform_hooks::CallCount("GetModuleHandleA"), 2);
  // A name that was never called counts 0 rather than failing.
  EXPECT_EQ(platform_hooks::CallCount("NeverCalled"), 0);
  platform_hooks::Reset();
  EXPECT_TRUE(platform_hooks::RecordedCalls().empty());
}

TEST_F(TestHooksTest, ExtensionStringIsReplacedUntilReset) {
  HiddenSurface surface(NextClassName());
  HGLRC context = wglCreateContext(surface.deviceContext());
  ASSERT_TRUE(wglMakeCurrent(surface.deviceContext(), context));
  const auto extensions = reinterpret_cast<PFNWGLGETEXTENSIONSSTRINGARBPROC>(
      wglGetProcAddress("wglGetExtensionsStringARB"));
  ASSERT_NE(extensions, nullptr);
  // The pointer was fetched before the replacement and still returns it, so the string is read at
  // each call, not when the entry point is fetched.
  platform_hooks::SetWglExtensions("WGL_EXT_only");
  EXPECT_STREQ(extensions(surface.deviceContext()), "WGL_EXT_only");
  platform_hooks::Reset();
  // The trailing space requires the entry to be followed by a separator, so a longer name that
  // merely starts with it would not match.
  EXPECT_NE(std::strstr(extensions(surface.deviceContext()), "WGL_ARB_create_context "), nullptr);
  wglMakeCurrent(nullptr, nullptr);
  wglDeleteContext(context);
}

// The observer hears each call before it counts, and may hold the calling
// thread there while other threads go on calling the platform.
TEST_F(TestHooksTest, ObserverHearsEveryCallBeforeItCountsAndMayHoldIt) {
  std::vector<std::string> heard;
  platform_hooks::ObserveCalls([&](const std::string& function) { heard.push_back(function); });
  GetModuleHandleA(nullptr);
  LoadCursorA(nullptr, IDC_ARROW);
  // A null observer stops observing, so the GetStockObject call below is not heard.
  platform_hooks::ObserveCalls(nullptr);
  GetStockObject(BLACK_BRUSH);
  EXPECT_EQ(heard, (std::vector<std::string>{"GetModuleHandleA", "LoadCursorA"}));

  std::mutex mutex;
  std::condition_variable changed;
  bool held = false;
  bool release = false;
  // Only LoadCursorA is held; every other call, on any thread, returns from the observer at once.
  platform_hooks::ObserveCalls([&](const std::string& function) {
    if (function != "LoadCursorA") return;
    std::unique_lock lock(mutex);
    held = true;
    changed.notify_all();
    // Tells the main thread the call is held, then waits under the same mutex until release is
    // set.
    changed.wait(lock, [&] { return release; });
  });
  std::thread holder([] { LoadCursorA(nullptr, IDC_ARROW); });
  {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return held; });
  }
  // Only the LoadCursorA call at the top of the test is counted; the held one is not counted yet.
  EXPECT_EQ(platform_hooks::CallCount("LoadCursorA"), 1) << "not counted while held";
  EXPECT_NE(GetModuleHandleA(nullptr), nullptr) << "other calls go on meanwhile";
  {
    std::lock_guard lock(mutex);
    release = true;
  }
  // Notified after the lock is dropped; the predicate wait still sees release because it was set
  // under the mutex.
  changed.notify_all();
  holder.join();
  EXPECT_EQ(platform_hooks::CallCount("LoadCursorA"), 2);
}

}  // namespace
