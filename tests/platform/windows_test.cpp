// Window classes, hidden windows, device contexts and pixel formats.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "tests/platform/support/PlatformTestSupport.h"

using namespace platform_test;

namespace {

// A class with only size, procedure and name filled in; tests change one field of a copy to see
// registration refuse it.
WNDCLASSEXA ClassNamed(const char* name) {
  WNDCLASSEXA windowClass{};
  windowClass.cbSize = sizeof(WNDCLASSEXA);
  windowClass.lpfnWndProc = DefWindowProcA;
  windowClass.lpszClassName = name;
  return windowClass;
}

// An 8 by 8 window with no parent; only the thread that calls this may later destroy it.
HWND WindowOf(const char* className) {
  return CreateWindowExA(0, className, "w", 0, 0, 0, 8, 8, nullptr, nullptr, nullptr, nullptr);
}

// before_ is taken when the fixture is built and compared again at the end, so each test must
// destroy, release and unregister whatever it made.
class WindowsTest : public ::testing::Test {
 protected:
  void SetUp() override { platform_hooks::Reset(); }
  void TearDown() override { EXPECT_EQ(platform_hooks::CountLiveObjects(), before_); }
  platform_hooks::LiveObjects before_ = platform_hooks::CountLiveObjects();
};

TEST_F(WindowsTest, ClassStructureHasTheWindowsSize) {
  // The structures must have these sizes; cbSize and nSize are checked against them, so the values
  // 48 and 8 used below are refused.
  EXPECT_EQ(sizeof(WNDCLASSEXA), 80u);
  EXPECT_EQ(sizeof(PIXELFORMATDESCRIPTOR), 40u);
}

TEST_F(WindowsTest, TakenNameIsRefusedWhateverItsCase) {
  const WNDCLASSEXA windowClass = ClassNamed("WindowsTestClass");
  EXPECT_NE(RegisterClassExA(&windowClass), 0);
  EXPECT_EQ(RegisterClassExA(&windowClass), 0);
  const WNDCLASSEXA upper = ClassNamed("WINDOWSTESTCLASS");
  // Names compare without regard to case: the upper-case name counts as taken, and the lower-case
  // one unregisters the original, after which its own spelling finds nothing.
  EXPECT_EQ(RegisterClassExA(&upper), 0);
  EXPECT_TRUE(UnregisterClassA("windowstestclass", nullptr));
  EXPECT_FALSE(UnregisterClassA("WindowsTestClass", nullptr));
}

TEST_F(WindowsTest, MalformedClassesAreRefused) {
  WNDCLASSEXA noName = ClassNamed(nullptr);
  WNDCLASSEXA emptyName = ClassNamed("");
  WNDCLASSEXA wrongSize = ClassNamed("WrongSize");
  wrongSize.cbSize = 48;
  WNDCLASSEXA noProcedure = ClassNamed("NoProcedure");
  noProcedure.lpfnWndProc = nullptr;
  // 256 characters, which registration refuses as too long.
  const std::string tooLong(256, 'x');
  WNDCLASSEXA longName = ClassNamed(tooLong.c_str());
  for (const WNDCLASSEXA* windowClass :
       {&noName, &emptyName, &wrongSize, &noProcedure, &longName}) {
    EXPECT_EQ(RegisterClassExA(windowClass), 0);
  }
  EXPECT_EQ(RegisterClassExA(nullptr), 0);
  EXPECT_FALSE(UnregisterClassA("", nullptr));
  EXPECT_FALSE(UnregisterClassA(nullptr, nullptr));
}

TEST_F(WindowsTest, ClassWithALiveWindowStaysRegistered) {
  const WNDCLASSEXA windowClass = ClassNamed("LiveWindowClass");
  ASSERT_NE(RegisterClassExA(&windowClass), 0);
  HWND window = WindowOf("LiveWindowClass");
  ASSERT_NE(window, nullptr);
  // Cleared first, so the code read after the call is that call's own.
  SetLastError(0);
  EXPECT_FALSE(UnregisterClassA("LiveWindowClass", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_CLASS_HAS_WINDOWS);
  EXPECT_TRUE(DestroyWindow(window));
  // The handle is dead after the first destroy, so the second fails with an invalid-handle error.
  EXPECT_FALSE(DestroyWindow(window));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_TRUE(UnregisterClassA("LiveWindowClass", nullptr));
  EXPECT_FALSE(UnregisterClassA("LiveWindowClass", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_CLASS_DOES_NOT_EXIST);
}

// Only the thread that created a window may destroy it; the last error is
// the calling thread's own.
TEST_F(WindowsTest, WindowIsDestroyedOnlyByTheThreadThatCreatedIt) {
  const std::string className = NextClassName();
  const WNDCLASSEXA windowClass = ClassNamed(className.c_str());
  ASSERT_NE(RegisterClassExA(&windowClass), 0);
  HWND window = WindowOf(className.c_str());
  ASSERT_NE(window, nullptr);
  SetLastError(0);
  // std::launch::async runs the lambda on a new thread; that thread did not create the window, so
  // it is refused with ERROR_ACCESS_DENIED.
  const auto [destroyed, error] = std::async(std::launch::async, [window] {
                                    SetLastError(0);
                                    const BOOL result = DestroyWindow(window);
                                    return std::make_pair(result, GetLastError());
                                  }).get();
  EXPECT_FALSE(destroyed);
  EXPECT_EQ(error, ERROR_ACCESS_DENIED);
  // The worker's error never reached this thread's last error, which stays 0.
  EXPECT_EQ(GetLastError(), 0u);
  // The window survived the refused destroy, so it is still counted.
  EXPECT_EQ(platform_hooks::CountLiveObjects().windows, before_.windows + 1);
  EXPECT_TRUE(DestroyWindow(window));
  EXPECT_TRUE(UnregisterClassA(className.c_str(), nullptr));
}

// As on the real platform, a thread's windows are destroyed when it ends;
// their class is then free to go, from any thread.
TEST_F(WindowsTest, ThreadsWindowsAreDestroyedWhenItEnds) {
  const std::string className = NextClassName();
  const WNDCLASSEXA windowClass = ClassNamed(className.c_str());
  ASSERT_NE(RegisterClassExA(&windowClass), 0);
  HWND mine = WindowOf(className.c_str());
  std::thread([&] {
    EXPECT_NE(WindowOf(className.c_str()), nullptr);
    EXPECT_NE(WindowOf(className.c_str()), nullptr);
    // This thread's two windows plus mine, which was made on the main thread.
    EXPECT_EQ(platform_hooks::CountLiveObjects().windows, before_.windows + 3);
  }).join();
  // After the join only mine is left: the ending thread's two were destroyed.
  EXPECT_EQ(platform_hooks::CountLiveObjects().windows, before_.windows + 1);
  // mine still holds the class, so unregistering fails until it is destroyed.
  EXPECT_FALSE(UnregisterClassA(className.c_str(), nullptr));
  EXPECT_TRUE(DestroyWindow(mine));
  EXPECT_TRUE(UnregisterClassA(className.c_str(), nullptr));
}

// A destroyed window's handle is never handed out again, so a handle kept
// after its window is gone never names another window.
TEST_F(WindowsTest, WindowHandlesAreNotReused) {
  const std::string className = NextClassName();
  const WNDCLASSEXA windowClass = ClassNamed(className.c_str());
  ASSERT_NE(RegisterClassExA(&windowClass), 0);
  HWND first = WindowOf(className.c_str());
  ASSERT_TRUE(DestroyWindow(first));
  // Eight create-and-destroy rounds: none is given first's handle, and first stays invalid
  // afterwards.
  for (int i = 0; i < 8; ++i) {
    HWND next = WindowOf(className.c_str());
    EXPECT_NE(next, first);
    EXPECT_TRUE(DestroyWindow(next));
  }
  EXPECT_FALSE(DestroyWindow(first));
  EXPECT_TRUE(UnregisterClassA(className.c_str(), nullptr));
}

TEST_F(WindowsTest, WindowNeedsARegisteredClass) {
  EXPECT_EQ(WindowOf("NoSuchClass"), nullptr);
  // A null class name is refused like an unregistered one.
  EXPECT_EQ(WindowOf(nullptr), nullptr);
}

TEST_F(WindowsTest, DeviceContextsBelongToTheirWindow) {
  HiddenSurface first(NextClassName());
  HiddenSurface second(NextClassName());
  HDC deviceContext = GetDC(first.window());
  ASSERT_NE(deviceContext, nullptr);
  // A second GetDC on the same window gives a DC distinct from the one the surface holds.
  EXPECT_NE(deviceContext, first.deviceContext());
  // ReleaseDC returns 1 only for a DC of the window named; the wrong window gives 0 and leaves the
  // DC alone, and a second release of the same DC gives 0.
  EXPECT_EQ(ReleaseDC(second.window(), deviceContext), 0);
  EXPECT_EQ(ReleaseDC(first.window(), deviceContext), 1);
  EXPECT_EQ(ReleaseDC(first.window(), deviceContext), 0);
  // A null window gives no DC here.
  EXPECT_EQ(GetDC(nullptr), nullptr);
}

TEST_F(WindowsTest, PixelFormatIsChosenFromTheDescriptorAndSetOnce) {
  const std::string className = NextClassName();
  const WNDCLASSEXA windowClass = ClassNamed(className.c_str());
  ASSERT_NE(RegisterClassExA(&windowClass), 0);
  HWND window = WindowOf(className.c_str());
  HDC deviceContext = GetDC(window);

  PIXELFORMATDESCRIPTOR descriptor = ContextDescriptor();
  const int format = ChoosePixelFormat(deviceContext, &descriptor);
  // A positive index names a format; 0 means no format matched.
  EXPECT_GT(format, 0);
  PIXELFORMATDESCRIPTOR noOpenGl = descriptor;
  // Each copy breaks one thing: the OpenGL support flag is gone, nSize is wrong, or the depth is
  // 200 bits; each one is refused with 0.
  noOpenGl.dwFlags = PFD_DRAW_TO_WINDOW;
  PIXELFORMATDESCRIPTOR wrongSize = descriptor;
  wrongSize.nSize = 8;
  PIXELFORMATDESCRIPTOR tooDeep = descriptor;
  tooDeep.cDepthBits = 200;
  for (const PIXELFORMATDESCRIPTOR* refused : {&noOpenGl, &wrongSize, &tooDeep}) {
    EXPECT_EQ(ChoosePixelFormat(deviceContext, refused), 0);
  }
  EXPECT_EQ(ChoosePixelFormat(nullptr, &descriptor), 0);

  // Index 0 and an index far past the formats are refused; the chosen format is set once, and
  // setting it again fails even with the same format.
  EXPECT_FALSE(SetPixelFormat(deviceContext, 0, &descriptor));
  EXPECT_FALSE(SetPixelFormat(deviceContext, 100000, &descriptor));
  EXPECT_TRUE(SetPixelFormat(deviceContext, format, &descriptor));
  EXPECT_FALSE(SetPixelFormat(deviceContext, format, &descriptor));

  ReleaseDC(window, deviceContext);
  DestroyWindow(window);
  UnregisterClassA(className.c_str(), nullptr);
}

TEST_F(WindowsTest, ClassFieldsTheLayerFillsAreAtHand) {
  EXPECT_NE(GetModuleHandleA(nullptr), nullptr);
  // A named module, here other.dll, gives null; only the null name gives a handle.
  EXPECT_EQ(GetModuleHandleA("other.dll"), nullptr);
  EXPECT_NE(LoadCursorA(nullptr, IDC_ARROW), nullptr);
  EXPECT_NE(GetStockObject(BLACK_BRUSH), nullptr);
  // The stock object index 99 gives null.
  EXPECT_EQ(GetStockObject(99), nullptr);
  // The default procedure returns 0 for this message.
  EXPECT_EQ(DefWindowProcA(nullptr, 0, 0, 0), 0);
}

}  // namespace
