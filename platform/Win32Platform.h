// The windowing, GDI and WGL calls the OpenGL layer makes, and the
// wide-to-narrow text conversion, with their usual names and signatures.
//
// Implemented on headless EGL with the OpenGL API: a "window" is a record,
// its device context another, and a rendering context is an EGL context on
// a surfaceless display. The current device context and rendering context
// are tracked per thread, as WGL does.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- basic types -----------------------------------------------------
using BOOL = int;
using UINT = unsigned int;
using DWORD = std::uint32_t;
using WORD = std::uint16_t;
using BYTE = std::uint8_t;
using ATOM = WORD;
using LONG = std::int32_t;
using LPCSTR = const char*;
using LPSTR = char*;
using LPCWSTR = const char16_t*;
using LPVOID = void*;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

struct PlatformWindow;
struct PlatformDeviceContext;
struct PlatformRenderContext;
struct PlatformInstance;
struct PlatformCursor;
struct PlatformBrush;
struct PlatformMenu;

using HWND = PlatformWindow*;
using HDC = PlatformDeviceContext*;
using HGLRC = PlatformRenderContext*;
using HINSTANCE = PlatformInstance*;
using HMODULE = HINSTANCE;
using HCURSOR = PlatformCursor*;
using HICON = PlatformCursor*;
using HBRUSH = PlatformBrush*;
using HMENU = PlatformMenu*;
using HGDIOBJ = void*;
using PROC = void (*)();

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

// ---- last error ----------------------------------------------------------
// The calling thread's code of the last failure, set by the calls that
// model one (window destruction and class unregistration); a call that
// succeeds leaves it as it was.
DWORD GetLastError();
void SetLastError(DWORD error);

constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;
constexpr DWORD ERROR_CLASS_DOES_NOT_EXIST = 1411;
constexpr DWORD ERROR_CLASS_HAS_WINDOWS = 1412;

// ---- window classes and windows ---------------------------------------
// A window is destroyed only by the thread that created it, and every
// window a thread created is destroyed when that thread ends; a class is
// unregistered only when no window of it remains. Window handles are
// never handed out twice.
using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

struct WNDCLASSEXA {
  UINT cbSize;
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
  HICON hIconSm;
};

constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
constexpr UINT CS_OWNDC = 0x0020;

constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_EX_WINDOWEDGE = 0x00000100;
constexpr DWORD WS_EX_APPWINDOW = 0x00040000;

constexpr int BLACK_BRUSH = 4;
// IDC_ARROW is a resource number passed where a name is expected.
inline const LPCSTR IDC_ARROW = reinterpret_cast<LPCSTR>(static_cast<std::uintptr_t>(32512));

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
HMODULE GetModuleHandleA(LPCSTR moduleName);
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR cursorName);
HGDIOBJ GetStockObject(int object);
ATOM RegisterClassExA(const WNDCLASSEXA* windowClass);
BOOL UnregisterClassA(LPCSTR className, HINSTANCE instance);
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID param);
BOOL DestroyWindow(HWND window);

// ---- GDI ---------------------------------------------------------------
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC deviceContext);

struct PIXELFORMATDESCRIPTOR {
  WORD nSize;
  WORD nVersion;
  DWORD dwFlags;
  BYTE iPixelType;
  BYTE cColorBits;
  BYTE cRedBits;
  BYTE cRedShift;
  BYTE cGreenBits;
  BYTE cGreenShift;
  BYTE cBlueBits;
  BYTE cBlueShift;
  BYTE cAlphaBits;
  BYTE cAlphaShift;
  BYTE cAccumBits;
  BYTE cAccumRedBits;
  BYTE cAccumGreenBits;
  BYTE cAccumBlueBits;
  BYTE cAccumAlphaBits;
  BYTE cDepthBits;
  BYTE cStencilBits;
  BYTE cAuxBuffers;
  BYTE iLayerType;
  BYTE bReserved;
  DWORD dwLayerMask;
  DWORD dwVisibleMask;
  DWORD dwDamageMask;
};

constexpr DWORD PFD_DOUBLEBUFFER = 0x00000001;
constexpr DWORD PFD_DRAW_TO_WINDOW = 0x00000004;
constexpr DWORD PFD_SUPPORT_OPENGL = 0x00000020;
constexpr BYTE PFD_TYPE_RGBA = 0;
constexpr BYTE PFD_MAIN_PLANE = 0;

int ChoosePixelFormat(HDC deviceContext, const PIXELFORMATDESCRIPTOR* descriptor);
BOOL SetPixelFormat(HDC deviceContext, int format, const PIXELFORMATDESCRIPTOR* descriptor);

// ---- WGL -------------------------------------------------------------
HGLRC wglCreateContext(HDC deviceContext);
BOOL wglDeleteContext(HGLRC context);
BOOL wglMakeCurrent(HDC deviceContext, HGLRC context);
HGLRC wglGetCurrentContext();
HDC wglGetCurrentDC();
PROC wglGetProcAddress(LPCSTR name);
BOOL wglShareLists(HGLRC shareWith, HGLRC context);

constexpr int WGL_CONTEXT_MAJOR_VERSION_ARB = 0x2091;
constexpr int WGL_CONTEXT_MINOR_VERSION_ARB = 0x2092;
constexpr int WGL_CONTEXT_FLAGS_ARB = 0x2094;
constexpr int WGL_CONTEXT_PROFILE_MASK_ARB = 0x9126;
constexpr int WGL_CONTEXT_CORE_PROFILE_BIT_ARB = 0x00000001;
constexpr int WGL_CONTEXT_COMPATIBILITY_PROFILE_BIT_ARB = 0x00000002;

// Extension entry points, fetched with wglGetProcAddress.
using PFNWGLGETEXTENSIONSSTRINGARBPROC = const char* (*)(HDC deviceContext);
using PFNWGLCREATECONTEXTATTRIBSARBPROC = HGLRC (*)(HDC deviceContext, HGLRC shareContext,
                                                    const int* attributes);

// ---- text conversion ---------------------------------------------------
constexpr UINT CP_ACP = 0;
// Converts UTF-16 to the process's narrow encoding (UTF-8 here). With a
// length of -1 the text is zero-terminated and the result counts the zero.
// With an output size of 0 it returns the bytes needed.
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wideText, int wideLength,
                        LPSTR narrowText, int narrowSize, LPCSTR defaultChar,
                        BOOL* usedDefaultChar);
