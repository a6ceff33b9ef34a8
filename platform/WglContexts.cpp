// Rendering contexts: creation with and without an attribute list,
// deletion, and list sharing.
#include "platform/internal/PlatformState.h"

using namespace platform_detail;

namespace {

// Accepted bits of WGL_CONTEXT_FLAGS_ARB; a flags value with any other bit makes
// TranslateAttributes reject the whole list.
constexpr int kDebugBit = 0x0001;
constexpr int kForwardCompatibleBit = 0x0002;

// A new EGL context for the device context's pixel format; null when the
// device context is not ours or has no format.
HGLRC MakeContext(State& state, HDC deviceContext, PlatformRenderContext* shareWith,
                  std::vector<EGLint> attributes) REQUIRES(state.mutex) {
  const auto found = state.deviceContexts.find(deviceContext);
  // A pixel format of 0 means none has been set on the device context, so there is no config to
  // make a context from.
  if (found == state.deviceContexts.end() || found->second->pixelFormat == 0) {
    return nullptr;
  }
  const int format = found->second->pixelFormat;
  BindOpenGlApi();
  const EGLDisplay display = Display();
  // Formats are numbered from 1, so format 1 picks the first config.
  const EGLConfig config = OpenGlConfigs()[static_cast<std::size_t>(format - 1)];
  // EGL needs the terminator; it is popped again after success so that the stored attributes hold
  // none, and wglShareLists appends its own when it remakes the context.
  attributes.push_back(EGL_NONE);
  const EGLContext context =
      eglCreateContext(display, config, shareWith != nullptr ? shareWith->context : EGL_NO_CONTEXT,
                       attributes.data());
  // On failure nothing is recorded and no handle is taken.
  if (context == EGL_NO_CONTEXT) {
    return nullptr;
  }
  attributes.pop_back();
  auto record = std::make_unique<PlatformRenderContext>();
  record->display = display;
  record->context = context;
  record->config = config;
  record->pixelFormat = format;
  record->attributes = std::move(attributes);
  if (shareWith != nullptr) {
    record->inShareGroup = true;
    // Both sides are marked, and wglShareLists refuses a target that is already marked.
    shareWith->inShareGroup = true;
  }
  // A handle is taken only once the EGL context exists; state.contexts then owns the record.
  HGLRC handle = NewContextHandle(state);
  state.contexts[handle] = std::move(record);
  return handle;
}

// Maps a WGL attribute list to EGL's; false for an attribute or value
// that WGL_ARB_create_context does not know.
bool TranslateAttributes(const int* attributes, std::vector<EGLint>& translated) {
  // These defaults apply when the list is null or empty: version 1.0, no flags, core profile.
  int major = 1;
  int minor = 0;
  int flags = 0;
  int profile = WGL_CONTEXT_CORE_PROFILE_BIT_ARB;
  // The list is read in name/value pairs up to a zero name; a later pair with the same name
  // overrides an earlier one.
  for (const int* pair = attributes; pair != nullptr && pair[0] != 0; pair += 2) {
    switch (pair[0]) {
      case WGL_CONTEXT_MAJOR_VERSION_ARB:
        major = pair[1];
        break;
      case WGL_CONTEXT_MINOR_VERSION_ARB:
        minor = pair[1];
        break;
      case WGL_CONTEXT_FLAGS_ARB:
        flags = pair[1];
        break;
      case WGL_CONTEXT_PROFILE_MASK_ARB:
        profile = pair[1];
        break;
      default:
        return false;
    }
  }
  if (major < 1 || minor < 0 || (flags & ~(kDebugBit | kForwardCompatibleBit)) != 0 ||
      (profile != WGL_CONTEXT_CORE_PROFILE_BIT_ARB &&
       profile != WGL_CONTEXT_COMPATIBILITY_PROFILE_BIT_ARB)) {
    return false;
  }
  translated = {EGL_CONTEXT_MAJOR_VERSION, major, EGL_CONTEXT_MINOR_VERSION, minor};
  // Profiles exist from version 3.2 on.
  if (major > 3 || (major == 3 && minor >= 2)) {
    translated.insert(translated.end(), {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                         profile == WGL_CONTEXT_CORE_PROFILE_BIT_ARB
                                             ? EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT
                                             : EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT});
  }
  if ((flags & kDebugBit) != 0) {
    translated.insert(translated.end(), {EGL_CONTEXT_OPENGL_DEBUG, EGL_TRUE});
  }
  if ((flags & kForwardCompatibleBit) != 0) {
    translated.insert(translated.end(), {EGL_CONTEXT_OPENGL_FORWARD_COMPATIBLE, EGL_TRUE});
  }
  return true;
}

}  // namespace

