// The FXGL layer: offscreen OpenGL contexts, one per rendering thread, all
// sharing one common context; the registry of per-thread render data; the
// render targets and programs each thread draws with; GL diagnostics.
#pragma once

#include <glbinding/gl/extension.h>
#include <glbinding/gl/types.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "FX_Interface.h"
#include "Win32Platform.h"

namespace FXGL {

// ---- faults ------------------------------------------------------------
enum FXGL_FaultCode : std::int32_t {
  FaultNone = 0,
  FaultPlatformCall = 1,
  FaultPlatformRelease = 2,
  FaultResourceCreate = 3,
  FaultResourceRelease = 4,
  FaultMissingExtension = 5,
  FaultShader = 6,
  FaultUnknown = 7,
};

class FXGL_Fault {
 public:
  explicit FXGL_Fault(FXGL_FaultCode code) : faultCode(code) {}
  FXGL_FaultCode faultCode;
};

std::string FXGL_FaultText(FXGL_FaultCode code);

// Throws an FXGL_Fault holding code unless code is FaultNone.
void FXGL_RaiseFault(FXGL_FaultCode code);

// ---- records -------------------------------------------------------------
struct FXGL_EffectCommonData {
  FXGL_EffectCommonData();
  virtual ~FXGL_EffectCommonData();
  FXGL_EffectCommonData(const FXGL_EffectCommonData&) = delete;
  FXGL_EffectCommonData& operator=(const FXGL_EffectCommonData&) = delete;

  // Makes this record's context current on the calling thread and points
  // glbinding at it; false, and glbinding left where it was, when the
  // context cannot be made current.
  bool ActivateContext();

  bool contextReady;
  std::set<gl::GLextension> contextExtensions;
  HWND hiddenWindow;
  HDC deviceContext;
  HGLRC renderContext;
  std::string windowClassName;
  // FXGL_ThreadToken of the thread that created hiddenWindow, the only one
  // that may destroy it.
  std::uint64_t windowThread;
};

struct FXGL_EffectRenderData : FXGL_EffectCommonData {
  FXGL_EffectRenderData();
  ~FXGL_EffectRenderData() override;

  gl::GLuint framebufferId;
  gl::GLuint renderbufferId;
  std::uint16_t targetWidth;
  std::uint16_t targetHeight;
  gl::GLuint inputProgramId;
  gl::GLuint blurProgramId;
  gl::GLuint targetTextureId;
  gl::GLuint vertexArrayId;
  gl::GLuint quadBufferId;
};

// Records the thread's current device context and rendering context and
// makes them current again at scope end if they changed.
class CurrentContextGuard {
 public:
  CurrentContextGuard();
  ~CurrentContextGuard();
  CurrentContextGuard(const CurrentContextGuard&) = delete;
  CurrentContextGuard& operator=(const CurrentContextGuard&) = delete;

 private:
  HDC savedDC;
  HGLRC savedContext;
};

// ---- offscreen contexts ----------------------------------------------------
void FXGL_OpenContext(FXGL_EffectCommonData* record, FXGL_EffectCommonData* shareSource);
void FXGL_CloseContext(FXGL_EffectCommonData* record);
HWND FXGL_CreateHiddenWindow(std::string& className);
HGLRC FXGL_CreateRenderContext(HDC deviceContext, HGLRC shareContext);
void FXGL_PrintContextInfo();

extern std::atomic<std::int32_t> gWindowClassCounter;
extern std::atomic<PFNWGLGETEXTENSIONSSTRINGARBPROC> gGetExtensionsStringARB;
extern std::atomic<PFNWGLCREATECONTEXTATTRIBSARBPROC> gCreateContextAttribsARB;

// ---- hidden windows ---------------------------------------------------------
// A number for the calling thread that no other thread of the process ever
// has.
std::uint64_t FXGL_ThreadToken();
// Releases what waits for the calling thread (FXGL_ReleasePendingWindows),
// then destroys a record's window and unregisters its class when the
// calling thread may (it created the window, or the window is gone);
// otherwise they wait for a thread that may. Every teardown of a record
// and every context opening comes here.
void FXGL_ReleaseWindow(HWND window, const std::string& className, std::uint64_t creator);
// Releases the waiting windows the calling thread created, and the waiting
// classes whose windows are gone. The layer calls it at every context
// opening, every record's teardown and a rendering thread's end.
void FXGL_ReleasePendingWindows();

// ---- per-thread render data registry -------------------------------------
// Render data by thread slot, and the lock they are read and written under;
// held by the GL layer's process state (GlLifetime.h).
struct FXGL_RenderDataRegistry {
  std::map<std::int32_t, std::shared_ptr<FXGL_EffectRenderData>> map;
  std::recursive_mutex mutex;
};
FXGL_RenderDataRegistry& FXGL_Registry();
extern std::atomic<std::int32_t> gThreadSlotCounter;
// Constant-initialised (-1), so other files reach it without a wrapper.
extern thread_local constinit std::int32_t tThreadSlot;

// The calling thread's render data, made when it has none. The thread's
// end releases them on that thread, unless set-down did first.
std::shared_ptr<FXGL_EffectRenderData> AcquireThreadRenderData();
// Lets go of every thread's render data (global set-down): each is
// destroyed here unless a rendering thread still holds it.
void FXGL_ClearRenderData();

// The common data (gCommonData), read and replaced under a lock of its own:
// a reader holds the record alive for as long as it keeps the copy, so the
// last holder may be any thread. Exchanging returns the record replaced,
// for the caller to let go outside the lock.
std::shared_ptr<FXGL_EffectCommonData> FXGL_CommonData();
std::shared_ptr<FXGL_EffectCommonData> FXGL_ExchangeCommonData(
    std::shared_ptr<FXGL_EffectCommonData> next);

// ---- render targets and framebuffer status ----------------------------------
void FXGL_PrepareTargets(FXGL_EffectRenderData& renderData, std::uint16_t width,
                         std::uint16_t height, const std::string& moduleFolder);
gl::GLuint FXGL_CreateQuadBuffer(std::uint16_t width, std::uint16_t height);
void FXGL_AttachColorTexture(FXGL_EffectRenderData& renderData, gl::GLuint texture);
std::string FXGL_FramebufferStatusText();

// ---- programs and diagnostics ---------------------------------------------
// Writes text to standard output in one piece and flushes it, so that the
// pieces of several threads never interleave.
void FXGL_WriteDiagnostic(const std::string& text);
gl::GLenum FXGL_BuildProgramFromSource(gl::GLuint& program, const char* vertexSource,
                                       const char* fragmentSource);
gl::GLenum FXGL_DrainErrors(const char* sourcePath, std::int32_t line);
void FXGL_SetSamplerTexture(gl::GLuint program, gl::GLuint texture, const std::string& samplerName);
gl::GLuint FXGL_BuildProgramFromFiles(const std::string& vertexPath,
                                      const std::string& fragmentPath);
char* FXGL_ReadTextFile(const std::string& path);

}  // namespace FXGL

// Outside the FXGL namespace: named by what they do.
// Puts the status text into the return message and throws host error 4
// when the bound framebuffer is incomplete.
void ReportFramebufferStatus(FX_InData* in_data, FX_OutData* out_data);
