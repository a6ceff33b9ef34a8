// Window classes and hidden windows: named records, no message loop.
#include <algorithm>
#include <cctype>

#include "platform/internal/PlatformState.h"

// Empty types whose objects exist only to give distinct, stable addresses that the calls below
// hand out as handles.
struct PlatformInstance {};
struct PlatformCursor {};
struct PlatformBrush {};

using namespace platform_detail;

namespace {

constexpr std::size_t kMaxClassName = 255;

PlatformInstance gProcessInstance;
PlatformCursor gArrowCursor;
// One brush per stock object that GetStockObject accepts, indexed by its number 0 to 5.
PlatformBrush gStockBrushes[6];

// Class names are matched without regard to case, as on Windows.
std::string ClassKey(const char* name) {
  // Copies the name and lowers each byte, so "MyClass" and "MYCLASS" both become "myclass" and
  // share one entry in State::classes.
  std::string key(name);
  std::transform(key.begin(), key.end(), key.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return key;
}

// Refuses a null name, an empty name, and any name longer than kMaxClassName (255) characters.
bool UsableClassName(LPCSTR name) {
  return name != nullptr && name[0] != '\0' &&
         std::char_traits<char>::length(name) <= kMaxClassName;
}

// Removes a window's record; device contexts still taken from it stay
// records until released.
void ForgetWindow(State& state, std::map<HWND, std::unique_ptr<PlatformWindow>>::iterator window)
    REQUIRES(state.mutex) {
  const auto windowClass = state.classes.find(window->second->classKey);
  if (windowClass != state.classes.end()) {
    // Lowering the count is what lets UnregisterClassA remove the class once its last window is
    // gone.
    --windowClass->second.liveWindows;
  }
  // The erase destroys the PlatformWindow and invalidates this iterator, so a caller walking the
  // map must take the next iterator first.
  state.windows.erase(window);
}

}  // namespace

LRESULT DefWindowProcA(HWND, UINT, WPARAM, LPARAM) { return 0; }

HMODULE GetModuleHandleA(LPCSTR moduleName) {
  return NeverThrows<HMODULE>(nullptr, [&]() -> HMODULE {
    State& state = GetState();
    MutexLock lock(state.mutex);
    // A true result means a test hook made this call fail, so it returns the failure value without
    // doing anything else.
    if (EnterCall(state, "GetModuleHandleA")) {
      return nullptr;
    }
    // Only the process's own executable is known.
    return moduleName == nullptr ? &gProcessInstance : nullptr;
  });
}

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR cursorName) {
  return NeverThrows<HCURSOR>(nullptr, [&]() -> HCURSOR {
    State& state = GetState();
    MutexLock lock(state.mutex);
    if (EnterCall(state, "LoadCursorA")) {
      return nullptr;
    }
    // Only the arrow cursor asked for with a null instance is known; IDC_ARROW is compared by
    // value, not as text.
    return instance == nullptr && cursorName == IDC_ARROW ? &gArrowCursor : nullptr;
  });
}

HGDIOBJ GetStockObject(int object) {
  return NeverThrows<HGDIOBJ>(nullptr, [&]() -> HGDIOBJ {
    State& state = GetState();
    MutexLock lock(state.mutex);
    if (EnterCall(state, "GetStockObject")) {
      return nullptr;
    }
    // The brushes WHITE_BRUSH (0) to NULL_BRUSH (5).
    if (object < 0 || object > 5) {
      return nullptr;
    }
    return &gStockBrushes[object];
  });
}