HGLRC wglCreateContext(HDC deviceContext) {
  return NeverThrows<HGLRC>(nullptr, [&]() -> HGLRC {
    State& state = GetState();
    MutexLock lock(state.mutex);
    if (EnterCall(state, "wglCreateContext")) {
      return nullptr;
    }
    // The legacy context: the highest compatibility-profile version.
    return MakeContext(
        state, deviceContext, nullptr,
        {EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT});
  });
}

HGLRC platform_detail::CreateContextAttribs(HDC deviceContext, HGLRC shareContext,
                                            const int* attributes) {
  return NeverThrows<HGLRC>(nullptr, [&]() -> HGLRC {
    State& state = GetState();
    MutexLock lock(state.mutex);
    if (EnterCall(state, "wglCreateContextAttribsARB")) {
      return nullptr;
    }
    PlatformRenderContext* shareWith = nullptr;
    // Only a handle made here can be shared with; a null handle means no sharing, while a wrapped
    // foreign handle or an unknown one fails.
    if (shareContext != nullptr) {
      const auto found = state.contexts.find(shareContext);
      if (found == state.contexts.end()) {
        return nullptr;
      }
      shareWith = found->second.get();
    }
    std::vector<EGLint> translated;
    // The list is checked before anything is made, so a rejected list leaves no context behind.
    if (!TranslateAttributes(attributes, translated)) {
      return nullptr;
    }
    return MakeContext(state, deviceContext, shareWith, std::move(translated));
  });
}

BOOL wglDeleteContext(HGLRC context) {
  return NeverThrows<BOOL>(FALSE, [&]() -> BOOL {
    State& state = GetState();
    MutexLock lock(state.mutex);
    if (EnterCall(state, "wglDeleteContext")) {
      return FALSE;
    }
    const auto found = state.contexts.find(context);
    // Wrapped foreign handles live in foreignContexts, so they are not found here and cannot be
    // deleted.
    if (found == state.contexts.end()) {
      return FALSE;
    }
    PlatformRenderContext& record = *found->second;
    // A context current on another thread is not deleted; one current on
    // this thread is released first.
    if (record.currentOn != std::thread::id() && record.currentOn != std::this_thread::get_id()) {
      return FALSE;
    }
    // The only step that can fail goes first, before anything is undone.
    state.freeContextHandles.push_back(context);
    BindOpenGlApi();
    // The EGL binding is released before the context is destroyed, so the thread is not left bound
    // to a destroyed context.
    if (eglGetCurrentContext() == record.context) {
      eglMakeCurrent(record.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    // The thread's recorded pair is cleared when it names this handle, so wglGetCurrentDC cannot
    // report a deleted pair.
    if (Current().context == context) {
      Current() = ThreadCurrent{nullptr, nullptr};
    }
    eglDestroyContext(record.display, record.context);
    // Erasing destroys the record, so the handle must not be used after this.
    state.contexts.erase(found);
    return TRUE;
  });
}

BOOL wglShareLists(HGLRC shareWith, HGLRC context) {
  return NeverThrows<BOOL>(FALSE, [&]() -> BOOL {
    State& state = GetState();
    MutexLock lock(state.mutex);
    if (EnterCall(state, "wglShareLists")) {
      return FALSE;
    }
    const auto source = state.contexts.find(shareWith);
    const auto target = state.contexts.find(context);
    // Both handles must be made here and must differ; wrapped foreign contexts fail.
    if (source == state.contexts.end() || target == state.contexts.end() || shareWith == context) {
      return FALSE;
    }
    PlatformRenderContext& record = *target->second;
    BindOpenGlApi();
    const bool currentHere = eglGetCurrentContext() == record.context;
    // A context current on another thread is refused; one current on this thread is allowed and is
    // rebound below.
    if (record.inShareGroup || (record.currentOn != std::thread::id() && !currentHere)) {
      return FALSE;
    }
    // EGL shares only at creation: the context is made again, sharing, in
    // place of the old one. Objects made in the old one are lost, so share
    // before making any.
    std::vector<EGLint> attributes = record.attributes;
    // The stored attributes carry no terminator, so one is appended for EGL.
    attributes.push_back(EGL_NONE);
    const EGLContext remade =
        eglCreateContext(record.display, record.config, source->second->context, attributes.data());
    if (remade == EGL_NO_CONTEXT) {
      return FALSE;
    }
    // When the context is current here, the new one is bound before the old one is destroyed; if
    // binding fails, the new one is destroyed and the old one is kept as it was.
    if (currentHere &&
        eglMakeCurrent(record.display, EGL_NO_SURFACE, EGL_NO_SURFACE, remade) != EGL_TRUE) {
      eglDestroyContext(record.display, remade);
      return FALSE;
    }
    eglDestroyContext(record.display, record.context);
    // The handle stays the same and only the EGL context behind it changes, so callers holding the
    // handle are unaffected.
    record.context = remade;
    record.inShareGroup = true;
    source->second->inShareGroup = true;
    return TRUE;
  });
}
