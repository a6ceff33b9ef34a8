// Offscreen contexts: a hidden window with its own class, its device
// context, a pixel format and a WGL context, reported on standard output.
#include "gl/GL_context.h"

#include <glbinding/Binding.h>
#include <glbinding/ContextInfo.h>
#include <glbinding/Meta.h>
#include <glbinding/Version.h>

#include <atomic>
#include <sstream>
#include <utility>

#include "gl/BindingStates.h"
#include "gl/Diagnostics.h"
#include "gl/PendingWindows.h"
#include "gl/internal/GlProcessState.h"

namespace FXGL {

namespace {

std::atomic<std::int32_t> gWindowClassCounter{0};
std::atomic<PFNWGLGETEXTENSIONSSTRINGARBPROC> gGetExtensionsStringARB{nullptr};
std::atomic<PFNWGLCREATECONTEXTATTRIBSARBPROC> gCreateContextAttribsARB{nullptr};

// OpenGL 3.3, with the profile and flags left to their defaults.
constexpr int kContextAttributes[] = {
    WGL_CONTEXT_MAJOR_VERSION_ARB, 3, WGL_CONTEXT_MINOR_VERSION_ARB, 3, 0, 0};

PIXELFORMATDESCRIPTOR ContextPixelFormat() {
  PIXELFORMATDESCRIPTOR descriptor{};
  descriptor.nSize = sizeof(PIXELFORMATDESCRIPTOR);
  descriptor.nVersion = 1;
  descriptor.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL;
  descriptor.iPixelType = PFD_TYPE_RGBA;
  descriptor.cColorBits = 32;
  descriptor.cDepthBits = 8;
  descriptor.iLayerType = PFD_MAIN_PLANE;
  return descriptor;
}

// Owns a new context until it is handed out, so that a step failing after
// its creation does not leave it behind.
class PendingContext {
 public:
  explicit PendingContext(HGLRC context) : context_(context) {}
  PendingContext(const PendingContext&) = delete;
  PendingContext& operator=(const PendingContext&) = delete;
  ~PendingContext() {
    if (context_ != nullptr) {
      wglDeleteContext(context_);
    }
  }
  HGLRC get() const { return context_; }
  HGLRC release() {
    HGLRC context = context_;
    context_ = nullptr;
    return context;
  }

 private:
  HGLRC context_;
};

// What an opening has made so far; released again, in reverse order, on
// every way out but success. The calling thread made the window, so it
// destroys it and unregisters the class at once.
struct OpeningAttempt {
  OpeningAttempt() = default;
  OpeningAttempt(const OpeningAttempt&) = delete;
  OpeningAttempt& operator=(const OpeningAttempt&) = delete;
  ~OpeningAttempt() {
    if (context != nullptr) {
      wglDeleteContext(context);
    }
    if (deviceContext != nullptr) {
      ReleaseDC(window, deviceContext);
    }
    FXGL_ReleaseWindow(window, className, FXGL_ThreadToken());
  }

