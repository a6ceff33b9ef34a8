// One round of the two passes (the colour pass and the wide blur) at
// 1920x1080 and 480x270: through the host, the module and its GPU stage as
// ("GPU Load" 5 minus "GPU Load" 1) / 4, beside the same clears and draws
// with the same shader sources on a bare EGL context, measured the same way.
#include <benchmark/benchmark.h>
#include <glbinding/gl/gl.h>

#include <array>
#include <cmath>
#include <stdexcept>
#include <string>

#include "BareEglContext.h"
#include "Figures.h"
#include "GlCallCounter.h"
#include "ModuleHost.h"
#include "ShaderSources.h"
#include "WorldOps.h"

using namespace gl;

namespace {

constexpr int kPadding = 4;
constexpr int kFewRounds = 1;
constexpr int kManyRounds = 5;

struct FrameSize {
  int width;
  int height;
  int iterations;  // per benchmark: a 1920x1080 blur pass takes about a second
};
constexpr std::array<FrameSize, 2> kSizes = {FrameSize{1920, 1080, 2}, FrameSize{480, 270, 6}};

std::string SizeName(const FrameSize& size) {
  return std::to_string(size.width) + "x" + std::to_string(size.height);
}

// Counters for the GL calls of one frame, from a counter that saw
// `frames` frames.
void CountCalls(benchmark::State& state, const bench::GlCallCounter& counter, double frames) {
  state.counters["gl_calls"] = static_cast<double>(counter.Total()) / frames;
  state.counters["draws"] = static_cast<double>(counter.Of("glDrawArrays")) / frames;
  state.counters["clears"] = static_cast<double>(counter.Of("glClear")) / frames;
  state.counters["flushes"] = static_cast<double>(counter.Of("glFlush")) / frames;
}

// ---- ours: frames through the host and the module ---------------------------

void PassesOurs(benchmark::State& state, FrameSize size, int rounds) {
  fxhost::Host& host = bench::SharedHost();
  const fxhost::World input =
      fxhost::make_test_pattern(size.width, size.height, fxhost::Depth::k8, kPadding);
  fxhost::World output(size.width, size.height, fxhost::Depth::k8, kPadding);
  // Sizes the targets and lets the driver build its shader variants.
  bench::SetLoads(host, bench::Loads{0, 0, 1});
  host.render_frame(input, output);
  bench::SetLoads(host, bench::Loads{0, 0, static_cast<double>(rounds)});
  host.log().clear();
  host.clear_findings();
  // Counting adds well under a millisecond to frames of tens of
  // milliseconds and more.
  const bench::GlCallCounter counter;
  for (auto _ : state) {
    const fxhost::FrameResult result = host.render_frame(input, output);
    if (!result.ok()) {
      state.SkipWithError(("render failed: " + result.failed_or_last().return_msg).c_str());
      break;
    }
    state.PauseTiming();
    host.log().clear();
    state.ResumeTiming();
  }
  CountCalls(state, counter, static_cast<double>(state.iterations()));
  bench::SetLoads(host, bench::Loads{});
  if (const std::string finding = bench::FirstFinding(host); !finding.empty()) {
    state.SkipWithError(finding.c_str());
  }
}

// ---- baseline: the same passes written plainly on a bare context ------------

GLuint Compile(GLenum kind, const std::string& source) {
  const GLuint shader = glCreateShader(kind);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint compiled = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
  if (compiled == 0) throw std::runtime_error("a shader does not compile");
  return shader;
}

GLuint Program(const std::string& fragmentSource) {
  const GLuint vertex = Compile(GL_VERTEX_SHADER, FXGL::kVertexShaderSource);
  const GLuint fragment = Compile(GL_FRAGMENT_SHADER, fragmentSource);
  const GLuint program = glCreateProgram();
  glAttachShader(program, vertex);
  glAttachShader(program, fragment);
  glBindAttribLocation(program, 0, "Position");
  glBindAttribLocation(program, 1, "UVs");
  glLinkProgram(program);
  GLint linked = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  if (linked == 0) throw std::runtime_error("a program does not link");
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  return program;
}

GLuint FloatTexture(int width, int height, GLenum type, const void* texels) {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, width, height, 0, GL_RGBA, type, texels);
  return texture;
}

