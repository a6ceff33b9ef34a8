// Opening offscreen contexts on real EGL contexts: the two kinds, the
// report, every platform step failing, class names, extension strings and
// concurrent openings.
#include <glbinding/AbstractFunction.h>
#include <glbinding/Binding.h>
#include <glbinding/Meta.h>
#include <glbinding/gl/gl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "gl/BindingStates.h"
#include "gl/GL_base.h"
#include "gl/GL_context.h"
#include "gl/GL_programs.h"
#include "platform/PlatformTestHooks.h"

using namespace FXGL;

namespace {

// The GL query for the current context's profile mask, read through glGetIntegerv.
constexpr unsigned kGlContextProfileMask = 0x9126;

// Fetches glGetIntegerv through EGL on every call instead of through glbinding, so the answer
// comes from whatever context is current on the calling thread. The tests expect 0x2 set for a
// common record and exactly 0x1 for a render record.
int ProfileMask() {
  const auto getIntegerv =
      reinterpret_cast<void (*)(unsigned, int*)>(eglGetProcAddress("glGetIntegerv"));
  int value = 0;
  getIntegerv(kGlContextProfileMask, &value);
  return value;
}

// Splits at '\n'; a trailing newline adds no empty last line, so a report ending in a blank line
// must end in two newlines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) {
    lines.push_back(line);
  }
  return lines;
}

// The glbinding state the calling thread uses now, read from outside
// glbinding: its index among the states every function keeps.
struct BindingPosition : glbinding::AbstractFunction {
  // Forms pointers to state() and m_states through this derived class, applies them to
  // glbinding::Binding::Clear, and subtracts. If the thread's state is the third in Clear's
  // m_states, the result is 2.
  static std::ptrdiff_t OfThisThread() {
    using StateOf = State& (glbinding::AbstractFunction::*)() const;
    const StateOf stateOf = &BindingPosition::state;
    const glbinding::AbstractFunction& function = glbinding::Binding::Clear;
    return &(function.*stateOf)() - (function.*(&BindingPosition::m_states)).data();
  }
};

// Holds every thread that makes the given platform call at it until
// `count` threads have arrived, then lets them all go at once; each thread
// is held at its first such call only.
class CallBarrier {
 public:
  // Observes every platform call while it lives, and the destructor clears the observer again.
  // Copying is deleted because the observer captures this.
  CallBarrier(std::string function, int count) : function_(std::move(function)), count_(count) {
    platform_hooks::ObserveCalls([this](const std::string& called) { Arrive(called); });
  }
  ~CallBarrier() { platform_hooks::ObserveCalls(nullptr); }
  CallBarrier(const CallBarrier&) = delete;
  CallBarrier& operator=(const CallBarrier&) = delete;

 private:
  // Other functions pass untouched, as do a thread's later calls, since its id is already in
  // held_. The count_-th arrival wakes the rest and goes on. The wait has no time limit, so count_
  // threads must reach the call.
  void Arrive(const std::string& called) {
    if (called != function_) return;
    std::unique_lock lock(mutex_);
    if (!held_.insert(std::this_thread::get_id()).second) return;
    if (static_cast<int>(held_.size()) == count_) {
      arrived_.notify_all();
      return;
    }
    arrived_.wait(lock, [this] { return static_cast<int>(held_.size()) >= count_; });
  }

  std::string function_;
  int count_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  // Ids of the threads that have arrived. It only grows, so once count_ is reached the barrier
  // stays open.
  std::set<std::thread::id> held_;
};

// before_ is taken when the fixture is built, before SetUp. TearDown requires the live platform
// objects to be back at that count, so every record a test makes must have released what it opened
// by the end of the test body.
class OpenContextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform_hooks::Reset();
    // Each case starts as a fresh process would: no entry points yet.
    FXGL_ForgetExtensionEntryPoints();
  }
  void TearDown() override {
    platform_hooks::Reset();
    // Clears the thread's current context before the count.
    wglMakeCurrent(nullptr, nullptr);
    EXPECT_EQ(platform_hooks::CountLiveObjects(), before_);
  }
  // Opens a common record as global set-up does; stdout is kept in report_.
  std::unique_ptr<FXGL_EffectCommonData> OpenCommon() {
    // With no share source the common path is taken; the report printed on success is kept in
    // report_.
    auto record = std::make_unique<FXGL_EffectCommonData>();
    ::testing::internal::CaptureStdout();
    FXGL_OpenContext(record.get(), nullptr);
    report_ = ::testing::internal::GetCapturedStdout();
    return record;
  }

  platform_hooks::LiveObjects before_ = platform_hooks::CountLiveObjects();
  std::string report_;
};