ATOM RegisterClassExA(const WNDCLASSEXA* windowClass) {
  return NeverThrows<ATOM>(ATOM{0}, [&]() -> ATOM {
    State& state = GetState();
    MutexLock lock(state.mutex);
    if (EnterCall(state, "RegisterClassExA")) {
      return 0;
    }
    // cbSize must equal the structure's size exactly, and a class needs a window procedure.
    if (windowClass == nullptr || windowClass->cbSize != sizeof(WNDCLASSEXA) ||
        windowClass->lpfnWndProc == nullptr || !UsableClassName(windowClass->lpszClassName)) {
      return 0;
    }
    std::string key = ClassKey(windowClass->lpszClassName);
    if (state.classes.count(key) != 0) {
      return 0;
    }
    // The record keeps the name as given, with zero live windows.
    state.classes[key] = WindowClass{windowClass->lpszClassName, 0};
    // Registered classes take atoms from 0xC000 to 0xFFFF.
    return static_cast<ATOM>(0xC000u + (state.nextAtom++ % 0x4000u));
  });
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE) {
  return NeverThrows<BOOL>(FALSE, [&]() -> BOOL {
    State& state = GetState();
    MutexLock lock(state.mutex);
    if (EnterCall(state, "UnregisterClassA")) {
      return FALSE;
    }
    // An unusable name fails without setting a last error, unlike an unknown class.
    if (!UsableClassName(className)) {
      return FALSE;
    }
    const auto found = state.classes.find(ClassKey(className));
    if (found == state.classes.end()) {
      SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
      return FALSE;
    }
    // A class that still has windows stays registered.
    if (found->second.liveWindows > 0) {
      SetLastError(ERROR_CLASS_HAS_WINDOWS);
      return FALSE;
    }
    state.classes.erase(found);
    return TRUE;
  });
}

HWND CreateWindowExA(DWORD, LPCSTR className, LPCSTR windowName, DWORD, int, int, int width,
                     int height, HWND parent, HMENU, HINSTANCE, LPVOID) {
  return NeverThrows<HWND>(nullptr, [&]() -> HWND {
    State& state = GetState();
    MutexLock lock(state.mutex);
    if (EnterCall(state, "CreateWindowExA")) {
      return nullptr;
    }
    // A null parent is allowed, but a non-null one must be a live window.
    if (!UsableClassName(className) || (parent != nullptr && state.windows.count(parent) == 0)) {
      return nullptr;
    }
    const auto found = state.classes.find(ClassKey(className));
    if (found == state.classes.end()) {
      return nullptr;
    }
    auto window = std::make_unique<PlatformWindow>();
    // Stores the lower-case key, not the given name, so ForgetWindow can find the class again.
    window->classKey = found->first;
    window->creator = std::this_thread::get_id();
    window->title = windowName != nullptr ? windowName : "";
    window->width = width;
    window->height = height;
    // Arms the thread-exit clean-up, so this window is destroyed when the creating thread ends.
    CleanUpAtThreadExit();
    // Handles advance by 0x10 from 0x1000, so the first window is 0x1010 and the next 0x1020.
    state.lastWindowHandle += 0x10;
    HWND handle = reinterpret_cast<HWND>(state.lastWindowHandle);
    state.windows[handle] = std::move(window);
    ++found->second.liveWindows;
    return handle;
  });
}

BOOL DestroyWindow(HWND window) {
  return NeverThrows<BOOL>(FALSE, [&]() -> BOOL {
    State& state = GetState();
    MutexLock lock(state.mutex);
    if (EnterCall(state, "DestroyWindow")) {
      return FALSE;
    }
    const auto found = state.windows.find(window);
    if (found == state.windows.end()) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    // Only the creating thread may destroy a window; any other thread gets ERROR_ACCESS_DENIED.
    if (found->second->creator != std::this_thread::get_id()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    ForgetWindow(state, found);
    return TRUE;
  });
}

void platform_detail::DestroyWindowsOfEndingThread() {
  // As the system does when a thread ends.
  NeverThrows(false, [] {
    State& state = GetState();
    MutexLock lock(state.mutex);
    const std::thread::id self = std::this_thread::get_id();
    for (auto window = state.windows.begin(); window != state.windows.end();) {
      // Taken before ForgetWindow erases the current entry.
      const auto next = std::next(window);
      if (window->second->creator == self) {
        ForgetWindow(state, window);
      }
      window = next;
    }
    // The value only satisfies NeverThrows, which needs a result type.
    return true;
  });
}