// Everything made once: programs with their uniforms set, the quad in its
// vertex array, the framebuffer and the target texture.
class PlainPasses {
 public:
  PlainPasses(int width, int height) : width_(width), height_(height) {
    inputProgram_ = Program(FXGL::kInputFragmentShaderSource);
    blurProgram_ = Program(FXGL::kBlurFragmentShaderSource);
    // Maps 0..width and 0..height onto -1..1, column by column.
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    const float projection[16] = {2.0f / w, 0, 0, 0, 0, 2.0f / h, 0, 0, 0, 0, 1, 0, -1, -1, 0, 1};
    for (const GLuint program : {inputProgram_, blurProgram_}) {
      glUseProgram(program);
      glUniformMatrix4fv(glGetUniformLocation(program, "ModelviewProjection"), 1, GL_FALSE,
                         projection);
      glUniform1f(glGetUniformLocation(program, "multiplier16bit"), 1.0f);
      glUniform1i(glGetUniformLocation(program, "videoTexture"), 0);
    }
    glUseProgram(inputProgram_);
    glUniform1f(glGetUniformLocation(inputProgram_, "sliderVal"), 0.0f);
    glUseProgram(0);

    const float quad[20] = {0, 0, 0, 0, 0, w, 0, 0, 1, 0, 0, h, 0, 0, 1, w, h, 0, 1, 1};
    glGenVertexArrays(1, &vertexArray_);
    glBindVertexArray(vertexArray_);
    glGenBuffers(1, &quadBuffer_);
    glBindBuffer(GL_ARRAY_BUFFER, quadBuffer_);
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 5 * sizeof(float), nullptr);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 5 * sizeof(float),
                          reinterpret_cast<const void*>(3 * sizeof(float)));

    target_ = FloatTexture(width, height, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target_, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      throw std::runtime_error("the framebuffer is incomplete");
    }
    glViewport(0, 0, width, height);
    glClearColor(0, 0, 0, 0);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glBlendEquation(GL_FUNC_ADD);
    glActiveTexture(GL_TEXTURE0);
  }

  ~PlainPasses() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer_);
    glDeleteTextures(1, &target_);
    glDeleteBuffers(1, &quadBuffer_);
    glDeleteVertexArrays(1, &vertexArray_);
    glDeleteProgram(inputProgram_);
    glDeleteProgram(blurProgram_);
  }

  // One frame: the input uploaded into a new texture, `rounds` rounds of the
  // colour pass into the target and the blur back into the input texture,
  // the texture deleted.
  void Frame(const fxhost::World& input, int rounds) {
    glPixelStorei(GL_UNPACK_ROW_LENGTH, input.rowbytes() / 4);
    const GLuint texture = FloatTexture(width_, height_, GL_UNSIGNED_BYTE, input.row(0));
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    for (int round = 0; round < rounds; ++round) {
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target_, 0);
      glClear(GL_COLOR_BUFFER_BIT);
      glEnable(GL_BLEND);
      glUseProgram(inputProgram_);
      glBindTexture(GL_TEXTURE_2D, texture);
      glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
      glDisable(GL_BLEND);

      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
      glClear(GL_COLOR_BUFFER_BIT);
      glUseProgram(blurProgram_);
      glBindTexture(GL_TEXTURE_2D, target_);
      glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
      glFlush();
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &texture);
  }

 private:
  int width_;
  int height_;
  GLuint inputProgram_ = 0;
  GLuint blurProgram_ = 0;
  GLuint vertexArray_ = 0;
  GLuint quadBuffer_ = 0;
  GLuint target_ = 0;
  GLuint framebuffer_ = 0;
};