TEST_F(OpenContextTest, CommonRecordGetsACurrentLegacyContextAndTheReport) {
  // Reads the number the next opening will take without taking it, as StepFailureTest's second
  // read shows; the class name carries it.
  const std::int32_t number = FXGL_NextWindowClassNumber();
  auto common = OpenCommon();
  EXPECT_EQ(common->windowClassName, "FXGL_Win_Class" + std::to_string(number));
  EXPECT_NE(common->hiddenWindow, nullptr);
  EXPECT_NE(common->deviceContext, nullptr);
  ASSERT_NE(common->renderContext, nullptr);
  EXPECT_FALSE(common->contextReady);
  EXPECT_FALSE(common->contextExtensions.empty());
  EXPECT_EQ(wglGetCurrentContext(), common->renderContext);
  EXPECT_EQ(wglGetCurrentDC(), common->deviceContext);
  EXPECT_EQ(ProfileMask() & 0x2, 0x2);
  // Opening a common record fetches both extension entry points; SetUp forgets them so that each
  // case fetches them again.
  EXPECT_NE(FXGL_GetExtensionsStringEntry(), nullptr);
  EXPECT_NE(FXGL_CreateContextAttribsEntry(), nullptr);

  const auto lines = Lines(report_);
  // Six lines: a blank, the version, vendor and renderer, the revision glbinding was generated
  // from, and a closing blank. Every label is 17 characters wide, so a renderer line longer than
  // 17 has a non-empty name.
  ASSERT_EQ(lines.size(), 6u) << report_;
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1].rfind("OpenGL Version:  ", 0), 0u);
  EXPECT_NE(lines[1].find('.'), std::string::npos);
  EXPECT_EQ(lines[2].rfind("OpenGL Vendor:   ", 0), 0u);
  EXPECT_EQ(lines[3].rfind("OpenGL Renderer: ", 0), 0u);
  EXPECT_GT(lines[3].size(), 17u);
  EXPECT_EQ(lines[4],
            "OpenGL Revision: " + std::to_string(glbinding::Meta::glRevision()) + " (gl.xml)");
  EXPECT_EQ(lines[5], "");
}

TEST_F(OpenContextTest, RenderRecordGetsACoreContextSharingWithTheCommonOne) {
  auto common = OpenCommon();
  // The texture is made through EGL pointers while the common context is current. glIsTexture
  // still knowing it once the render context is current shows the two contexts share objects.
  const auto genTextures =
      reinterpret_cast<void (*)(int, unsigned*)>(eglGetProcAddress("glGenTextures"));
  const auto bindTexture =
      reinterpret_cast<void (*)(unsigned, unsigned)>(eglGetProcAddress("glBindTexture"));
  const auto isTexture =
      reinterpret_cast<unsigned char (*)(unsigned)>(eglGetProcAddress("glIsTexture"));
  unsigned texture = 0;
  genTextures(1, &texture);
  bindTexture(0x0DE1, texture);

  FXGL_EffectRenderData render;
  ::testing::internal::CaptureStdout();
  FXGL_OpenContext(&render, common.get());
  EXPECT_EQ(Lines(::testing::internal::GetCapturedStdout()).size(), 6u);
  ASSERT_NE(render.renderContext, nullptr);
  EXPECT_EQ(wglGetCurrentContext(), render.renderContext);
  EXPECT_EQ(ProfileMask(), 0x1);
  EXPECT_TRUE(isTexture(texture));
  // Each sharing opening makes one share call and one attribute-based creation.
  EXPECT_EQ(platform_hooks::CallCount("wglShareLists"), 1);
  EXPECT_EQ(platform_hooks::CallCount("wglCreateContextAttribsARB"), 1);
  // Every opening registers its own window class.
  EXPECT_NE(render.windowClassName, common->windowClassName);
}

