// Rendering contexts on real EGL contexts: kinds, current pairs, sharing,
// deletion, and contexts made by someone else.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "tests/platform/support/PlatformTestSupport.h"

using namespace platform_test;

namespace {

// Major 3, minor 3 and no profile mask, closed by the 0 after the pairs; with no mask, the test
// below gets a core context.
constexpr int kCore33[] = {
    WGL_CONTEXT_MAJOR_VERSION_ARB, 3, WGL_CONTEXT_MINOR_VERSION_ARB, 3, 0, 0};

// before_ is counted when the fixture is built, ahead of surface_, since members initialise in
// declaration order; TearDown compares the count again once everything the test made is gone.
class WglContextTest : public ::testing::Test {
 protected:
  void SetUp() override { platform_hooks::Reset(); }
  void TearDown() override {
    // Releases the current pair, deletes every kept context, then destroys the surface, so nothing
    // the test made is still counted when compared with before_.
    wglMakeCurrent(nullptr, nullptr);
    for (HGLRC context : contexts_) {
      wglDeleteContext(context);
    }
    surface_.reset();
    EXPECT_EQ(platform_hooks::CountLiveObjects(), before_);
  }
  HGLRC Legacy() { return Keep(wglCreateContext(surface_->deviceContext())); }
  // Every kept handle is deleted in TearDown; a test that deletes one itself must first drop it
  // from contexts_.
  HGLRC Keep(HGLRC context) {
    contexts_.push_back(context);
    return context;
  }
  // A legacy context made current, so that extension entry points exist.
  HGLRC CurrentLegacy() {
    // CreateContextWithAttributes fetches its entry point through wglGetProcAddress, which gives
    // null with no current context, so tests call this before making attribute contexts.
    HGLRC context = Legacy();
    EXPECT_TRUE(wglMakeCurrent(surface_->deviceContext(), context));
    return context;
  }
  HDC dc() const { return surface_->deviceContext(); }

  platform_hooks::LiveObjects before_ = platform_hooks::CountLiveObjects();
  std::unique_ptr<HiddenSurface> surface_ = std::make_unique<HiddenSurface>(NextClassName());
  std::vector<HGLRC> contexts_;
};

TEST_F(WglContextTest, LegacyContextIsACompatibilityContext) {
  CurrentLegacy();
  EXPECT_EQ(GlInteger(kGlContextProfileMask) & kCompatibilityProfileBit, kCompatibilityProfileBit);
  EXPECT_FALSE(GlString(kGlRenderer).empty());
}

TEST_F(WglContextTest, AttributeListGivesACoreContextByDefault) {
  CurrentLegacy();
  HGLRC core = Keep(CreateContextWithAttributes(dc(), nullptr, kCore33));
  ASSERT_NE(core, nullptr);
  ASSERT_TRUE(wglMakeCurrent(dc(), core));
  // Equality, not masking: the mask must be exactly the core bit.
  EXPECT_EQ(GlInteger(kGlContextProfileMask), kCoreProfileBit);
  EXPECT_GE(GlInteger(kGlMajorVersion), 3);

  const int compatibility[] = {WGL_CONTEXT_MAJOR_VERSION_ARB,
                               3,
                               WGL_CONTEXT_MINOR_VERSION_ARB,
                               3,
                               WGL_CONTEXT_PROFILE_MASK_ARB,
                               WGL_CONTEXT_COMPATIBILITY_PROFILE_BIT_ARB,
                               0};
  HGLRC compat = Keep(CreateContextWithAttributes(dc(), nullptr, compatibility));
  ASSERT_TRUE(wglMakeCurrent(dc(), compat));
  EXPECT_EQ(GlInteger(kGlContextProfileMask), kCompatibilityProfileBit);
}

TEST_F(WglContextTest, AttributeListRefusesWhatTheExtensionDoesNotKnow) {
  CurrentLegacy();
  // An attribute name, a profile mask and a flags value that creation refuses; each one must give
  // null.
  const int unknownAttribute[] = {0x2093, 1, 0};
  const int badProfile[] = {WGL_CONTEXT_PROFILE_MASK_ARB, 3, 0};
  const int badFlags[] = {WGL_CONTEXT_FLAGS_ARB, 8, 0};
  for (const int* attributes : {unknownAttribute, badProfile, badFlags}) {
    EXPECT_EQ(CreateContextWithAttributes(dc(), nullptr, attributes), nullptr);
  }
  // A second GetDC on a surface's window is a different DC, and the pixel format was set only on
  // the surface's own DC, so bare has none and both creation paths refuse it.
  HiddenSurface noFormat(NextClassName());
  HDC bare = GetDC(noFormat.window());
  EXPECT_EQ(CreateContextWithAttributes(bare, nullptr, kCore33), nullptr);
  EXPECT_EQ(wglCreateContext(bare), nullptr);
  ReleaseDC(noFormat.window(), bare);
}

TEST_F(WglContextTest, CurrentPairFollowsMakeCurrentAndRelease) {
  EXPECT_EQ(wglGetCurrentContext(), nullptr);
  EXPECT_EQ(wglGetCurrentDC(), nullptr);
  HGLRC context = CurrentLegacy();
  EXPECT_EQ(wglGetCurrentContext(), context);
  EXPECT_EQ(wglGetCurrentDC(), dc());
  // EglContextOf gives the EGL context behind a handle; the thread's current EGL context follows
  // the wgl one.
  EXPECT_EQ(eglGetCurrentContext(), platform_hooks::EglContextOf(context));

  // A failed make-current keeps what the thread had.
  EXPECT_FALSE(wglMakeCurrent(dc(), reinterpret_cast<HGLRC>(dc())));
  EXPECT_EQ(wglGetCurrentContext(), context);

  EXPECT_TRUE(wglMakeCurrent(nullptr, nullptr));
  EXPECT_EQ(wglGetCurrentContext(), nullptr);
  EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);
  EXPECT_TRUE(wglMakeCurrent(nullptr, nullptr));
}

