// Worlds at each depth: padded rows, fill, copy between different row
// bytes, comparison of pixels only, PNG round trips and the bits a PNG
// file keeps at each depth.
#include "host/World.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>

#include "host/HostError.h"
#include "host/PngFile.h"
#include "host/WorldOps.h"

using fxhost::Depth;
using fxhost::World;

// Each test below runs at all three depths.
class WorldAtDepth : public testing::TestWithParam<Depth> {};

INSTANTIATE_TEST_SUITE_P(Depths, WorldAtDepth, testing::Values(Depth::k8, Depth::k16, Depth::k32),
                         [](const auto& param_info) {
                           // Names the instances by the depth's value: "bits8", "bits16" and
                           // "bits32".
                           return "bits" + std::to_string(static_cast<int>(param_info.param));
                         });

TEST_P(WorldAtDepth, RowsArePaddedAndFlagged) {
  const World world(10, 3, GetParam(), 3);
  const int bpp = fxhost::bytes_per_pixel(GetParam());
  // A depth's value is its bits per channel, and each pixel has four channels, so bytes per pixel
  // is the value / 2: 4, 8 and 16.
  EXPECT_EQ(bpp, static_cast<int>(GetParam()) / 2);
  // The fourth argument adds padding pixels to each row: 10 + 3 = 13 pixels, which is 52 bytes at
  // 8 bits.
  EXPECT_EQ(world.rowbytes(), 13 * bpp);
  EXPECT_EQ(fxhost::depth_of(*world.effect_world()), GetParam());
  EXPECT_EQ(world.effect_world()->data, world.row(0));
  EXPECT_TRUE(world.padding_intact());
}

TEST_P(WorldAtDepth, CopyBetweenDifferentRowBytesKeepsPixelsAndPadding) {
  const World src = fxhost::make_test_pattern(37, 11, GetParam(), 0);
  World dst(37, 11, GetParam(), 5);
  // src has no padding and dst has 5 pixels of it, so at 8 bits the rows are 148 and 168 bytes. A
  // copy that ignored the two row sizes would shift every row after the first.
  ASSERT_NE(src.rowbytes(), dst.rowbytes());
  EXPECT_FALSE(fxhost::same_pixels(src, dst));
  EXPECT_EQ(fxhost::copy_world(src.effect_world(), dst.effect_world(), nullptr, nullptr),
            FX_Err_NONE);
  EXPECT_TRUE(fxhost::same_pixels(src, dst));
  EXPECT_TRUE(dst.padding_intact());
  for (int y : {0, 5, 10}) {
    for (int x : {0, 18, 36}) EXPECT_EQ(src.get(x, y), dst.get(x, y)) << x << "," << y;
  }
}

TEST_P(WorldAtDepth, CopyOfRectanglesAndRefusals) {
  const World src = fxhost::make_test_pattern(8, 8, GetParam(), 1);
  World dst(8, 8, GetParam(), 2);
  FX_LRect from{4, 4, 6, 6}, to{0, 0, 2, 2};
  // Rectangles are left, top, right, bottom, with right and bottom excluded. from covers (4,4) to
  // (5,5) and lands on (0,0) to (1,1), so dst(1,1) takes src(5,5) and dst(2,2) keeps its zero.
  EXPECT_EQ(fxhost::copy_world(src.effect_world(), dst.effect_world(), &from, &to), FX_Err_NONE);
  EXPECT_EQ(dst.get(1, 1), src.get(5, 5));
  EXPECT_EQ(dst.get(2, 2), (fxhost::Argb{0, 0, 0, 0}));

  FX_LRect bigger{0, 0, 3, 3}, outside{6, 6, 9, 9};
  const World small(4, 8, GetParam());
  const World other_depth(8, 8, GetParam() == Depth::k8 ? Depth::k16 : Depth::k8);
  const struct {
    const FX_EffectWorld* src;
    const FX_LRect* src_rect;
    const FX_LRect* dst_rect;
  } refused[] = {
      {small.effect_world(), nullptr, nullptr},        // sizes differ
      {other_depth.effect_world(), nullptr, nullptr},  // depths differ
      {src.effect_world(), &from, &bigger},            // rectangles differ
      {src.effect_world(), &outside, &outside},        // outside the worlds
      {nullptr, nullptr, nullptr},
  };
  // Every case is refused with the same error: different sizes, different depths, rectangles of
  // different sizes, a rectangle outside the worlds, or a null source.
  for (const auto& c : refused) {
    EXPECT_EQ(fxhost::copy_world(c.src, dst.effect_world(), c.src_rect, c.dst_rect),
              FX_Err_BAD_CALLBACK_PARAM);
  }
}

TEST_P(WorldAtDepth, FillWholeWorldRectangleAndNullColour) {
  World world = fxhost::make_test_pattern(6, 5, GetParam(), 2);
  const FX_Pixel8 white{255, 255, 255, 255};
  // An 8-bit colour fills a world of any depth. get returns channels scaled to 0..1, so white
  // reads back as all ones.
  EXPECT_EQ(fxhost::fill_world(world.effect_world(), &white, nullptr), FX_Err_NONE);
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 6; ++x) EXPECT_EQ(world.get(x, y), (fxhost::Argb{1, 1, 1, 1}));
  }
  FX_LRect clipped{4, 3, 100, 100};
  // A null colour fills with zeros, and the rectangle is clipped to the world, so only x 4..5 and
  // y 3..4 change; (3, 4) stays white.
  EXPECT_EQ(fxhost::fill_world(world.effect_world(), nullptr, &clipped), FX_Err_NONE);
  EXPECT_EQ(world.get(5, 4), (fxhost::Argb{0, 0, 0, 0}));
  EXPECT_EQ(world.get(3, 4), (fxhost::Argb{1, 1, 1, 1}));
  EXPECT_TRUE(world.padding_intact());
  EXPECT_EQ(fxhost::fill_world(nullptr, nullptr, nullptr), FX_Err_BAD_CALLBACK_PARAM);
}

