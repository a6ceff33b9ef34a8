// Where the passes sample and where they draw, shown on textures that are
// not uniform: every texel of a small frame different from its neighbours
// for the colour pass, and impulses for the blur, whose 500 samples a
// fragment then count one by one. The frame is drawn as the GPU stage draws
// it: targets prepared for the frame size, the destination attached, the
// viewport the whole frame.
#include <glbinding/gl/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "gl/GL_base.h"
#include "gl/GL_targets.h"
#include "gl/InputUpload.h"
#include "gl/Passes.h"
#include "host/World.h"
#include "sdk/SuiteHandler.h"
#include "tests/gl/support/GlTestContext.h"
#include "tests/gl/support/HostCommand.h"

using namespace gl;
using fxhost::Depth;

namespace {

using Texel = std::array<float, 4>;

class PassGeometryTest : public GlContextTest {
 protected:
  void TearDown() override {
    for (GLuint texture : textures_) glDeleteTextures(1, &texture);
    GlContextTest::TearDown();
  }

  // Prepares the targets for the frame and a destination of its size.
  void PrepareFrame(int width, int height) {
    width_ = width;
    height_ = height;
    PrepareTargets(static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height));
  }
  GLuint Texture(const std::vector<float>& texels) {
    textures_.push_back(MakeFloatTexture(width_, height_, texels));
    return textures_.back();
  }
  // Attaches the destination, sets the viewport to the frame and clears, as
  // the GPU stage does before each pass.
  void AttachAndClear(GLuint destination) {
    FXGL::FXGL_AttachColorTexture(renderData(), destination);
    glViewport(0, 0, width_, height_);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  // Fills the render data's target texture, which the blur samples in the
  // GPU stage, with the given texels.
  void FillTarget(const std::vector<float>& texels) {
    glBindTexture(GL_TEXTURE_2D, renderData().targetTextureId);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width_, height_, GL_RGBA, GL_FLOAT, texels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  // The blur of the target texture, as it lands in a new destination.
  std::vector<float> BlurOfTarget() {
    const GLuint destination = Texture(std::vector<float>(Size() * 4, 0.0f));
    AttachAndClear(destination);
    DrawBlurPass(renderDataPtr(), width_, height_, renderData().targetTextureId, 1.0f);
    return ReadTexels(destination, width_, height_);
  }
  std::size_t Size() const { return static_cast<std::size_t>(width_) * height_; }
  std::size_t At(int x, int y) const { return (static_cast<std::size_t>(y) * width_ + x) * 4; }

  int width_ = 0;
  int height_ = 0;
  std::vector<GLuint> textures_;
};

// A texel of a blur result: alpha, red, green, blue.
Texel TexelAt(const std::vector<float>& texels, std::size_t at) {
  return {texels[at], texels[at + 1], texels[at + 2], texels[at + 3]};
}

// ---- the colour pass: each texel drawn where it was ----------------------------

// Texel (x, y) of a 5 by 3 frame as the host's alpha, red, green, blue, all
// different, none 0 or 1, so that a mirrored, swapped or shifted read, or a
// channel taken from the wrong place, gives another value.
Texel DistinctTexel(int x, int y) {
  const float k = static_cast<float>(y * 5 + x);
  return {0.25f + k / 64.0f, 0.5f + k / 128.0f, 0.125f + k / 256.0f, 0.0625f + k / 32.0f};
}

TEST_F(PassGeometryTest, ColourPassDrawsEveryTexelAtItsOwnPlace) {
  PrepareFrame(5, 3);
  std::vector<float> texels;
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 5; ++x) {
      const Texel t = DistinctTexel(x, y);
      texels.insert(texels.end(), t.begin(), t.end());
    }
  }
  const GLuint input = Texture(texels);
  AttachAndClear(renderData().targetTextureId);
  DrawInputPass(renderDataPtr(), 5, 3, input, 0.0, 1.0f);

  const std::vector<float> drawn = ReadTexels(renderData().targetTextureId, 5, 3);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 5; ++x) {
      const auto [a, r, g, b] = DistinctTexel(x, y);
      const Texel expected = {a * r, 0.0f, a * b, a};  // premultiplied red, slider, blue, alpha
      const Texel got = TexelAt(drawn, At(x, y));
      for (std::size_t c = 0; c < 4; ++c) {
        EXPECT_NEAR(got[c], expected[c], 1e-6f) << "pixel " << x << "," << y << " channel " << c;
      }
    }
  }
}