TEST_F(WglContextTest, ProcAddressesNeedACurrentContext) {
  // With no current context, even a known extension name resolves to null.
  EXPECT_EQ(wglGetProcAddress("wglGetExtensionsStringARB"), nullptr);
  CurrentLegacy();
  const auto extensions = reinterpret_cast<PFNWGLGETEXTENSIONSSTRINGARBPROC>(
      wglGetProcAddress("wglGetExtensionsStringARB"));
  ASSERT_NE(extensions, nullptr);
  EXPECT_NE(std::strstr(extensions(dc()), "WGL_ARB_create_context"), nullptr);
  EXPECT_NE(wglGetProcAddress("wglCreateContextAttribsARB"), nullptr);
  EXPECT_NE(wglGetProcAddress("glGetString"), nullptr);
  EXPECT_EQ(wglGetProcAddress(nullptr), nullptr);
}

TEST_F(WglContextTest, ShareListsRemakesTheContextSharingAndKeepsItCurrent) {
  HGLRC common = CurrentLegacy();
  // Made in the legacy context, so it shows whether another context shares that context's objects.
  const unsigned texture = MakeTexture();
  ASSERT_NE(texture, 0u);

  HGLRC context = Keep(CreateContextWithAttributes(dc(), nullptr, kCore33));
  ASSERT_TRUE(wglMakeCurrent(dc(), context));
  EXPECT_FALSE(IsTexture(texture));
  const EGLContext before = platform_hooks::EglContextOf(context);

  // Sharing remakes context on a new EGL context, as EglContextOf changing shows, yet the same
  // handle stays current and the thread's EGL context moves with it; the texture made in common is
  // now visible.
  ASSERT_TRUE(wglShareLists(common, context));
  EXPECT_NE(platform_hooks::EglContextOf(context), before);
  EXPECT_EQ(wglGetCurrentContext(), context);
  EXPECT_EQ(eglGetCurrentContext(), platform_hooks::EglContextOf(context));
  EXPECT_TRUE(IsTexture(texture));

  // Once sharing, it cannot be made to share again; a context shares with
  // nothing but another.
  HGLRC other = Keep(CreateContextWithAttributes(dc(), nullptr, kCore33));
  // context already shares, so it cannot take another source; a context cannot share with itself,
  // and a null source is refused.
  EXPECT_FALSE(wglShareLists(other, context));
  EXPECT_FALSE(wglShareLists(other, other));
  EXPECT_FALSE(wglShareLists(nullptr, other));
}

TEST_F(WglContextTest, ContextCurrentOnAnotherThreadIsNeitherSharedNorDeleted) {
  HGLRC common = CurrentLegacy();
  HGLRC context = Keep(CreateContextWithAttributes(dc(), nullptr, kCore33));
  // A second thread makes context current there; common is current on the main thread, so taking
  // it here fails.
  std::thread([&] {
    ASSERT_TRUE(wglMakeCurrent(dc(), context));
    EXPECT_FALSE(wglMakeCurrent(dc(), common));  // common is current on the main thread
    std::thread([&] {
      // From a third thread, context is current elsewhere, so it can be neither remade by sharing
      // nor deleted.
      EXPECT_FALSE(wglShareLists(common, context));
      EXPECT_FALSE(wglDeleteContext(context));
    }).join();
    // The thread ends with the context current: it is given up.
  }).join();
  // The first thread ended with context current, which gave it up, so sharing now succeeds.
  EXPECT_TRUE(wglShareLists(common, context));
}

TEST_F(WglContextTest, DeletingTheCurrentContextReleasesIt) {
  HGLRC context = CurrentLegacy();
  // Cleared so that TearDown does not delete the handle a second time.
  contexts_.clear();
  EXPECT_TRUE(wglDeleteContext(context));
  EXPECT_EQ(wglGetCurrentContext(), nullptr);
  EXPECT_EQ(wglGetCurrentDC(), nullptr);
  EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);
  // The handle is stale after deletion, so a second delete fails.
  EXPECT_FALSE(wglDeleteContext(context));
}