// A share source whose renderContext is empty sends the opening down the legacy path. That path
// makes one plain wglCreateContext call and two proc-address fetches, does no sharing, and yields
// a common record's profile mask.
TEST_F(OpenContextTest, ShareSourceWithoutAContextYieldsALegacyContext) {
  auto common = OpenCommon();
  FXGL_EffectCommonData empty;
  FXGL_EffectRenderData render;
  platform_hooks::Reset();
  ::testing::internal::CaptureStdout();
  FXGL_OpenContext(&render, &empty);
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(ProfileMask() & 0x2, 0x2);
  EXPECT_EQ(platform_hooks::CallCount("wglCreateContext"), 1);
  EXPECT_EQ(platform_hooks::CallCount("wglGetProcAddress"), 2);
  EXPECT_EQ(platform_hooks::CallCount("wglShareLists"), 0);
}

// sharing makes the test open a common record first, so the failing opening shares with it; nth
// picks which call of the function fails.
struct StepFailure {
  const char* function;
  int nth;
  bool sharing;  // the step belongs to the 3.3 path
};

void PrintTo(const StepFailure& step, std::ostream* os) {
  *os << step.function << " #" << step.nth << (step.sharing ? " sharing" : " legacy");
}

class StepFailureTest : public OpenContextTest,
                        public ::testing::WithParamInterface<StepFailure> {};

// A failed opening releases the class, window, device context and context
// it made, and leaves the record as it found it, so that the next opening
// of the same record (a thread's next frame) starts clean; after the
// success and the record's end, nothing is left.
TEST_P(StepFailureTest, ReleasesWhatTheAttemptMadeAndTheNextOpeningSucceeds) {
  const StepFailure& step = GetParam();
  std::unique_ptr<FXGL_EffectCommonData> common;
  if (step.sharing) {
    common = OpenCommon();
  }
  // Counted after any common record is opened, so only the attempt's own objects are compared.
  const platform_hooks::LiveObjects beforeAttempt = platform_hooks::CountLiveObjects();
  const std::int32_t number = FXGL_NextWindowClassNumber();
  {
    FXGL_EffectRenderData record;
    // The opening must throw FaultPlatformCall and print nothing, since the report comes only
    // after a success.
    platform_hooks::FailCall(step.function, step.nth);
    ::testing::internal::CaptureStdout();
    try {
      FXGL_OpenContext(&record, common.get());
      ADD_FAILURE() << "no fault";
    } catch (const FXGL_Fault& fault) {
      EXPECT_EQ(fault.faultCode, FaultPlatformCall);
    }
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(platform_hooks::CountLiveObjects(), beforeAttempt)
        << "classes, windows, device contexts and contexts of the attempt";
    // The failed opening must leave every field as a new record has it.
    EXPECT_EQ(record.windowClassName, "");
    EXPECT_EQ(record.hiddenWindow, nullptr);
    EXPECT_EQ(record.deviceContext, nullptr);
    EXPECT_EQ(record.renderContext, nullptr);
    EXPECT_TRUE(record.contextExtensions.empty());
    EXPECT_FALSE(record.contextReady);
    // The attempt took its number; the next opening takes the next one.
    EXPECT_EQ(FXGL_NextWindowClassNumber(), number + 1);

    // Reset drops the injected failure; the same record then opens and takes the next class
    // number.
    platform_hooks::Reset();
    ::testing::internal::CaptureStdout();
    FXGL_OpenContext(&record, common.get());
    ::testing::internal::GetCapturedStdout();
    EXPECT_NE(record.renderContext, nullptr);
    EXPECT_EQ(record.windowClassName, "FXGL_Win_Class" + std::to_string(number + 1));
    wglMakeCurrent(nullptr, nullptr);
  }
  // The record's end must release the successful opening's objects too, bringing the count back to
  // beforeAttempt.
  EXPECT_EQ(platform_hooks::CountLiveObjects(), beforeAttempt);
}

// Every legacy step fails once, wglGetProcAddress on its first and on its second call, as do three
// steps of the sharing path. Names join function, nth and path, as in "wglGetProcAddress2Legacy".
INSTANTIATE_TEST_SUITE_P(
    EachStep, StepFailureTest,
    ::testing::Values(
        StepFailure{"RegisterClassExA", 1, false}, StepFailure{"CreateWindowExA", 1, false},
        StepFailure{"GetDC", 1, false}, StepFailure{"ChoosePixelFormat", 1, false},
        StepFailure{"SetPixelFormat", 1, false}, StepFailure{"wglCreateContext", 1, false},
        StepFailure{"wglMakeCurrent", 1, false}, StepFailure{"wglGetProcAddress", 1, false},
        StepFailure{"wglGetProcAddress", 2, false},
        StepFailure{"wglCreateContextAttribsARB", 1, true}, StepFailure{"wglMakeCurrent", 1, true},
        StepFailure{"wglShareLists", 1, true}),
    [](const auto& testInfo) {
      return std::string(testInfo.param.function) + std::to_string(testInfo.param.nth) +
             (testInfo.param.sharing ? "Sharing" : "Legacy");
    });