TEST_P(WorldAtDepth, ComparisonLooksAtPixelsOnly) {
  World a = fxhost::make_test_pattern(9, 4, GetParam(), 2);
  World b = a;
  // With a width of 9, byte 9 * bytes-per-pixel of row 1 is that row's first padding byte.
  b.row(1)[static_cast<size_t>(9 * fxhost::bytes_per_pixel(GetParam()))] = std::byte{0};
  EXPECT_TRUE(fxhost::same_pixels(a, b));  // padding differs
  EXPECT_FALSE(b.padding_intact());
  b.set(8, 3, {0.5f, 0, 0, 0});
  EXPECT_FALSE(fxhost::same_pixels(a, b));
}

TEST_P(WorldAtDepth, PngRoundTripKeepsTheEightBitPicture) {
  const World pattern = fxhost::make_test_pattern(23, 17, GetParam(), 1);
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("fxhost_world_" + std::to_string(::getpid()) + ".png"))
                               .string();
  fxhost::write_png(pattern, path);
  // Read back at the same depth with 3 padding pixels per row, which the result must report.
  const World back = fxhost::read_png(path, GetParam(), 3);
  std::filesystem::remove(path);
  EXPECT_EQ(back.padding_pixels(), 3);
  // The pattern is made at 8 bits, so every depth survives the trip.
  EXPECT_TRUE(fxhost::same_pixels(pattern, back));
}

namespace {

// The first pixel of a PNG file as stored (red, green, blue, alpha), and its
// bits per channel; libpng's raw rows, without any conversion.
struct StoredPixel {
  int bits = 0;
  std::array<int, 4> rgba{};
};

// Reads with no transforms, so the bit depth and sample values are the ones in the file. 16-bit
// samples are stored high byte first and are combined that way. It reads four samples, so it
// expects RGBA rows, and it returns bits 0 if the file cannot be opened.
StoredPixel first_stored_pixel(const std::string& path) {
  StoredPixel stored;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return stored;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports a read error by jumping back here with a non-zero result, which skips the
  // reading and leaves bits 0.
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    const int bits = png_get_bit_depth(png, info);
    const png_bytep row = png_get_rows(png, info)[0];
    for (size_t c = 0; c < 4; ++c) {
      stored.rgba[c] = bits == 16 ? (row[2 * c] << 8) | row[2 * c + 1] : row[c];
    }
    stored.bits = bits;
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return stored;
}

}  // namespace

TEST(World, PngKeepsSixteenBitsOfDeepWorlds) {
  World deep(2, 1, Depth::k16);
  // 16-bit channels run from 0 to 32768 and are spread over 0 to 65535 in the file: red 12345
  // becomes 24690, and green 1 becomes 2.
  deep.pixel16(0, 0) = FX_Pixel16{32768, 12345, 1, 32768};  // alpha, red, green, blue
  World wide(2, 1, Depth::k32);
  // Red 0.25 becomes 16384 (0.25 * 65535, rounded), green 1.5 clamps to 65535, and blue -0.5
  // clamps to 0.
  wide.pixel_float(0, 0) = FX_PixelFloat{1.0f, 0.25f, 1.5f, -0.5f};
  World shallow(2, 1, Depth::k8);
  // An 8-bit world is stored at 8 bits with its values unchanged and alpha moved last.
  shallow.pixel8(0, 0) = FX_Pixel8{255, 200, 1, 0};
  const struct {
    const World* world;
    StoredPixel expected;
  } cases[] = {
      // 0..32768 spread over 0..65535; floats clamped to 0..1.
      {&deep, {16, {24690, 2, 65535, 65535}}},
      {&wide, {16, {16384, 65535, 0, 65535}}},
      {&shallow, {8, {200, 1, 0, 255}}},
  };
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("fxhost_deep_" + std::to_string(::getpid()) + ".png"))
                               .string();
  for (const auto& c : cases) {
    fxhost::write_png(*c.world, path);
    const StoredPixel stored = first_stored_pixel(path);
    EXPECT_EQ(stored.bits, c.expected.bits) << static_cast<int>(c.world->depth());
    EXPECT_EQ(stored.rgba, c.expected.rgba) << static_cast<int>(c.world->depth());
  }
  std::filesystem::remove(path);
}

TEST(World, ChannelConversionsHitTheEnds) {
  EXPECT_EQ(fxhost::channel8_to16(255), FX_MAX_CHANNEL16);
  EXPECT_EQ(fxhost::channel8_to16(0), 0);
  // Every 8-bit value survives a trip through 16 bits and through float unchanged.
  for (int v = 0; v < 256; ++v) {
    const auto c = static_cast<uint8_t>(v);
    EXPECT_EQ(fxhost::channel16_to8(fxhost::channel8_to16(c)), c);
    EXPECT_EQ(fxhost::channel_float_to8(fxhost::channel8_to_float(c)), c);
  }
  EXPECT_EQ(fxhost::channel_float_to8(-1.0f), 0);
  EXPECT_EQ(fxhost::channel_float_to8(2.0f), 255);
}

TEST(World, BadSizesAndFilesAreRefused) {
  // A zero width, negative padding and a missing file each throw HostError.
  EXPECT_THROW(World(0, 1, Depth::k8), fxhost::HostError);
  EXPECT_THROW(World(1, 1, Depth::k8, -1), fxhost::HostError);
  EXPECT_THROW(fxhost::read_png("/no/such.png", Depth::k8), fxhost::HostError);
}