// A deleted context's handle is handed out again, so the handles glbinding
// keeps a state for stay as many as the contexts alive at once; a live
// context's handle never is.
TEST_F(WglContextTest, HandlesOfDeletedContextsAreGivenOutAgainLiveOnesNever) {
  HGLRC live = Keep(wglCreateContext(dc()));
  // Not kept: it is deleted here, and its handle comes back as second, which is kept instead.
  HGLRC first = wglCreateContext(dc());
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(wglDeleteContext(first));
  EXPECT_EQ(platform_hooks::EglContextOf(first), EGL_NO_CONTEXT);
  HGLRC second = Keep(wglCreateContext(dc()));
  // The freed handle is given out again, now backed by a fresh EGL context rather than none.
  EXPECT_EQ(second, first);
  EXPECT_NE(platform_hooks::EglContextOf(second), EGL_NO_CONTEXT);
  HGLRC third = Keep(wglCreateContext(dc()));
  EXPECT_NE(third, live);
  EXPECT_NE(third, second);
}

// A host's own context, made with EGL directly on a pbuffer surface.
class ForeignContextTest : public WglContextTest {
 protected:
  void SetUp() override {
    WglContextTest::SetUp();
    // Takes the display from the hooks; the config asks for desktop OpenGL rendering on pbuffers,
    // and exactly one config must come back.
    display_ = platform_hooks::Display();
    const EGLint wanted[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
                             EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    ASSERT_TRUE(eglChooseConfig(display_, wanted, &config, 1, &count));
    ASSERT_EQ(count, 1);
    const EGLint size[] = {EGL_WIDTH, 4, EGL_HEIGHT, 4, EGL_NONE};
    surface_egl_ = eglCreatePbufferSurface(display_, config, size);
    ASSERT_NE(surface_egl_, EGL_NO_SURFACE);
    // eglCreateContext makes a context for the currently bound API, so OpenGL is bound first.
    eglBindAPI(EGL_OPENGL_API);
    host_ = eglCreateContext(display_, config, EGL_NO_CONTEXT, nullptr);
    ASSERT_NE(host_, EGL_NO_CONTEXT);
    // Made current on this thread before any wgl call, so the tests meet a context the wgl calls
    // did not create.
    ASSERT_TRUE(eglMakeCurrent(display_, surface_egl_, surface_egl_, host_));
  }
  void TearDown() override {
    // The host's pair is released and destroyed before the base TearDown runs its own release and
    // live-object check.
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display_, host_);
    eglDestroySurface(display_, surface_egl_);
    WglContextTest::TearDown();
  }
  EGLDisplay display_ = EGL_NO_DISPLAY;
  EGLSurface surface_egl_ = EGL_NO_SURFACE;
  EGLContext host_ = EGL_NO_CONTEXT;
};

TEST_F(ForeignContextTest, IsReportedThroughAStableWrappingHandle) {
  // The wrapping handle and DC are not null even though no wgl call made them, and the handle maps
  // back to host_.
  HGLRC wrapped = wglGetCurrentContext();
  HDC wrappedDC = wglGetCurrentDC();
  ASSERT_NE(wrapped, nullptr);
  ASSERT_NE(wrappedDC, nullptr);
  EXPECT_EQ(platform_hooks::EglContextOf(wrapped), host_);
  EXPECT_EQ(wglGetCurrentContext(), wrapped);
  EXPECT_EQ(wglGetCurrentDC(), wrappedDC);
  // The wrapping handle cannot be deleted through wgl.
  EXPECT_FALSE(wglDeleteContext(wrapped));
}

TEST_F(ForeignContextTest, MakingTheWrappedPairCurrentRestoresItExactly) {
  HGLRC wrapped = wglGetCurrentContext();
  HDC wrappedDC = wglGetCurrentDC();
  HGLRC ours = Legacy();
  ASSERT_TRUE(wglMakeCurrent(dc(), ours));
  EXPECT_EQ(eglGetCurrentContext(), platform_hooks::EglContextOf(ours));

  // Making the wrapped pair current puts back host_, with its pbuffer as both the draw and the
  // read surface.
  ASSERT_TRUE(wglMakeCurrent(wrappedDC, wrapped));
  EXPECT_EQ(eglGetCurrentContext(), host_);
  EXPECT_EQ(eglGetCurrentSurface(EGL_DRAW), surface_egl_);
  EXPECT_EQ(eglGetCurrentSurface(EGL_READ), surface_egl_);
  EXPECT_EQ(wglGetCurrentContext(), wrapped);
  // Our context is free again: another thread may take it.
  std::thread([&] {
    // Succeeds only because switching to the wrapped pair released ours on the main thread.
    EXPECT_TRUE(wglMakeCurrent(dc(), ours));
    EXPECT_TRUE(wglMakeCurrent(nullptr, nullptr));
  }).join();
  // A wrapped context does not go with our device contexts.
  EXPECT_FALSE(wglMakeCurrent(dc(), wrapped));
}

}  // namespace