// extensions is the string the platform hooks report. pointerFetchedBefore opens a common record
// before that string is set, and opens is the expected outcome.
struct ExtensionCase {
  const char* name;
  const char* extensions;
  bool pointerFetchedBefore;
  bool opens;
};

class ExtensionStringTest : public OpenContextTest,
                            public ::testing::WithParamInterface<ExtensionCase> {};

// With no share source, the legacy creation is what the string decides. A fault must be
// FaultPlatformCall, and the record holds a context exactly when the opening succeeds.
TEST_P(ExtensionStringTest, DecidesWhetherTheLegacyCreationSucceeds) {
  const ExtensionCase& extensionCase = GetParam();
  if (extensionCase.pointerFetchedBefore) {
    OpenCommon();
  }
  platform_hooks::SetWglExtensions(extensionCase.extensions);
  FXGL_EffectCommonData record;
  ::testing::internal::CaptureStdout();
  bool opened = true;
  try {
    FXGL_OpenContext(&record, nullptr);
  } catch (const FXGL_Fault& fault) {
    EXPECT_EQ(fault.faultCode, FaultPlatformCall);
    opened = false;
  }
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(opened, extensionCase.opens);
  EXPECT_EQ(record.renderContext != nullptr, extensionCase.opens);
}

// "WGL_ARB_create_context_profile" alone lets a fresh opening succeed, while strings without the
// create-context name make it fail. Once an earlier opening has fetched the entry points, a string
// without that name no longer stops the opening.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExtensionStringTest,
    ::testing::Values(
        ExtensionCase{"Missing", "WGL_ARB_extensions_string", false, false},
        ExtensionCase{"Empty", "", false, false},
        ExtensionCase{"MissingAfterAnEarlierFetch", "WGL_ARB_extensions_string", true, true},
        ExtensionCase{"OnlyALongerName", "WGL_ARB_create_context_profile", false, true},
        ExtensionCase{"AmongOthers", "WGL_A WGL_ARB_create_context WGL_B", false, true}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(OpenContextTest, TwoThreadsOpenTheirContextsAtOnce) {
  auto common = OpenCommon();
  // The main thread releases the common context before the two threads share with it.
  wglMakeCurrent(nullptr, nullptr);
  FXGL_EffectRenderData first;
  FXGL_EffectRenderData second;
  ::testing::internal::CaptureStdout();
  std::vector<std::thread> threads;
  // Each slot is written only by its own thread and read only after the joins.
  bool opened[2] = {false, false};
  FXGL_EffectRenderData* records[2] = {&first, &second};
  for (int index = 0; index < 2; ++index) {
    threads.emplace_back([&, index] {
      try {
        FXGL_OpenContext(records[index], common.get());
        opened[index] = true;
      } catch (const FXGL_Fault&) {
      }
      wglMakeCurrent(nullptr, nullptr);
    });
  }
  for (auto& thread : threads) {
    thread.join();
  }
  ::testing::internal::GetCapturedStdout();
  EXPECT_TRUE(opened[0]);
  EXPECT_TRUE(opened[1]);
  EXPECT_NE(first.windowClassName, second.windowClassName);
  EXPECT_NE(first.renderContext, second.renderContext);
}

// glbinding keeps a state per context in vectors it grows when it meets a
// context beyond their end, freeing the states other threads are calling
// through. The first context provides room for many, so opening more while
// another thread draws never grows them.
TEST_F(OpenContextTest, OpeningContextsWhileAnotherThreadDrawsGrowsNoBindingState) {
  // The capacity read after the first opening must already cover ProvidedBindingContexts(). While
  // eight more contexts open, the drawer keeps calling through its state, and the capacity must
  // end unchanged.
  auto common = OpenCommon();
  wglMakeCurrent(nullptr, nullptr);
  const int capacity = BindingStateCapacity();
  EXPECT_GE(capacity, ProvidedBindingContexts());
  std::atomic<bool> stop{false};
  std::atomic<bool> drawing{false};
  ::testing::internal::CaptureStdout();
  std::thread drawer([&] {
    FXGL_EffectRenderData record;
    FXGL_OpenContext(&record, common.get());
    record.ActivateContext();
    drawing = true;
    int errors = 0;
    while (!stop) {
      gl::glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
      if (gl::glGetError() != gl::GL_NO_ERROR) ++errors;
    }
    // Any GL error the drawer sees while the others open counts against the test.
    EXPECT_EQ(errors, 0);
    wglMakeCurrent(nullptr, nullptr);
  });
  while (!drawing) std::this_thread::yield();
  // These openings begin only after the drawer has activated its context and set drawing.
  for (int opened = 0; opened < 8; ++opened) {
    FXGL_EffectRenderData record;
    FXGL_OpenContext(&record, common.get());
    wglMakeCurrent(nullptr, nullptr);
  }
  stop = true;
  drawer.join();
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(BindingStateCapacity(), capacity);
}

// Threads whose first openings reach glbinding at the same moment (each
// held where the opening asks for its new current context, the last
// platform call before it registers the context) get a glbinding state
// each. Every round's contexts stay alive, so each round registers new
// ones. Unserialised registrations collide only now and then: a few runs
// in ten.
TEST_F(OpenContextTest, ContextsRegisteredWithGlbindingAtOnceGetAStateEach) {
  auto common = OpenCommon();
  wglMakeCurrent(nullptr, nullptr);
  constexpr int kThreads = 16;
  constexpr int kRounds = 3;
  std::vector<std::unique_ptr<FXGL_EffectRenderData>> records;
  std::map<std::ptrdiff_t, int> contextsAt;
  ::testing::internal::CaptureStdout();
  for (int round = 0; round < kRounds; ++round) {
    // opened[t] is filled even after a failed opening, so the checks below can read it; a failed
    // opening leaves its position at −1.
    std::vector<std::unique_ptr<FXGL_EffectRenderData>> opened(kThreads);
    std::vector<std::ptrdiff_t> positions(kThreads, -1);
    {
      // Holds all 16 threads at the last platform call before registration and then releases them
      // together. Its scope ends after the joins, so its observer is gone before the next round.
      CallBarrier barrier("wglGetCurrentContext", kThreads);
      std::vector<std::thread> threads;
      for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
          auto record = std::make_unique<FXGL_EffectRenderData>();
          try {
            FXGL_OpenContext(record.get(), common.get());
            positions[t] = BindingPosition::OfThisThread();
          } catch (const FXGL_Fault&) {
          }
          wglMakeCurrent(nullptr, nullptr);
          opened[t] = std::move(record);
        });
      }
      for (auto& thread : threads) thread.join();
    }
    for (int t = 0; t < kThreads; ++t) {
      EXPECT_NE(opened[t]->renderContext, nullptr);
      ++contextsAt[positions[t]];
      // Records are kept across rounds so earlier contexts stay alive and each round registers new
      // ones.
      records.push_back(std::move(opened[t]));
    }
  }
  ::testing::internal::GetCapturedStdout();
  // 16 × 3 = 48 distinct positions, one context each. Two contexts at index 5 would make
  // contextsAt[5] 2 and the size 47, and failed openings gather under −1.
  EXPECT_EQ(contextsAt.size(), static_cast<std::size_t>(kThreads * kRounds))
      << "contexts sharing a glbinding state";
  for (const auto& [position, contexts] : contextsAt) {
    EXPECT_EQ(contexts, 1) << "state " << position;
  }
}

