// Bad input: every parameter at the ends of its valid range and past them,
// frames of size 0, 1 and odd sizes, rows with large padding, pixel formats
// that do not match the world, at every depth. Each must end with a clear
// code, the output holding the input, every parameter checked in and no
// host finding; the sanitizer builds add "no undefined behaviour".
//
// The host refuses values outside a parameter's valid range, as a real host
// does; a proxy module between host and effect hands them to the effect at
// checkout, as a careless host might. Where a value's load would run for
// hours (a busy loop of 10^12 steps, a million GPU rounds, a block of
// gibibytes) its figures come from the effect's load arithmetic instead.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "effect/LoadArithmetic.h"
#include "effect/ParamIndices.h"
#include "host/CallNames.h"
#include "host/Host.h"
#include "host/WorldOps.h"
#include "tests/support/host_fixtures/ProxyModule.h"

namespace {

namespace call = fxhost::call;
using fxhost::Depth;
using fxhost::Host;
using fxhost::World;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kMax = std::numeric_limits<double>::max();

// Loads small enough to run in a test.
constexpr std::int64_t kRunnableSteps = 10'000'000;
constexpr std::int32_t kRunnableRounds = 3;

// Bytes no block of this machine can have: all its memory and swap.
std::uint64_t MachineBytes() {
  struct sysinfo info {};
  sysinfo(&info);
  return (static_cast<std::uint64_t>(info.totalram) + info.totalswap) * info.mem_unit;
}

// The real module, loaded once; hosts reach it through the proxy.
const fxhost::Module& RealModule() {
  static const fxhost::Module module = fxhost::Module::load(SNOOZLE_MODULE_PATH);
  return module;
}

class BadInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_ = std::make_unique<Host>(proxy::Make(RealModule().entry_point(), RealModule().path()));
    ASSERT_TRUE(host_->global_setup().ok());
    ASSERT_TRUE(host_->params_setup().ok());
    ASSERT_TRUE(host_->update_params_ui().ok());
    host_->set_param("CPU Load", 0);
  }
  void TearDown() override {
    proxy::Reset();
    if (host_ != nullptr) {
      EXPECT_TRUE(host_->global_setdown().ok());
      EXPECT_EQ(host_->findings(), std::vector<std::string>{});
    }
    host_.reset();
  }

  // Renders one frame; expects the code, the output equal to the input and
  // every parameter checked in.
  fxhost::CommandResult ExpectFrame(const World& input, std::optional<FX_Err> expected) {
    host_->log().clear();
    World output(input.width(), input.height(), input.depth(), input.padding_pixels());
    const fxhost::FrameResult frame = host_->render_frame(input, output);
    EXPECT_TRUE(frame.pre_render.ok());
    EXPECT_FALSE(frame.render.exception_escaped);
    if (expected) {
      EXPECT_EQ(frame.render.err, *expected);
    }
    EXPECT_EQ(host_->log().count(call::kCheckinParam), 13u);
    EXPECT_TRUE(fxhost::same_pixels(output, input)) << "the output holds the input";
    EXPECT_EQ(host_->findings(), std::vector<std::string>{});
    host_->clear_findings();
    return frame.render;
  }

  Host& host() { return *host_; }

 private:
  std::unique_ptr<Host> host_;
};

// ---- parameter values ------------------------------------------------------

// What the effect makes of one slider value.
struct Load {
  std::int64_t steps = 0;     // busy-loop steps
  std::int64_t elements = 0;  // memory block elements
  std::int32_t rounds = 0;    // GPU rounds
};

Load LoadOf(int index, double value) {
  Load load;
  const std::int32_t truncated = TruncateToInt32(value);
  if (index == PARAM_CPU_LOAD) load.steps = BusyLoopSteps(truncated);
  if (index == PARAM_MEMORY_GB) load.elements = BlockElementCount(truncated);
  if (index == PARAM_GPU_LOAD) load.rounds = truncated > 0 ? truncated : 0;
  return load;
}

// A block larger than all the machine's memory is refused (4) before any
// allocation; one it might hold is left to the memory tests.
std::optional<FX_Err> BlockOutcome(std::int64_t elements) {
  if (elements == 0) return FX_Err_NONE;
  if (static_cast<std::uint64_t>(elements) > MachineBytes() / kBytesPerElement) {
    return FX_Err_OUT_OF_MEMORY;
  }
  return std::nullopt;
}

// Values at and past the ends of a valid range, and the ones no range has.
std::vector<double> EdgeValues(double low, double high) {
  return {low,
          high,
          std::nextafter(low, -kInf),
          std::nextafter(high, kInf),
          low - 1,
          high + 1,
          -1e12,
          1e12,
          -kMax,
          kMax,
          kNaN,
          kInf,
          -kInf,
          -0.0,
          0.5,
          std::numeric_limits<double>::denorm_min()};
}

