/*
 * A listener subscribed to glbinding's after-call callback matches each call against a fixed table
 * of generate, create and delete functions, reads its arguments or return value through
 * gl_calls::ReadValue, and keeps a set of live objects keyed by the current EGL context, kind and
 * name. Creations add keys and raise the made count; a deletion erases the current context's key,
 * or counts as stray when that key is absent. The accessors read the same set and counters under
 * the listener's mutex, so a test can query them while other threads make GL calls. listener_ is
 * declared before subscription_, so it exists when the subscription is built from it.
 */
#include "tests/support/gl_calls/GlObjectCounter.h"

#include <EGL/egl.h>
#include <glbinding/AbstractFunction.h>
#include <glbinding/Binding.h>
#include <glbinding/gl/types.h>

#include <array>
#include <mutex>
#include <set>
#include <tuple>

#include "tests/support/gl_calls/GlValues.h"

namespace {

// Where OnCall finds the names: in an array argument, in the return value or in the single
// argument.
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

// Built once on first use. Each kind has one maker and one deleter, and the shared kind string is
// what pairs a creation with its deletion.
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

}  // namespace

class GlObjectCounter::Listener : public gl_calls::GlCallListener {
 public:
  // Runs after each glbinding call on the thread that made it, so several threads can be in here
  // at once.
  void OnCall(const glbinding::FunctionCall& call) override {
    const Tracked* tracked = nullptr;
    for (const Tracked& candidate : TrackedFunctions()) {
      if (candidate.function == call.function) tracked = &candidate;
    }
    if (tracked == nullptr) return;
    // Read before any lock: an object belongs to whichever context is current on the calling
    // thread at the call.
    const EGLContext context = eglGetCurrentContext();
    const auto add = [&](gl::GLuint name) {
      // Name 0 is GL's "no object", so it is never counted; remove skips it for the same reason.
      if (name == 0) return;
      std::lock_guard lock(mutex);
      live.emplace(context, tracked->kind, name);
      ++made;
    };
    const auto remove = [&](gl::GLuint name) {
      if (name == 0) return;
      std::lock_guard lock(mutex);
      // A key not in the set counts as stray instead of being ignored: deleted twice, deleted in
      // another context, or made before the counter started.
      if (live.erase(Key{context, tracked->kind, name}) == 0) ++stray;
    };
    const auto count = [&]() {
      gl::GLsizei n = 0;
      // Gives 0 unless the call has exactly two parameters and the first reads as a GLsizei, so a
      // call of any other form adds or removes nothing.
      return call.parameters.size() == 2 && gl_calls::ReadValue(call.parameters[0], n) ? n : 0;
    };
    switch (tracked->shape) {
      case Shape::kGenerate: {
        gl::GLuint* names = nullptr;
        const gl::GLsizei n = count();
        // Example: glGenTextures(3, names) filling {5, 6, 7} adds three texture keys for the
        // current context and raises made by 3.
        if (n > 0 && gl_calls::ReadValue(call.parameters[1], names) && names) {
          for (gl::GLsizei i = 0; i < n; ++i) add(names[i]);
        }
        break;
      }
      case Shape::kDeleteMany: {
        const gl::GLuint* names = nullptr;
        const gl::GLsizei n = count();
        if (n > 0 && gl_calls::ReadValue(call.parameters[1], names) && names) {
          for (gl::GLsizei i = 0; i < n; ++i) remove(names[i]);
        }
        break;
      }
      case Shape::kCreate: {
        gl::GLuint name = 0;
        // A failed glCreateProgram or glCreateShader returns 0, which add ignores.
        if (gl_calls::ReadValue(call.returnValue, name)) add(name);
        break;
      }
      case Shape::kDeleteOne: {
        gl::GLuint name = 0;
        if (!call.parameters.empty() && gl_calls::ReadValue(call.parameters[0], name)) {
          remove(name);
        }
        break;
      }
    }
  }

  // Guards live, made and stray, which OnCall writes from any thread and the accessors read.
  mutable std::mutex mutex;
  std::set<Key> live;
  std::int64_t made = 0;
  std::int64_t stray = 0;
};

GlObjectCounter::GlObjectCounter()
    : listener_(std::make_shared<Listener>()), subscription_(listener_) {}

GlObjectCounter::~GlObjectCounter() = default;

int GlObjectCounter::live() const {
  std::lock_guard lock(listener_->mutex);
  return static_cast<int>(listener_->live.size());
}

std::map<std::string, int> GlObjectCounter::liveByKind() const {
  std::lock_guard lock(listener_->mutex);
  std::map<std::string, int> byKind;
  // The middle element of each key is the kind, so two live textures and one shader give
  // {"shader": 1, "texture": 2}.
  for (const Key& key : listener_->live) ++byKind[std::get<1>(key)];
  return byKind;
}

std::int64_t GlObjectCounter::made() const {
  std::lock_guard lock(listener_->mutex);
  return listener_->made;
}

std::int64_t GlObjectCounter::strayDeletions() const {
  std::lock_guard lock(listener_->mutex);
  return listener_->stray;
}