// The pieces a thread writes to standard output: the context report, a
// shader build's failure messages with their logs, and a GL error line.
std::vector<std::string> DiagnosticPieces(const std::string& report, const std::string& build,
                                          const std::string& errorLine) {
  // Text before the first marker is dropped, and each build piece runs from one marker to the next
  // or to the end. "ERROR::SHADER::A\nERROR::SHADER::B\n" gives two build pieces.
  std::vector<std::string> pieces{report, errorLine};
  const std::string marker = "ERROR::SHADER::";
  for (std::size_t at = build.find(marker); at != std::string::npos;) {
    // Searching from at + 1 skips the marker found at at.
    const std::size_t next = build.find(marker, at + 1);
    pieces.push_back(build.substr(at, next == std::string::npos ? std::string::npos : next - at));
    at = next;
  }
  return pieces;
}

// The vertex source reads an undeclared name, so the build fails; the fragment source is valid.
constexpr const char* kBrokenVertexSource =
    "#version 330\nin vec4 Position;\nvoid main() { gl_Position = undefinedValue; }\n";

// Everything a thread writes: a report, a failing build and a GL error.
void WriteDiagnostics() {
  // Writes the report, then the failed build's messages, then the error from glEnable(0) drained
  // under the label "diagnostics" and the number 7.
  FXGL_PrintContextInfo();
  gl::GLuint program = 0;
  FXGL_BuildProgramFromSource(program, kBrokenVertexSource,
                              "#version 330\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n");
  gl::glDeleteProgram(program);
  gl::glEnable(static_cast<gl::GLenum>(0));
  FXGL_DrainErrors("diagnostics", 7);
}

