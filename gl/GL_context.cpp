// Offscreen contexts: a hidden window with its own class, its device
// context, a pixel format and a WGL context, reported on standard output.
#include <glbinding/Binding.h>
#include <glbinding/ContextInfo.h>
#include <glbinding/Meta.h>
#include <glbinding/Version.h>

#include <iostream>

#include "BindingStates.h"
#include "GL_base.h"

namespace FXGL {

std::atomic<std::int32_t> gWindowClassCounter{0};
PFNWGLGETEXTENSIONSSTRINGARBPROC gGetExtensionsStringARB = nullptr;
PFNWGLCREATECONTEXTATTRIBSARBPROC gCreateContextAttribsARB = nullptr;

namespace {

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

HGLRC CreateLegacyContext(HDC deviceContext) {
  PendingContext context(wglCreateContext(deviceContext));
  if (wglMakeCurrent(deviceContext, context.get()) == FALSE) {
    FXGL_RaiseFault(FaultPlatformCall);
  }
  gGetExtensionsStringARB = reinterpret_cast<PFNWGLGETEXTENSIONSSTRINGARBPROC>(
      wglGetProcAddress("wglGetExtensionsStringARB"));
  if (gGetExtensionsStringARB == nullptr) {
    FXGL_RaiseFault(FaultPlatformCall);
  }
  const char* reported = gGetExtensionsStringARB(deviceContext);
  const std::string extensions = reported != nullptr ? reported : "";
  if (extensions.find("WGL_ARB_create_context") != std::string::npos) {
    gCreateContextAttribsARB = reinterpret_cast<PFNWGLCREATECONTEXTATTRIBSARBPROC>(
        wglGetProcAddress("wglCreateContextAttribsARB"));
  }
  if (gCreateContextAttribsARB == nullptr) {
    FXGL_RaiseFault(FaultPlatformCall);
  }
  return context.release();
}

HGLRC CreateSharingContext(HDC deviceContext, HGLRC shareContext) {
  // Sharing comes from wglShareLists alone, not from the creation.
  PendingContext context(gCreateContextAttribsARB(deviceContext, nullptr, kContextAttributes));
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
  ProvideBindingStates();
  const auto handle = reinterpret_cast<glbinding::ContextHandle>(wglGetCurrentContext());
  glbinding::Binding::initialize(handle, true, false);
  // initialize returns early for a handle glbinding already knows, without
  // taking it as the thread's current context: take it explicitly.
  glbinding::Binding::useContext(handle);
  const int revision = glbinding::Meta::glRevision();
  const std::string renderer = glbinding::ContextInfo::renderer();
  const std::string vendor = glbinding::ContextInfo::vendor();
  const glbinding::Version version = glbinding::ContextInfo::version();

  std::cout << std::endl;
  std::cout << "OpenGL Version:  " << version << std::endl;
  std::cout << "OpenGL Vendor:   " << vendor << std::endl;
  std::cout << "OpenGL Renderer: " << renderer << std::endl;
  std::cout << "OpenGL Revision: " << revision << " (gl.xml)" << std::endl;
  std::cout << std::endl;
}

void FXGL_OpenContext(FXGL_EffectCommonData* record, FXGL_EffectCommonData* shareSource) {
  record->hiddenWindow = FXGL_CreateHiddenWindow(record->windowClassName);
  record->deviceContext = GetDC(record->hiddenWindow);
  HGLRC shareContext = shareSource != nullptr ? shareSource->renderContext : nullptr;
  record->renderContext = FXGL_CreateRenderContext(record->deviceContext, shareContext);
  wglMakeCurrent(record->deviceContext, record->renderContext);
  FXGL_PrintContextInfo();
  record->contextExtensions = glbinding::ContextInfo::extensions();
}

void FXGL_CloseContext(FXGL_EffectCommonData*) {}

}  // namespace FXGL
