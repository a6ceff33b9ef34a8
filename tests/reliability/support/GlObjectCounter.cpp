/*
 * Counts the OpenGL objects that exist, keyed by EGL context, kind and name, by watching
 * glbinding's after-call callbacks for fourteen generate, create and delete functions. The
 * constructor installs the callback and a context-switch hook once per process, then clears the
 * counts and turns counting on. The destructor only turns counting off. The readers take the same
 * mutex as the callback. A deletion is called stray when its name is not live in the current
 * context under the same kind.
 */
#include "GlObjectCounter.h"

#include <EGL/egl.h>
#include <glbinding/AbstractFunction.h>
#include <glbinding/AbstractValue.h>
#include <glbinding/Binding.h>
#include <glbinding/CallbackMask.h>
#include <glbinding/FunctionCall.h>
#include <glbinding/Value.h>
#include <glbinding/callbacks.h>
#include <glbinding/gl/types.h>

#include <array>
#include <atomic>
#include <mutex>
#include <set>
#include <tuple>

namespace {

// Reads the value a glbinding Value holds (a protected member).
template <typename T>
struct ValueAccess : glbinding::Value<T> {
  // Returns false, leaving out untouched, when the value holds another type; callers then skip the
  // call.
  static bool Read(const glbinding::AbstractValue* value, T& out) {
    const auto* typed = dynamic_cast<const glbinding::Value<T>*>(value);
    if (typed == nullptr) {
      return false;
    }
    // Naming the member through this derived class is what lets a protected member of Value<T> be
    // read from a base object.
    out = typed->*(&ValueAccess::value);
    return true;
  }
};

// Tells OnCall where a call's names are: in the parameters or in the return value.
enum class Shape {
  kGenerate,    // (count, names*) filled by the call
  kDeleteMany,  // (count, const names*)
  kCreate,      // the name is the return value
  kDeleteOne    // (name)
};

struct Tracked {
  glbinding::AbstractFunction* function;
  const char* kind;
  Shape shape;
};

// Each generate or create entry shares its kind string with its delete, so a removal finds the key
// its addition made.
const std::array<Tracked, 14>& TrackedFunctions() {
  using glbinding::Binding;
  static const std::array<Tracked, 14> functions{{
      {&Binding::GenTextures, "texture", Shape::kGenerate},
      {&Binding::DeleteTextures, "texture", Shape::kDeleteMany},
      {&Binding::GenFramebuffers, "framebuffer", Shape::kGenerate},
      {&Binding::DeleteFramebuffers, "framebuffer", Shape::kDeleteMany},
      {&Binding::GenRenderbuffers, "renderbuffer", Shape::kGenerate},
      {&Binding::DeleteRenderbuffers, "renderbuffer", Shape::kDeleteMany},
      {&Binding::GenVertexArrays, "vertex array", Shape::kGenerate},
      {&Binding::DeleteVertexArrays, "vertex array", Shape::kDeleteMany},
      {&Binding::GenBuffers, "buffer", Shape::kGenerate},
      {&Binding::DeleteBuffers, "buffer", Shape::kDeleteMany},
      {&Binding::CreateProgram, "program", Shape::kCreate},
      {&Binding::DeleteProgram, "program", Shape::kDeleteOne},
      {&Binding::CreateShader, "shader", Shape::kCreate},
      {&Binding::DeleteShader, "shader", Shape::kDeleteOne},
  }};
  return functions;
}

using Key = std::tuple<EGLContext, std::string, gl::GLuint>;

// Keys carry the context, so one name in two contexts counts twice. made grows with each add, even
// for a key already live; stray grows with each delete of a key not live.
struct Counts {
  std::mutex mutex;
  std::set<Key> live;
  std::int64_t made = 0;
  std::int64_t stray = 0;
};

Counts& State() {
  // Kept on the heap and never freed, so callbacks that run during static destruction still find
  // it.
  static Counts* const counts = new Counts;  // outlives every static destructor
  return *counts;
}

// Off outside a counter's lifetime; calls then change nothing.
std::atomic<bool> gCounting{false};

// The masks belong to glbinding's state of one context, so they are set
// again for every context the moment a thread switches to it.
void EnableCallbacksForCurrentContext() {
  for (const Tracked& tracked : TrackedFunctions()) {
    tracked.function->addCallbackMask(glbinding::CallbackMask::After |
                                      glbinding::CallbackMask::Parameters |
                                      glbinding::CallbackMask::ReturnValue);
  }
}

void OnCall(const glbinding::FunctionCall& call) {
  if (!gCounting.load()) {
    return;
  }
  const Tracked* tracked = nullptr;
  // A linear scan over fourteen entries per call.
  for (const Tracked& candidate : TrackedFunctions()) {
    if (candidate.function == call.function) {
      tracked = &candidate;
    }
  }
  if (tracked == nullptr) {
    return;
  }
  // Objects are recorded under whichever context is current on the calling thread.
  const EGLContext context = eglGetCurrentContext();
  Counts& counts = State();
  const auto add = [&](gl::GLuint name) {
    // Name 0 is never an object, so it is neither added nor counted.
    if (name == 0) {
      return;
    }
    std::lock_guard lock(counts.mutex);
    counts.live.emplace(context, tracked->kind, name);
    ++counts.made;
  };
  const auto remove = [&](gl::GLuint name) {
    if (name == 0) {
      return;
    }
    std::lock_guard lock(counts.mutex);
    // For example, a texture made in context A and deleted in context B is stray, and it stays
    // live under A.
    if (counts.live.erase(Key{context, tracked->kind, name}) == 0) {
      ++counts.stray;
    }
  };
  const auto count = [&]() {
    gl::GLsizei n = 0;
    // Gives 0 unless there are exactly two parameters and the first reads as a GLsizei, which
    // skips the loops below.
    return call.parameters.size() == 2 && ValueAccess<gl::GLsizei>::Read(call.parameters[0], n) ? n
                                                                                                : 0;
  };
  switch (tracked->shape) {
    case Shape::kGenerate: {
      gl::GLuint* names = nullptr;
      const gl::GLsizei n = count();
      // The callback runs after the call, so the array already holds the generated names.
      if (n > 0 && ValueAccess<gl::GLuint*>::Read(call.parameters[1], names) && names) {
        for (gl::GLsizei i = 0; i < n; ++i) add(names[i]);
      }
      break;
    }
    case Shape::kDeleteMany: {
      const gl::GLuint* names = nullptr;
      const gl::GLsizei n = count();
      if (n > 0 && ValueAccess<const gl::GLuint*>::Read(call.parameters[1], names) && names) {
        for (gl::GLsizei i = 0; i < n; ++i) remove(names[i]);
      }
      break;
    }
    case Shape::kCreate: {
      gl::GLuint name = 0;
      if (call.returnValue && ValueAccess<gl::GLuint>::Read(call.returnValue, name)) add(name);
      break;
    }
    case Shape::kDeleteOne: {
      gl::GLuint name = 0;
      if (!call.parameters.empty() && ValueAccess<gl::GLuint>::Read(call.parameters[0], name)) {
        remove(name);
      }
      break;
    }
  }
}

}  // namespace