// Context reports, shader logs and GL error lines of many threads at once
// reach standard output each in one piece: the output reads as a sequence
// of whole pieces.
TEST_F(OpenContextTest, DiagnosticsOfConcurrentThreadsAreNeverSplit) {
  // The exact pieces are first learned from one thread alone. Its opening prints the report, and
  // its diagnostics must start with that report and a shader marker and end with the error line;
  // what lies between is split into build messages.
  auto common = OpenCommon();
  wglMakeCurrent(nullptr, nullptr);
  FXGL_EffectRenderData reference;
  ::testing::internal::CaptureStdout();
  FXGL_OpenContext(&reference, common.get());
  const std::string report = ::testing::internal::GetCapturedStdout();
  ::testing::internal::CaptureStdout();
  WriteDiagnostics();
  const std::string alone = ::testing::internal::GetCapturedStdout();
  wglMakeCurrent(nullptr, nullptr);
  const std::string errorLine = "INVALID_ENUM | diagnostics (7)\n";
  ASSERT_EQ(alone.rfind(report + "ERROR::SHADER::", 0), 0u) << alone;
  ASSERT_GE(alone.size(), report.size() + errorLine.size());
  ASSERT_EQ(alone.substr(alone.size() - errorLine.size()), errorLine) << alone;
  const std::vector<std::string> pieces = DiagnosticPieces(
      report, alone.substr(report.size(), alone.size() - report.size() - errorLine.size()),
      errorLine);
  ASSERT_GE(pieces.size(), 4u) << "a report, an error line, and at least two build messages";

  constexpr int kThreads = 12;
  constexpr int kRepeats = 40;
  ::testing::internal::CaptureStdout();
  std::vector<std::thread> threads;
  std::vector<std::unique_ptr<FXGL_EffectRenderData>> records(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      records[t] = std::make_unique<FXGL_EffectRenderData>();
      FXGL_OpenContext(records[t].get(), common.get());
      for (int repeat = 0; repeat < kRepeats; ++repeat) {
        WriteDiagnostics();
      }
      wglMakeCurrent(nullptr, nullptr);
    });
  }
  for (auto& thread : threads) thread.join();
  const std::string output = ::testing::internal::GetCapturedStdout();

  std::size_t wholePieces = 0;
  // Reads the output greedily, taking at each position the first piece in pieces that starts
  // there. A position where none starts means writes were interleaved, and up to 400 bytes from
  // there are shown.
  for (std::size_t at = 0; at < output.size();) {
    const auto piece = std::find_if(pieces.begin(), pieces.end(), [&](const std::string& p) {
      return output.compare(at, p.size(), p) == 0;
    });
    if (piece == pieces.end()) {
      ADD_FAILURE() << "split at byte " << at << ":\n" << output.substr(at, 400);
      break;
    }
    at += piece->size();
    ++wholePieces;
  }
  // Each thread prints one report on opening, then pieces.size() pieces per repeat: with four
  // pieces, 12 × (1 + 40 × 4) = 1932.
  EXPECT_EQ(wholePieces, kThreads * (1 + kRepeats * pieces.size()));
}

// Closing a record, or null, leaves its context in the record and current on the thread.
TEST_F(OpenContextTest, CloseContextChangesNothing) {
  auto common = OpenCommon();
  const HGLRC context = common->renderContext;
  FXGL_CloseContext(common.get());
  FXGL_CloseContext(nullptr);
  EXPECT_EQ(common->renderContext, context);
  EXPECT_EQ(wglGetCurrentContext(), context);
}

}  // namespace