// ---- the colour pass on what the upload made, at every depth ---------------------

struct DepthCase {
  const char* name;
  Depth depth;
};

void PrintTo(const DepthCase& c, std::ostream* os) { *os << c.name; }

class ColourPassDepthTest : public PassGeometryTest,
                            public ::testing::WithParamInterface<DepthCase> {};

// Channel values of pixel (x, y) of a 4 by 2 world, each channel different
// and exactly representable at every depth (multiples of 1/8).
fxhost::Argb DepthPixel(int x, int y) {
  const float k = static_cast<float>(y * 4 + x);
  return {1.0f - k / 8.0f, k / 8.0f, 0.5f, 0.875f - k / 16.0f};
}

TEST_P(ColourPassDepthTest, HostPixelsBecomePremultipliedRgbaInPlace) {
  const DepthCase& c = GetParam();
  PrepareFrame(4, 2);
  fxhost::World world(4, 2, c.depth, 3);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 4; ++x) world.set(x, y, DepthPixel(x, y));
  }
  fxhost::World output(4, 2, c.depth);

  HostCommand command;
  GLuint input = 0;
  float multiplier = 0.0f;
  const fxhost::CommandResult upload = command.Run([&](FX_InData* in_data, FX_OutData* out_data) {
    HostSuiteHandler suites(in_data->basic_suiteP);
    std::uint64_t bytesPerPixel = 0;
    GLenum type = GL_NONE;
    const FX_PixelFormat format = c.depth == Depth::k8    ? FX_PixelFormat_ARGB32
                                  : c.depth == Depth::k16 ? FX_PixelFormat_ARGB64
                                                          : FX_PixelFormat_ARGB128;
    input = UploadInputTexture(suites, format, world.effect_world(), output.effect_world(), in_data,
                               out_data, bytesPerPixel, type, multiplier);
  });
  ASSERT_EQ(upload.err, FX_Err_NONE);
  textures_.push_back(input);

  AttachAndClear(renderData().targetTextureId);
  DrawInputPass(renderDataPtr(), 4, 2, input, 0.0, multiplier);

  const std::vector<float> drawn = ReadTexels(renderData().targetTextureId, 4, 2);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 4; ++x) {
      const auto [a, r, g, b] = world.get(x, y);
      const Texel expected = {a * r, 0.0f, a * b, a};
      const Texel got = TexelAt(drawn, At(x, y));
      for (std::size_t channel = 0; channel < 4; ++channel) {
        EXPECT_NEAR(got[channel], expected[channel], 2e-6f)
            << "pixel " << x << "," << y << " channel " << channel;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Depths, ColourPassDepthTest,
                         ::testing::Values(DepthCase{"Eight", Depth::k8},
                                           DepthCase{"Sixteen", Depth::k16},
                                           DepthCase{"ThirtyTwo", Depth::k32}),
                         [](const ::testing::TestParamInfo<DepthCase>& test) {
                           return std::string(test.param.name);
                         });

// ---- the blur: an impulse, counted sample by sample ----------------------------

// One texel as the colour pass leaves it: premultiplied red, green, blue and
// alpha 0.5. The blur gives it back straight, in the order alpha, red,
// green, blue: (alpha of the average, 0.25, 0.5, 0.75).
constexpr Texel kImpulse = {0.125f, 0.25f, 0.375f, 0.5f};
constexpr float kStraightRed = 0.25f;
constexpr float kStraightGreen = 0.5f;
constexpr float kStraightBlue = 0.75f;

// Expects the blurred texel to be the impulse seen `samples` times out of
// the 501 the blur divides by, or never. The driver places a sample within
// about 1/8000 of a texel of where it is asked to, and filters linearly, so a
// sample carries that little of the neighbouring texel: a hundredth of one
// sample's weight tells whole samples apart.
void ExpectSamples(const Texel& got, float samples, int x, int y) {
  const float oneSample = kImpulse[3] / 501.0f;
  EXPECT_NEAR(got[0], oneSample * samples, oneSample / 100.0f)
      << "fragment " << x << "," << y << ": " << samples << " samples of the impulse";
  if (samples == 0.0f) return;
  EXPECT_NEAR(got[1], kStraightRed, 1e-5f) << "fragment " << x << "," << y;
  EXPECT_NEAR(got[2], kStraightGreen, 1e-5f) << "fragment " << x << "," << y;
  EXPECT_NEAR(got[3], kStraightBlue, 1e-5f) << "fragment " << x << "," << y;
}

TEST_F(PassGeometryTest, BlurAveragesAlongTheRowOnly249TexelsEachSideOfA1920Texture) {
  // 1920 texels wide, so the step of 1/1920 is one texel and every sample
  // falls on a texel's centre; the impulse in the middle row only.
  constexpr int kCentre = 960;
  PrepareFrame(1920, 3);
  std::vector<float> texels(Size() * 4, 0.0f);
  std::copy(kImpulse.begin(), kImpulse.end(), texels.begin() + At(kCentre, 1));
  FillTarget(texels);

  const std::vector<float> blurred = BlurOfTarget();

  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 1920; ++x) {
      const int distance = std::abs(x - kCentre);
      // Offsets 0 to 249 to the right and to the left, offset 0 twice.
      const int samples = y != 1 ? 0 : distance == 0 ? 2 : distance <= 249 ? 1 : 0;
      ExpectSamples(TexelAt(blurred, At(x, y)), static_cast<float>(samples), x, y);
      if (HasFailure()) return;
    }
  }
}