void PassesBaseline(benchmark::State& state, FrameSize size, int rounds) {
  const fxhost::World input =
      fxhost::make_test_pattern(size.width, size.height, fxhost::Depth::k8, kPadding);
  try {
    bench::BareEglContext context;
    context.MakeCurrent();
    {
      PlainPasses passes(size.width, size.height);
      passes.Frame(input, 1);
      const bench::GlCallCounter counter;
      context.MakeCurrent();  // the counter takes effect when glbinding switches
      for (auto _ : state) {
        passes.Frame(input, rounds);
      }
      CountCalls(state, counter, static_cast<double>(state.iterations()));
    }
    context.Release();
  } catch (const std::exception& error) {
    state.SkipWithError(error.what());
  }
}

// ---- the figure -------------------------------------------------------------

std::string Name(const char* side, const FrameSize& size, int rounds) {
  return std::string("passes/") + side + "/" + SizeName(size) + "/gpu_load_" +
         std::to_string(rounds);
}

std::vector<bench::Row> Rows(const bench::Results& results) {
  std::vector<bench::Row> rows;
  constexpr double kSpan = kManyRounds - kFewRounds;
  for (const FrameSize& size : kSizes) {
    const std::string figure = "one round of the two passes, " + SizeName(size);
    const std::string goal = "≤ 1.05";
    const bench::Measured* oursFew = bench::Find(results, Name("ours", size, kFewRounds));
    const bench::Measured* oursMany = bench::Find(results, Name("ours", size, kManyRounds));
    const bench::Measured* baseFew = bench::Find(results, Name("baseline", size, kFewRounds));
    const bench::Measured* baseMany = bench::Find(results, Name("baseline", size, kManyRounds));
    const bench::Measured* missingOurs = oursFew == nullptr || oursFew->error ? oursFew : oursMany;
    const bench::Measured* missingBase = baseFew == nullptr || baseFew->error ? baseFew : baseMany;
    if (missingOurs == nullptr || missingOurs->error || missingBase == nullptr ||
        missingBase->error) {
      rows.push_back(bench::MissingRow(figure, goal, missingOurs, missingBase));
      continue;
    }
    const auto perRound = [&](const bench::Measured* few, const bench::Measured* many,
                              const char* counter) {
      return (many->Counter(counter) - few->Counter(counter)) / kSpan;
    };
    const double ours = (oursMany->seconds - oursFew->seconds) / kSpan;
    const double base = (baseMany->seconds - baseFew->seconds) / kSpan;
    const double ratio = ours / base;
    rows.push_back(bench::Row{
        figure, bench::FormatSeconds(ours), bench::FormatSeconds(base), bench::FormatRatio(ratio),
        goal, bench::Verdict(ratio <= 1.05),
        bench::FormatCount(perRound(oursFew, oursMany, "draws")) + " draws, " +
            bench::FormatCount(perRound(oursFew, oursMany, "clears")) + " clears, " +
            bench::FormatCount(perRound(oursFew, oursMany, "flushes")) + " flush a round; " +
            bench::FormatCount(perRound(oursFew, oursMany, "gl_calls")) + " GL calls a round (" +
            bench::FormatCount(perRound(baseFew, baseMany, "gl_calls")) + " plain)"});
  }
  return rows;
}

[[maybe_unused]] const bool kRegistered = [] {
  for (const FrameSize& size : kSizes) {
    for (const int rounds : {kFewRounds, kManyRounds}) {
      benchmark::RegisterBenchmark(Name("ours", size, rounds).c_str(), PassesOurs, size, rounds)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime()
          ->Iterations(size.iterations);
      benchmark::RegisterBenchmark(Name("baseline", size, rounds).c_str(), PassesBaseline, size,
                                   rounds)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime()
          ->Iterations(size.iterations);
    }
  }
  return bench::RegisterFigure(40, Rows);
}();

}  // namespace
