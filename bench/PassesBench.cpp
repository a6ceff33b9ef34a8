// One round of the two passes (the colour pass and the wide blur) at
// 1920x1080 and 480x270: through the host, the module and its GPU stage as
// ("GPU Load" 5 minus "GPU Load" 1) / 4, beside the same clears and draws
// with the same shader sources on a bare EGL context, measured the same way.
// The four kinds of frame take turns within every iteration, so that a
// change in the machine's load falls on both sides; each side's figure is
// the median over the iterations. The processor time of the whole process
// (the driver's threads run the passes) is taken too: it varies less than
// the wall-clock time when other work shares the machine.
//
// A flush only hands the work to the driver: a frame returns while its
// passes still run. Every timed frame therefore ends with a glFinish on the
// baseline's context, after the module's frames too: llvmpipe runs the work
// of every context of a display on one rasterizer, in the order it was
// flushed, and a finish waits for the last work queued there, so it waits
// for the module's passes as well. (A GPU driver would need another way.)
#include <benchmark/benchmark.h>
#include <glbinding/gl/gl.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/support/Figures.h"
#include "bench/support/ModuleHost.h"
#include "bench/support/Paired.h"
#include "gl/ShaderSources.h"
#include "host/WorldOps.h"
#include "tests/support/gl_calls/GlCallCounter.h"
#include "tests/support/headless_gl/FloatTexture.h"
#include "tests/support/headless_gl/HeadlessGlContext.h"
#include "tests/support/process/ProcessStats.h"

using namespace gl;