  std::string className;  // set before the class is registered
  HWND window = nullptr;
  HDC deviceContext = nullptr;
  HGLRC context = nullptr;
};

HGLRC CreateLegacyContext(HDC deviceContext) {
  PendingContext context(wglCreateContext(deviceContext));
  if (wglMakeCurrent(deviceContext, context.get()) == FALSE) {
    FXGL_RaiseFault(FaultPlatformCall);
  }
  // Each pointer is written whole and read whole: a set-up may fetch them
  // again while rendering threads create their contexts.
  const auto getExtensionsString = reinterpret_cast<PFNWGLGETEXTENSIONSSTRINGARBPROC>(
      wglGetProcAddress("wglGetExtensionsStringARB"));
  gGetExtensionsStringARB = getExtensionsString;
  if (getExtensionsString == nullptr) {
    FXGL_RaiseFault(FaultPlatformCall);
  }
  const char* reported = getExtensionsString(deviceContext);
  const std::string extensions = reported != nullptr ? reported : "";
  if (extensions.find("WGL_ARB_create_context") != std::string::npos) {
    gCreateContextAttribsARB = reinterpret_cast<PFNWGLCREATECONTEXTATTRIBSARBPROC>(
        wglGetProcAddress("wglCreateContextAttribsARB"));
  }
  if (gCreateContextAttribsARB.load() == nullptr) {
    FXGL_RaiseFault(FaultPlatformCall);
  }
  return context.release();
}

HGLRC CreateSharingContext(HDC deviceContext, HGLRC shareContext) {
  // Sharing comes from wglShareLists alone, not from the creation.
  PendingContext context(
      gCreateContextAttribsARB.load()(deviceContext, nullptr, kContextAttributes));
  if (context.get() == nullptr) {
    FXGL_RaiseFault(FaultPlatformCall);
  }
  if (wglMakeCurrent(deviceContext, context.get()) == FALSE) {
    FXGL_RaiseFault(FaultPlatformCall);
  }
  if (wglShareLists(shareContext, context.get()) == FALSE) {
    FXGL_RaiseFault(FaultPlatformCall);
  }
  return context.release();
}

}  // namespace

HWND FXGL_CreateHiddenWindow(std::string& className) {
  const std::int32_t number = gWindowClassCounter.fetch_add(1);
  className = "FXGL_Win_Class" + std::to_string(static_cast<std::uint32_t>(number));

  WNDCLASSEXA windowClass{};
  windowClass.cbSize = sizeof(WNDCLASSEXA);
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = DefWindowProcA;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  windowClass.lpszClassName = className.c_str();
  if (RegisterClassExA(&windowClass) == 0) {
    FXGL_RaiseFault(FaultPlatformCall);
  }

  HWND window = CreateWindowExA(WS_EX_APPWINDOW | WS_EX_WINDOWEDGE, className.c_str(),
                                "OpenGL-using FBOs offscreen", WS_OVERLAPPED, 0, 0, 8, 8, nullptr,
                                nullptr, nullptr, nullptr);
  if (window == nullptr) {
    FXGL_RaiseFault(FaultPlatformCall);
  }
  return window;
}

HGLRC FXGL_CreateRenderContext(HDC deviceContext, HGLRC shareContext) {
  const PIXELFORMATDESCRIPTOR descriptor = ContextPixelFormat();
  const int format = ChoosePixelFormat(deviceContext, &descriptor);
  if (format == 0) {
    FXGL_RaiseFault(FaultPlatformCall);
  }
  if (SetPixelFormat(deviceContext, format, &descriptor) == FALSE) {
    FXGL_RaiseFault(FaultPlatformCall);
  }
  if (shareContext == nullptr) {
    return CreateLegacyContext(deviceContext);
  }
  return CreateSharingContext(deviceContext, shareContext);
}

void FXGL_PrintContextInfo() {
  UseBindingContext(reinterpret_cast<glbinding::ContextHandle>(wglGetCurrentContext()));
  const BindingUseScope insideOpenGl;
  const int revision = glbinding::Meta::glRevision();
  const std::string renderer = glbinding::ContextInfo::renderer();
  const std::string vendor = glbinding::ContextInfo::vendor();
  const glbinding::Version version = glbinding::ContextInfo::version();

  std::ostringstream report;
  report << '\n';
  report << "OpenGL Version:  " << version << '\n';
  report << "OpenGL Vendor:   " << vendor << '\n';
  report << "OpenGL Renderer: " << renderer << '\n';
  report << "OpenGL Revision: " << revision << " (gl.xml)" << '\n';
  report << '\n';
  FXGL_WriteDiagnostic(report.str());
}

void FXGL_OpenContext(FXGL_EffectCommonData* record, FXGL_EffectCommonData* shareSource) {
  // The window made here is this thread's to destroy: at the latest when
  // it ends. The attempt's end also releases what waits for this thread.
  ReleaseAtThreadEnd();
  OpeningAttempt attempt;
  attempt.window = FXGL_CreateHiddenWindow(attempt.className);
  attempt.deviceContext = GetDC(attempt.window);
  HGLRC shareContext = shareSource != nullptr ? shareSource->renderContext : nullptr;
  attempt.context = FXGL_CreateRenderContext(attempt.deviceContext, shareContext);
  wglMakeCurrent(attempt.deviceContext, attempt.context);
  FXGL_PrintContextInfo();
  std::set<gl::GLextension> extensions;
  {
    const BindingUseScope insideOpenGl;
    extensions = glbinding::ContextInfo::extensions();
  }
  // Nothing below fails: the record takes what the attempt made.
  record->windowClassName = std::exchange(attempt.className, std::string());
  record->hiddenWindow = std::exchange(attempt.window, nullptr);
  record->deviceContext = std::exchange(attempt.deviceContext, nullptr);
  record->renderContext = std::exchange(attempt.context, nullptr);
  record->windowThread = FXGL_ThreadToken();
  record->contextExtensions = std::move(extensions);
}

void FXGL_CloseContext(FXGL_EffectCommonData*) {}

std::int32_t FXGL_NextWindowClassNumber() { return gWindowClassCounter.load(); }

PFNWGLGETEXTENSIONSSTRINGARBPROC FXGL_GetExtensionsStringEntry() {
  return gGetExtensionsStringARB.load();
}

PFNWGLCREATECONTEXTATTRIBSARBPROC FXGL_CreateContextAttribsEntry() {
  return gCreateContextAttribsARB.load();
}

void FXGL_ForgetExtensionEntryPoints() {
  gGetExtensionsStringARB = nullptr;
  gCreateContextAttribsARB = nullptr;
}

}  // namespace FXGL