TEST_F(BadInputTest, EverySliderAtAndPastTheEndsOfItsRange) {
  const World input = fxhost::make_test_pattern(7, 5, Depth::k8, 2);
  int ran = 0;
  for (const fxhost::HostParam& param : host().params()) {
    if (!param.is_slider()) continue;
    const FX_FloatSliderDef& slider = param.def.u.fs_d;
    for (const double value : EdgeValues(slider.valid_min, slider.valid_max)) {
      SCOPED_TRACE(testing::Message() << param.name << " = " << value);
      const Load load = LoadOf(param.index, value);
      const std::optional<FX_Err> block = BlockOutcome(load.elements);
      // Hours of processor or GPU load, or a block the machine might just
      // hold, are not run here, and so not claimed.
      if (load.steps > kRunnableSteps || load.rounds > kRunnableRounds || !block) continue;
      // Every other slider back to a small load, this one at the value.
      std::map<int, double> values{{PARAM_CPU_LOAD, 0}, {PARAM_GPU_LOAD, 1}, {PARAM_MEMORY_GB, 0}};
      values[param.index] = value;
      proxy::OverrideValues(values);
      ExpectFrame(input, *block);
      // The button sizes its block by the same value.
      if (param.index == PARAM_MEMORY_GB) {
        const fxhost::CommandResult click = host().click("Memory Leak");
        EXPECT_FALSE(click.exception_escaped);
        EXPECT_EQ(click.err, *block);
      }
      ++ran;
    }
  }
  std::printf("parameter values run through the module: %d\n", ran);
  RecordProperty("run", ran);
}

// The two memory ends by name: -1,000 allocates nothing, 1,000 is refused
// with nothing allocated; the button does the same.
TEST_F(BadInputTest, MemoryUsageAtItsValidEnds) {
  const World input = fxhost::make_test_pattern(5, 3, Depth::k16);
  for (const auto& [value, expected] :
       {std::pair{-1000.0, FX_Err_NONE}, std::pair{1000.0, FX_Err_OUT_OF_MEMORY}}) {
    SCOPED_TRACE(value);
    host().set_param("Memory Usage (GB)", value);
    ExpectFrame(input, expected);
    EXPECT_EQ(host().click("Memory Leak").err, expected);
  }
}

// ---- frames -----------------------------------------------------------------

struct FrameCase {
  int width;
  int height;
  int padding;  // pixels after each row
};

class BadFrameTest : public BadInputTest, public ::testing::WithParamInterface<Depth> {};

TEST_P(BadFrameTest, SmallOddAndPaddedFramesKeepTheirPixels) {
  host().set_param("GPU Load", 2);
  const FrameCase cases[] = {{1, 1, 0},  {1, 7, 0},  {7, 1, 0},    {3, 5, 1},    {17, 9, 3},
                             {31, 2, 0}, {2, 33, 5}, {1, 1, 8191}, {5, 3, 8191}, {13, 7, 1000}};
  for (const FrameCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " padding " << c.padding);
    ExpectFrame(fxhost::make_test_pattern(c.width, c.height, GetParam(), c.padding), FX_Err_NONE);
  }
}

// Frames the graphics processor cannot hold: wider or taller than its
// largest texture, or as wide as the 16 bits of the targets' size wrap to
// 0. The render ends with 4 (refused before any texture with a message
// naming the largest texture; or the incomplete framebuffer, found at the
// attachment, with no message, or by the status report, with its message),
// or succeeds on a driver that takes the size; the output holds the input
// either way.
TEST_P(BadFrameTest, FramesBeyondTheTargetsEndWithFour) {
  host().set_param("GPU Load", 1);
  const FrameCase cases[] = {{16385, 1, 0}, {1, 16385, 0}, {65536, 1, 0}, {65537, 2, 0}};
  for (const FrameCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    const fxhost::CommandResult render =
        ExpectFrame(fxhost::make_test_pattern(c.width, c.height, GetParam()), std::nullopt);
    if (c.width == 65536) {
      EXPECT_EQ(render.err, FX_Err_OUT_OF_MEMORY) << "a target of no width";
    }
    if (render.err != FX_Err_NONE) {
      EXPECT_EQ(render.err, FX_Err_OUT_OF_MEMORY);
      EXPECT_TRUE(render.return_msg.empty() || render.return_msg.rfind("Framebuffer", 0) == 0 ||
                  render.return_msg.find("largest texture") != std::string::npos)
          << render.return_msg;
      EXPECT_EQ(render.error_flag(), !render.return_msg.empty());
    }
  }
}