namespace {

constexpr int kPadding = 4;
constexpr int kFewRounds = 1;
constexpr int kManyRounds = 5;

struct FrameSize {
  int width;
  int height;
  int iterations;  // a 1920x1080 blur pass takes about a second
};
constexpr std::array<FrameSize, 2> kSizes = {FrameSize{1920, 1080, 6}, FrameSize{480, 270, 16}};

std::string SizeName(const FrameSize& size) {
  return std::to_string(size.width) + "x" + std::to_string(size.height);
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

    target_ = MakeFloatTexture(width, height, GL_UNSIGNED_BYTE, nullptr);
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
  // the texture deleted, and the wait until the driver has run it all.
  void Frame(const fxhost::World& input, int rounds) {
    glPixelStorei(GL_UNPACK_ROW_LENGTH, input.rowbytes() / 4);
    const GLuint texture = MakeFloatTexture(width_, height_, GL_UNSIGNED_BYTE, input.row(0));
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
    glFinish();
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

// ---- the two sides, frame by frame -------------------------------------------

// Waits until the driver has run everything flushed so far, from any
// context of the display (see above).
void WaitForDriver(HeadlessGlContext& context) {
  context.MakeCurrent();
  glFinish();
}

// Wall-clock and processor seconds of one frame.
struct FrameTime {
  double wall = 0;
  double cpu = 0;
};

class FrameClock {
 public:
  FrameClock()
      : start_(std::chrono::steady_clock::now()), cpuStart_(process_stats::ProcessCpuSeconds()) {}
  FrameTime Read() const {
    return FrameTime{
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count(),
        process_stats::ProcessCpuSeconds() - cpuStart_};
  }

 private:
  std::chrono::steady_clock::time_point start_;
  double cpuStart_;
};

// GL calls of one frame, by kind.
struct FrameCalls {
  double total = 0;
  double draws = 0;
  double clears = 0;
  double flushes = 0;
};

FrameCalls CallsOf(const GlCallCounter& counter) {
  return FrameCalls{
      static_cast<double>(counter.Total()), static_cast<double>(counter.Of("glDrawArrays")),
      static_cast<double>(counter.Of("glClear")), static_cast<double>(counter.Of("glFlush"))};
}

void Passes(benchmark::State& state, FrameSize size) {
  fxhost::Host& host = bench::SharedHost();
  const fxhost::World input =
      fxhost::make_test_pattern(size.width, size.height, fxhost::Depth::k8, kPadding);
  fxhost::World output(size.width, size.height, fxhost::Depth::k8, kPadding);
  std::string failure;
  try {
    // The baseline's context, which also waits for the module's frames.
    HeadlessGlContext context;
    context.MakeCurrent();
    PlainPasses plain(size.width, size.height);

    // The time of one frame with that many rounds, until the driver has run
    // it; a failure of the module's frame is kept in `failure`.
    const auto ours = [&](int rounds) {
      bench::SetLoads(host, bench::Loads{0, 0, static_cast<double>(rounds)});
      const FrameClock clock;
      const fxhost::FrameResult result = host.render_frame(input, output);
      WaitForDriver(context);
      const FrameTime time = clock.Read();
      host.log().clear();
      if (!result.ok()) failure = "render failed: " + result.failed_or_last().return_msg;
      return time;
    };
    const auto baseline = [&](int rounds) {
      const FrameClock clock;
      context.MakeCurrent();
      plain.Frame(input, rounds);
      return clock.Read();
    };

    // The first frames size the targets and let the driver build its shader
    // variants. The next ones, one round apart, give the calls of a round.
    ours(1);
    baseline(1);
    const auto counted = [](const auto& frame, int rounds) {
      const GlCallCounter counter;
      frame(rounds);
      return CallsOf(counter);
    };
    const FrameCalls oursOne = counted(ours, 1);
    const FrameCalls oursTwo = counted(ours, 2);
    const FrameCalls plainOne = counted(baseline, 1);
    const FrameCalls plainTwo = counted(baseline, 2);
    host.clear_findings();

    std::vector<double> oursRound;
    std::vector<double> plainRound;
    std::vector<double> oursRoundCpu;
    std::vector<double> plainRoundCpu;
    bool forward = true;
    for (auto _ : state) {
      FrameTime oursFew;
      FrameTime oursMany;
      FrameTime plainFew;
      FrameTime plainMany;
      if (forward) {
        oursFew = ours(kFewRounds);
        plainFew = baseline(kFewRounds);
        oursMany = ours(kManyRounds);
        plainMany = baseline(kManyRounds);
      } else {
        plainMany = baseline(kManyRounds);
        oursMany = ours(kManyRounds);
        plainFew = baseline(kFewRounds);
        oursFew = ours(kFewRounds);
      }
      forward = !forward;
      if (!failure.empty()) break;
      constexpr double kSpan = kManyRounds - kFewRounds;
      oursRound.push_back((oursMany.wall - oursFew.wall) / kSpan);
      plainRound.push_back((plainMany.wall - plainFew.wall) / kSpan);
      oursRoundCpu.push_back((oursMany.cpu - oursFew.cpu) / kSpan);
      plainRoundCpu.push_back((plainMany.cpu - plainFew.cpu) / kSpan);
      state.SetIterationTime(oursFew.wall + oursMany.wall + plainFew.wall + plainMany.wall);
    }
    context.Release();

    state.counters["ours_round_s"] = bench::Median(oursRound);
    state.counters["plain_round_s"] = bench::Median(plainRound);
    state.counters["ours_round_cpu_s"] = bench::Median(oursRoundCpu);
    state.counters["plain_round_cpu_s"] = bench::Median(plainRoundCpu);
    state.counters["ours_calls_per_round"] = oursTwo.total - oursOne.total;
    state.counters["plain_calls_per_round"] = plainTwo.total - plainOne.total;
    state.counters["draws_per_round"] = oursTwo.draws - oursOne.draws;
    state.counters["clears_per_round"] = oursTwo.clears - oursOne.clears;
    state.counters["flushes_per_round"] = oursTwo.flushes - oursOne.flushes;
  } catch (const std::exception& error) {
    failure = error.what();
  }
  bench::SetLoads(host, bench::Loads{});
  if (failure.empty()) failure = bench::FirstFinding(host);
  if (!failure.empty()) state.SkipWithError(failure.c_str());
}

// ---- the figure -------------------------------------------------------------

std::string Name(const FrameSize& size) { return "passes/" + SizeName(size); }

std::vector<bench::Row> Rows(const bench::Results& results) {
  std::vector<bench::Row> rows;
  for (const FrameSize& size : kSizes) {
    const std::string figure = "one round of the two passes, " + SizeName(size);
    const std::string goal = "≤ 1.05";
    const bench::Measured* measured = bench::Find(results, Name(size));
    if (measured == nullptr || measured->error) {
      rows.push_back(bench::MissingRow(figure, goal, measured, measured));
      continue;
    }
    const double ours = measured->Counter("ours_round_s");
    const double plain = measured->Counter("plain_round_s");
    const double ratio = ours / plain;
    const double oursCpu = measured->Counter("ours_round_cpu_s");
    const double plainCpu = measured->Counter("plain_round_cpu_s");
    rows.push_back(bench::Row{
        figure, bench::FormatSeconds(ours), bench::FormatSeconds(plain), bench::FormatRatio(ratio),
        goal, bench::Verdict(ratio <= 1.05),
        bench::FormatCount(measured->Counter("draws_per_round")) + " draws, " +
            bench::FormatCount(measured->Counter("clears_per_round")) + " clears, " +
            bench::FormatCount(measured->Counter("flushes_per_round")) + " flush a round; " +
            bench::FormatCount(measured->Counter("ours_calls_per_round")) +
            " GL calls a round (plain " +
            bench::FormatCount(measured->Counter("plain_calls_per_round")) +
            "); processor time a round " + bench::FormatSeconds(oursCpu) + " (plain " +
            bench::FormatSeconds(plainCpu) + ", ratio " + bench::FormatRatio(oursCpu / plainCpu) +
            "); medians of " + bench::FormatCount(static_cast<double>(measured->iterations))});
  }
  return rows;
}

void RegisterBenchmarks() {
  for (const FrameSize& size : kSizes) {
    benchmark::RegisterBenchmark(Name(size).c_str(), Passes, size)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(size.iterations);
  }
}

[[maybe_unused]] const bool kRegistered = bench::RegisterFigure({40, 40, RegisterBenchmarks, Rows});

}  // namespace
