// Global set-up and set-down driven through the headless host and the built
// module, as a host sees them: the words reported, the host calls made, the
// context report on standard output, the OpenGL context current on the
// calling thread after each command, and the module's EGL contexts.
//
// The module keeps its platform to itself, so its contexts are watched
// where it meets the EGL library: once the host has loaded it, its import
// slots for eglCreateContext and eglDestroyContext are pointed at recorders
// that pass every call on. A test sees each context the module makes and
// destroys, on which thread, without reaching into the module.
#pragma once

#include <EGL/egl.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "host/CallNames.h"
#include "host/Host.h"
#include "host/WorldOps.h"
#include "tests/support/elf_imports/ElfImports.h"

namespace global_setup {

// ---- the module's EGL contexts -------------------------------------------

struct ContextEvent {
  bool made = false;  // false: destroyed
  EGLContext context = EGL_NO_CONTEXT;
  std::thread::id thread;
};

struct ContextLog {
  std::mutex mutex;
  std::vector<ContextEvent> events;
  decltype(&eglCreateContext) create = nullptr;
  decltype(&eglDestroyContext) destroy = nullptr;
};

// Never destroyed: a module unloading at exit may still destroy contexts.
inline ContextLog& Contexts() {
  static ContextLog* const log = new ContextLog;
  return *log;
}

inline EGLContext EGLAPIENTRY RecordingCreateContext(EGLDisplay display, EGLConfig config,
                                                     EGLContext share, const EGLint* attributes) {
  ContextLog& log = Contexts();
  const EGLContext made = log.create(display, config, share, attributes);
  if (made != EGL_NO_CONTEXT) {
    std::lock_guard lock(log.mutex);
    log.events.push_back({true, made, std::this_thread::get_id()});
  }
  return made;
}

inline EGLBoolean EGLAPIENTRY RecordingDestroyContext(EGLDisplay display, EGLContext context) {
  ContextLog& log = Contexts();
  const EGLBoolean destroyed = log.destroy(display, context);
  if (destroyed == EGL_TRUE) {
    std::lock_guard lock(log.mutex);
    log.events.push_back({false, context, std::this_thread::get_id()});
  }
  return destroyed;
}

// Starts recording the contexts the host's module makes and destroys. False
// where its imports cannot be redirected on this system.
inline bool WatchModuleContexts(const fxhost::Host& host) {
  ContextLog& log = Contexts();
  {
    std::lock_guard lock(log.mutex);
    log.create =
        reinterpret_cast<decltype(&eglCreateContext)>(dlsym(RTLD_DEFAULT, "eglCreateContext"));
    log.destroy =
        reinterpret_cast<decltype(&eglDestroyContext)>(dlsym(RTLD_DEFAULT, "eglDestroyContext"));
    if (log.create == nullptr || log.destroy == nullptr) return false;
  }
  return elf_imports::RedirectImports(
      reinterpret_cast<const void*>(host.module().entry_point()),
      {{"eglCreateContext", reinterpret_cast<void*>(&RecordingCreateContext)},
       {"eglDestroyContext", reinterpret_cast<void*>(&RecordingDestroyContext)}});
}

// ---- the context report --------------------------------------------------

// Lines of captured standard output, each without its line end.
inline std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// How many context reports the text holds.
inline std::size_t ReportCount(const std::string& text) {
  const std::vector<std::string> lines = LinesOf(text);
  return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [](const auto& line) {
    return line.rfind("OpenGL Renderer: ", 0) == 0;
  }));
}

// The text with every run of digits replaced by one '#'.
inline std::string DigitsAsHash(std::string_view text) {
  std::string shape;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (!digit) {
      shape += text[i];
    } else if (i == 0 || text[i - 1] < '0' || text[i - 1] > '9') {
      shape += '#';
    }
  }
  return shape;
}

// A string of the OpenGL context current on the calling thread.
inline std::string CurrentGlString(unsigned name) {
  using GetString = const unsigned char* (*)(unsigned);
  const auto getString = reinterpret_cast<GetString>(eglGetProcAddress("glGetString"));
  const unsigned char* text = getString != nullptr ? getString(name) : nullptr;
  return text != nullptr ? reinterpret_cast<const char*>(text) : "";
}
inline constexpr unsigned kGlVendor = 0x1F00;
inline constexpr unsigned kGlRenderer = 0x1F01;

// ---- the fixture ---------------------------------------------------------

inline constexpr std::uint32_t kVersion = 0x80001;
inline constexpr std::int32_t kOutFlags = 0x6000004;
inline constexpr std::int32_t kOutFlags2 = 0x1400;

inline void ExpectWordsReported(const fxhost::CommandResult& result) {
  EXPECT_EQ(result.out.my_version, kVersion);
  EXPECT_EQ(result.out.out_flags, kOutFlags);
  EXPECT_EQ(result.out.out_flags2, kOutFlags2);
}

inline void ExpectNoMessage(const fxhost::CommandResult& result) {
  EXPECT_EQ(result.return_msg, "");
  EXPECT_FALSE(result.error_flag());
}

// What a host sees when a platform step of context creation fails, as the
// environment of the test program arranges it.
struct PlatformFailure {
  FX_Err render;       // a render after the failed set-up
  FX_Err secondSetup;  // a set-up after that render
};

class GlobalSetupTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (host_) {
      EXPECT_EQ(host_->findings(), std::vector<std::string>{}) << "after the test's commands";
    }
  }

  // Loads the module in a new host and starts watching its contexts.
  void Load(fxhost::HostOptions options = {}) {
    host_ = std::make_unique<fxhost::Host>(SNOOZLE_MODULE_PATH, options);
    {
      std::lock_guard lock(Contexts().mutex);
      from_ = Contexts().events.size();
    }
    watching_ = WatchModuleContexts(*host_);
#if defined(__x86_64__) || defined(__aarch64__)
    EXPECT_TRUE(watching_) << "the module's EGL imports could not be redirected";
#endif
  }

  // Global set-up with what it printed.
  fxhost::CommandResult SendGlobalSetup(std::string& printed) {
    ::testing::internal::CaptureStdout();
    fxhost::CommandResult result = host_->global_setup();
    printed = ::testing::internal::GetCapturedStdout();
    return result;
  }

  // Parameter set-up, then "CPU Load" 0 and "GPU Load" 1: every render
  // draws once on the graphics processor and costs nothing else.
  void DeclareParams() {
    ASSERT_TRUE(host_->params_setup().ok());
    host_->set_param("CPU Load", 0);
    host_->set_param("GPU Load", 1);
  }

  struct Frame {
    fxhost::FrameResult result;
    bool outputEqualsInput = false;
  };

  // One small frame, on the calling thread or on host thread `thread`.
  Frame Render(int thread = -1) {
    const fxhost::World input = fxhost::make_test_pattern(32, 18, fxhost::Depth::k8, 3);
    fxhost::World output(32, 18, fxhost::Depth::k8, 2);
    Frame frame;
    const auto render = [&] { return host_->render_frame(input, output); };
    frame.result = thread < 0 ? render() : host_->on_thread(thread, render);
    frame.outputEqualsInput = fxhost::same_pixels(input, output);
    return frame;
  }

  // The module's context events so far in this test.
  std::vector<ContextEvent> Events() const {
    std::lock_guard lock(Contexts().mutex);
    return {Contexts().events.begin() + static_cast<std::ptrdiff_t>(from_),
            Contexts().events.end()};
  }

  // The module's contexts made in this test and not yet destroyed.
  std::set<EGLContext> LiveContexts() const {
    std::set<EGLContext> live;
    for (const ContextEvent& event : Events()) {
      if (event.made) {
        live.insert(event.context);
      } else {
        live.erase(event.context);
      }
    }
    return live;
  }

  // Checks the number of the module's live contexts where they are seen.
  void ExpectLiveContexts(std::size_t count, std::string_view when) const {
    if (watching_) {
      EXPECT_EQ(LiveContexts().size(), count) << "the module's live contexts " << when;
    }
  }

  bool Watching() const { return watching_; }

  // Set-up fails with 4 and gives the host its context back, with nothing
  // for the user and no context left behind. A render after it still hands
  // back the copy of its input, whatever its GPU stage meets when it opens
  // the rendering thread's own context.
  void ExpectPlatformFailureHandled(const PlatformFailure& expected) {
    fxhost::HostOptions options;
    options.own_gl_context = true;
    Load(options);

    std::string printed;
    const fxhost::CommandResult setup = SendGlobalSetup(printed);
    EXPECT_EQ(setup.err, FX_Err_OUT_OF_MEMORY);
    ExpectWordsReported(setup);
    ExpectNoMessage(setup);
    EXPECT_EQ(printed, "") << "no report without a context";
    EXPECT_EQ(host_->log().count(fxhost::call::kGetPlatformData), 0u)
        << "the folder is taken only once the context is open";
    EXPECT_EQ(host_->findings(), std::vector<std::string>{}) << "the host's context is current";
    ExpectLiveContexts(0, "after the failed set-up");

    DeclareParams();
    ::testing::internal::CaptureStdout();
    const Frame frame = Render();
    printed = ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(frame.result.pre_render.ok());
    EXPECT_EQ(frame.result.render.err, expected.render);
    EXPECT_TRUE(frame.outputEqualsInput) << "the copy of the input";
    ExpectNoMessage(frame.result.render);
    const bool rendered = expected.render == FX_Err_NONE;
    EXPECT_EQ(ReportCount(printed), rendered ? 1u : 0u) << "the rendering thread's context";
    ExpectLiveContexts(rendered ? 1 : 0, "after the render");

    const fxhost::CommandResult again = SendGlobalSetup(printed);
    EXPECT_EQ(again.err, expected.secondSetup);
    ExpectWordsReported(again);
    ExpectNoMessage(again);
    const bool setUp = expected.secondSetup == FX_Err_NONE;
    EXPECT_EQ(ReportCount(printed), setUp ? 1u : 0u);
    ExpectLiveContexts((rendered ? 1 : 0) + (setUp ? 1 : 0), "after the second set-up");

    const fxhost::CommandResult setdown = host_->global_setdown();
    EXPECT_EQ(setdown.err, FX_Err_NONE);
    ExpectNoMessage(setdown);
    ExpectLiveContexts(0, "after set-down");
  }

  fxhost::Host& host() { return *host_; }

 private:
  std::unique_ptr<fxhost::Host> host_;
  std::size_t from_ = 0;
  bool watching_ = false;
};

}  // namespace global_setup