// A world of no pixels and no pixel data: nothing to read, nothing to
// draw. The frame succeeds without asking for the pixels or their format;
// the host cannot copy such a world and says so to no one.
TEST_P(BadFrameTest, EmptyFramesReadNothingAndSucceed) {
  for (const bool trusted : {false, true}) {
    host().options().trust_world_layout = trusted;
    for (const double gpuLoad : {0.0, 1.0}) {
      host().set_param("GPU Load", gpuLoad);
      for (const auto& [width, height] : {std::pair{0, 0}, std::pair{0, 3}, std::pair{3, 0}}) {
        SCOPED_TRACE(testing::Message() << width << "x" << height << " GPU Load " << gpuLoad
                                        << (trusted ? ", trusting host" : ""));
        World input = fxhost::make_test_pattern(3, 3, GetParam());
        input.effect_world()->width = width;
        input.effect_world()->height = height;
        input.effect_world()->data = nullptr;
        host().log().clear();
        World output(3, 3, GetParam());
        output.effect_world()->width = width;
        output.effect_world()->height = height;
        const fxhost::FrameResult frame = host().render_frame(input, output);
        EXPECT_FALSE(frame.render.exception_escaped);
        EXPECT_EQ(frame.render.err, FX_Err_NONE);
        EXPECT_EQ(frame.render.return_msg, "");
        EXPECT_EQ(host().log().count(call::kCheckinParam), 13u);
        for (const std::string_view read : {call::kGetPixelFormat, call::kGetPixelData8,
                                            call::kGetPixelData16, call::kIterateFloat}) {
          EXPECT_EQ(host().log().count(read), 0u) << read;
        }
        // With the width or height set to 0 the host takes the whole rows for
        // padding; what it finds there is the pattern it made, not a write.
        for (const std::string& finding : host().findings()) {
          EXPECT_NE(finding.find("row padding"), std::string::npos) << finding;
        }
        host().clear_findings();
      }
    }
  }
  host().options().trust_world_layout = false;
}

// A host whose float iterate walks a destination larger than the input,
// handing the pixel function coordinates past the input's right edge and
// bottom: the copy into the upload's staging buffer, which holds the input
// world's pixels only, refuses the first of them with 6, and the frame
// fails with it, its output holding the input. A host that stays inside
// the input (overhang 0) renders.
TEST_F(BadInputTest, FloatIterateBeyondTheInputFailsTheFrameWithSix) {
  host().set_param("GPU Load", 1);
  constexpr int kWidth = 5;
  constexpr int kHeight = 3;
  const struct {
    int overhang;
    FX_Err expected;
  } cases[] = {{0, FX_Err_NONE}, {1, FX_Err_BAD_CALLBACK_PARAM}, {64, FX_Err_BAD_CALLBACK_PARAM}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "overhang " << c.overhang);
    host().options().iterate_overhang_pixels = c.overhang;
    ExpectFrame(fxhost::make_test_pattern(kWidth, kHeight, Depth::k32), c.expected);
    const std::vector<fxhost::CallRecord> iterates = host().log().records_of(call::kIterateFloat);
    ASSERT_EQ(iterates.size(), 1u);
    EXPECT_EQ(iterates[0].result, c.expected);
    if (c.expected != FX_Err_NONE) {
      // Stopped at the first pixel outside the input: the end of its first row.
      EXPECT_EQ(iterates[0].arg("stopped_x"), kWidth);
      EXPECT_EQ(iterates[0].arg("stopped_y"), 0);
    }
  }
  host().options().iterate_overhang_pixels = 0;
}

// Pixel memory with an inaccessible page right after it: a read past its
// end ends the process at once, in any build.
class GuardedPixels {
 public:
  explicit GuardedPixels(std::size_t bytes) {
    page_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    span_ = (bytes + page_ - 1) / page_ * page_ + page_;
    void* base = mmap(nullptr, span_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) return;
    base_ = static_cast<std::byte*>(base);
    mprotect(base_ + span_ - page_, page_, PROT_NONE);
    data_ = base_ + span_ - page_ - bytes;
  }
  ~GuardedPixels() {
    if (base_ != nullptr) munmap(base_, span_);
  }
  GuardedPixels(const GuardedPixels&) = delete;
  GuardedPixels& operator=(const GuardedPixels&) = delete;
  std::byte* data() const { return data_; }

 private:
  std::size_t page_ = 0;
  std::size_t span_ = 0;
  std::byte* base_ = nullptr;
  std::byte* data_ = nullptr;
};