TEST_F(PassGeometryTest, BlurStepIsOne1920thOfTheTextureWhateverItsWidth) {
  // 3840 texels wide: the step is two texels, so only every other texel is
  // sampled, and the reach is twice as many texels.
  constexpr int kCentre = 1920;
  PrepareFrame(3840, 1);
  std::vector<float> texels(Size() * 4, 0.0f);
  std::copy(kImpulse.begin(), kImpulse.end(), texels.begin() + At(kCentre, 0));
  FillTarget(texels);

  const std::vector<float> blurred = BlurOfTarget();

  for (int x = 0; x < 3840; ++x) {
    const int distance = std::abs(x - kCentre);
    const int samples = distance == 0 ? 2 : distance % 2 == 0 && distance <= 498 ? 1 : 0;
    ExpectSamples(TexelAt(blurred, At(x, 0)), static_cast<float>(samples), x, 0);
    if (HasFailure()) return;
  }
}

TEST_F(PassGeometryTest, BlurPastTheEdgesReadsTheEdgeTexels) {
  // Impulses in the first and the last texel: a sample past the edge reads
  // the edge texel, so a fragment near an edge sees it once for each sample
  // that falls on or past it.
  PrepareFrame(1920, 1);
  std::vector<float> texels(Size() * 4, 0.0f);
  std::copy(kImpulse.begin(), kImpulse.end(), texels.begin() + At(0, 0));
  std::copy(kImpulse.begin(), kImpulse.end(), texels.begin() + At(1919, 0));
  FillTarget(texels);

  const std::vector<float> blurred = BlurOfTarget();

  for (int x = 0; x < 1920; ++x) {
    // The distance to the nearer edge texel: the samples from that distance
    // to 249 land on or past it, the one at offset 0 twice.
    const int distance = std::min(x, 1919 - x);
    const int samples = distance == 0 ? 251 : distance <= 249 ? 250 - distance : 0;
    ExpectSamples(TexelAt(blurred, At(x, 0)), static_cast<float>(samples), x, 0);
    if (HasFailure()) return;
  }
}

TEST_F(PassGeometryTest, BlurBetweenTheTexelsOfANarrowerTextureFiltersLinearly) {
  // 960 texels wide: the step is half a texel, so every other sample falls
  // halfway between two texels and takes half of each. Seen from the
  // impulse, a fragment at distance 1 to 124 meets it in one sample on a
  // centre and two halfway ones; at 125 in one halfway one; at 0 in one
  // centre and one halfway sample on each side.
  constexpr int kCentre = 480;
  PrepareFrame(960, 1);
  std::vector<float> texels(Size() * 4, 0.0f);
  std::copy(kImpulse.begin(), kImpulse.end(), texels.begin() + At(kCentre, 0));
  FillTarget(texels);

  const std::vector<float> blurred = BlurOfTarget();

  for (int x = 0; x < 960; ++x) {
    const int distance = std::abs(x - kCentre);
    const float samples = distance == 0     ? 3.0f
                          : distance <= 124 ? 2.0f
                          : distance == 125 ? 0.5f
                                            : 0.0f;
    ExpectSamples(TexelAt(blurred, At(x, 0)), samples, x, 0);
    if (HasFailure()) return;
  }
}

}  // namespace