GlObjectCounter::GlObjectCounter() {
  // Shared by all counters: the callbacks are installed once per process however many counters are
  // made.
  static std::once_flag installed;
  std::call_once(installed, [] {
    // Never taken away again: a set mask without a callback would call an
    // empty function.
    glbinding::setAfterCallback(OnCall);
    glbinding::Binding::addContextSwitchCallback(
        [](glbinding::ContextHandle) { EnableCallbacksForCurrentContext(); });
  });
  Counts& counts = State();
  {
    std::lock_guard lock(counts.mutex);
    counts.live.clear();
    counts.made = 0;
    counts.stray = 0;
  }
  gCounting.store(true);
}

GlObjectCounter::~GlObjectCounter() { gCounting.store(false); }

int GlObjectCounter::live() const {
  Counts& counts = State();
  std::lock_guard lock(counts.mutex);
  return static_cast<int>(counts.live.size());
}

std::map<std::string, int> GlObjectCounter::liveByKind() const {
  Counts& counts = State();
  std::lock_guard lock(counts.mutex);
  std::map<std::string, int> byKind;
  for (const Key& key : counts.live) ++byKind[std::get<1>(key)];
  return byKind;
}

std::int64_t GlObjectCounter::made() const {
  Counts& counts = State();
  std::lock_guard lock(counts.mutex);
  return counts.made;
}

std::int64_t GlObjectCounter::strayDeletions() const {
  Counts& counts = State();
  std::lock_guard lock(counts.mutex);
  return counts.stray;
}