// Row layouts the upload cannot read as it reads a world: rows stored
// bottom-up (negative row bytes), rows shorter than their pixels, all rows
// in one (row bytes 0). The world's memory ends at an inaccessible page,
// and a host that trusts its records hands out its pixels as they are. The
// frame is refused with 6 and a message before any pixel is read.
TEST_P(BadFrameTest, RowsTheUploadCannotReadAreRefused) {
  host().set_param("GPU Load", 1);
  host().options().trust_world_layout = true;
  constexpr int kWidth = 6;
  constexpr int kHeight = 4;
  const World pattern = fxhost::make_test_pattern(kWidth, kHeight, GetParam());
  const int pixelBytes = fxhost::bytes_per_pixel(GetParam());
  const int stride = kWidth * pixelBytes;
  struct Layout {
    const char* name;
    std::int32_t rowbytes;
    int rowsInMemory;  // of |rowbytes| bytes, or one row of pixels for 0
    int firstRow;      // the row the world's data points at
  };
  const Layout layouts[] = {
      {"bottom-up", -stride, kHeight, kHeight - 1},
      {"bottom-up, padded", -(stride + 2 * pixelBytes), kHeight, kHeight - 1},
      {"one pixel short", stride - pixelBytes, kHeight, 0},
      {"one byte short", stride - 1, kHeight, 0},
      {"all rows in one", 0, 1, 0},
      {"minus one", -1, 1, 0},
  };
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.name);
    const std::size_t rowBytes = layout.rowbytes == 0 || layout.rowbytes == -1
                                     ? static_cast<std::size_t>(stride)
                                     : static_cast<std::size_t>(std::abs(layout.rowbytes));
    GuardedPixels memory(rowBytes * static_cast<std::size_t>(layout.rowsInMemory));
    ASSERT_NE(memory.data(), nullptr);
    for (int y = 0; y < layout.rowsInMemory; ++y) {
      std::memcpy(memory.data() + rowBytes * static_cast<std::size_t>(y), pattern.row(y),
                  std::min<std::size_t>(rowBytes, static_cast<std::size_t>(stride)));
    }
    World input = pattern;
    input.effect_world()->data =
        memory.data() + rowBytes * static_cast<std::size_t>(layout.firstRow);
    input.effect_world()->rowbytes = layout.rowbytes;
    World output(kWidth, kHeight, GetParam());
    host().log().clear();

    const fxhost::FrameResult frame = host().render_frame(input, output);

    EXPECT_FALSE(frame.render.exception_escaped);
    EXPECT_EQ(frame.render.err, FX_Err_BAD_CALLBACK_PARAM);
    EXPECT_TRUE(frame.render.error_flag());
    EXPECT_NE(frame.render.return_msg.find("row"), std::string::npos) << frame.render.return_msg;
    for (const std::string_view read :
         {call::kGetPixelData8, call::kGetPixelData16, call::kIterateFloat}) {
      EXPECT_EQ(host().log().count(read), 0u) << read << ": refused before the pixels";
    }
    EXPECT_EQ(host().log().count(call::kCheckinParam), 13u);
    // The host checks the padding of its own world through the record this
    // test changed; what it finds there is the pattern it made, not a write.
    for (const std::string& finding : host().findings()) {
      EXPECT_NE(finding.find("row padding"), std::string::npos) << finding;
    }
    host().clear_findings();
  }
  host().options().trust_world_layout = false;
}

// The host reports a pixel format other than the world's: the upload must
// refuse it, never read the world with the wrong pixel size.
TEST_P(BadFrameTest, PixelFormatThatDoesNotMatchTheWorldIsRefused) {
  host().set_param("GPU Load", 1);
  const World input = fxhost::make_test_pattern(6, 4, GetParam(), 1);
  for (const FX_PixelFormat format :
       {FX_PixelFormat_ARGB32, FX_PixelFormat_ARGB64, FX_PixelFormat_ARGB128,
        FX_PixelFormat_INVALID, FX_PixelFormat{0x12345678}}) {
    SCOPED_TRACE(testing::Message() << std::hex << format);
    host().options().pixel_format_override = format;
    const Depth matching = format == FX_PixelFormat_ARGB32   ? Depth::k8
                           : format == FX_PixelFormat_ARGB64 ? Depth::k16
                                                             : Depth::k32;
    const bool known = format == FX_PixelFormat_ARGB32 || format == FX_PixelFormat_ARGB64 ||
                       format == FX_PixelFormat_ARGB128;
    FX_Err expected = FX_Err_NONE;
    if (!known) {
      expected = FX_Err_MISSING_SUITE;
    } else if (matching != GetParam()) {
      expected = FX_Err_BAD_CALLBACK_PARAM;  // the host refuses the pixels
    }
    ExpectFrame(input, expected);
  }
  host().options().pixel_format_override.reset();
}

INSTANTIATE_TEST_SUITE_P(EveryDepth, BadFrameTest,
                         ::testing::Values(Depth::k8, Depth::k16, Depth::k32),
                         [](const ::testing::TestParamInfo<Depth>& param) {
                           return std::to_string(static_cast<int>(param.param)) + "bit";
                         });

}  // namespace
