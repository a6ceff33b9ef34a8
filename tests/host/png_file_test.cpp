// PNG files through the host's worlds: every colour type and bit depth is
// read as the file stores it (no gamma conversion, whatever chunks it
// carries), at the precision of the world's depth, and written back. The
// files are made here with libpng, with samples that differ from pixel to
// pixel and channel to channel.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "host/PngFile.h"
#include "host/World.h"

namespace {

using fxhost::Depth;
using Rgba16 = std::array<uint16_t, 4>;  // red, green, blue, alpha on 0..65535

constexpr int kWidth = 9;
constexpr int kHeight = 5;

std::string temp_path(const std::string& name) {
  return (std::filesystem::temp_directory_path() /
          ("png_file_" + std::to_string(::getpid()) + "_" + name))
      .string();
}

struct FileSpec {
  const char* name;
  int color_type;
  int bit_depth;
  bool trns = false;  // a tRNS chunk
  bool interlaced = false;
  bool gamma_chunk = false;  // gAMA 1.0, which a converting reader would act on
};

// A sample of `bits` bits for pixel i, channel c: spread over the range.
uint16_t raw_sample(int i, int c, int bits) {
  const uint32_t range = 1u << bits;
  return static_cast<uint16_t>(
      (static_cast<uint32_t>(i) * 7919u + static_cast<uint32_t>(c) * 104729u + 12345u) % range);
}

// A sub-16-bit sample widened to 0..65535 as a full-range value.
uint16_t widen(uint16_t v, int bits) {
  return static_cast<uint16_t>(v * (65535u / ((1u << bits) - 1u)));
}

// The palette's entries: 8-bit colours, and alpha for the first ones.
png_color palette_color(int k) {
  return {static_cast<png_byte>(k * 37 + 11), static_cast<png_byte>(k * 91 + 5),
          static_cast<png_byte>(255 - k * 53)};
}
png_byte palette_alpha(int k) { return static_cast<png_byte>(k * 29 + 3); }
constexpr int kPaletteAlphas = 3;

// Writes the samples (one vector a pixel) as a file of the spec. libpng
// reports errors by a long jump: nothing here needs a destructor to run
// then.
bool write_file(std::FILE* out, const FileSpec& spec,
                const std::vector<std::vector<uint16_t>>& samples, int channels, int palette_size) {
  const int ct = spec.color_type;
  const int bits = spec.bit_depth;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, out);
  png_set_IHDR(png, info, kWidth, kHeight, bits, ct,
               spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> palette;
  for (int k = 0; k < palette_size; ++k) palette.push_back(palette_color(k));
  if (palette_size > 0) png_set_PLTE(png, info, palette.data(), palette_size);
  png_byte alphas[kPaletteAlphas];
  png_color_16 trns_color{};
  if (spec.trns && ct == PNG_COLOR_TYPE_PALETTE) {
    for (int k = 0; k < kPaletteAlphas; ++k) alphas[k] = palette_alpha(k);
    png_set_tRNS(png, info, alphas, kPaletteAlphas, nullptr);
  } else if (spec.trns) {
    trns_color.gray = samples[0][0];
    trns_color.red = samples[0][0];
    if (ct == PNG_COLOR_TYPE_RGB) {
      trns_color.green = samples[0][1];
      trns_color.blue = samples[0][2];
    }
    png_set_tRNS(png, info, nullptr, 0, &trns_color);
  }
  if (spec.gamma_chunk) png_set_gAMA_fixed(png, info, PNG_FP_1);
  png_write_info(png, info);
  if (bits < 8) png_set_packing(png);  // one sample a byte in the rows below
  const int sample_bytes = bits == 16 ? 2 : 1;
  std::vector<png_byte> bytes(static_cast<size_t>(kWidth * kHeight * channels * sample_bytes));
  size_t at = 0;
  for (const std::vector<uint16_t>& s : samples) {
    for (const uint16_t v : s) {
      if (bits == 16) bytes[at++] = static_cast<png_byte>(v >> 8);
      bytes[at++] = static_cast<png_byte>(v & 0xff);
    }
  }
  std::vector<png_bytep> rows;
  for (int y = 0; y < kHeight; ++y) rows.push_back(&bytes[y * kWidth * channels * sample_bytes]);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

struct TestFile {
  std::vector<Rgba16> expected;  // what each pixel holds, as stored
};

// Writes the file and returns what a reader taking its samples as stored
// must see.
TestFile write_test_file(const FileSpec& spec, const std::string& path) {
  const int ct = spec.color_type;
  const int bits = spec.bit_depth;
  const int channels = ct == PNG_COLOR_TYPE_GRAY || ct == PNG_COLOR_TYPE_PALETTE ? 1
                       : ct == PNG_COLOR_TYPE_GRAY_ALPHA                         ? 2
                       : ct == PNG_COLOR_TYPE_RGB                                ? 3
                                                                                 : 4;
  const int palette_size = ct == PNG_COLOR_TYPE_PALETTE ? 1 << bits : 0;
  std::vector<std::vector<uint16_t>> samples(kWidth * kHeight);
  for (int i = 0; i < kWidth * kHeight; ++i) {
    for (int c = 0; c < channels; ++c) samples[i].push_back(raw_sample(i, c, bits));
  }
  // tRNS of grey or RGB: the colour of pixel 0 becomes transparent.
  TestFile file;
  for (int i = 0; i < kWidth * kHeight; ++i) {
    const std::vector<uint16_t>& s = samples[i];
    Rgba16 px{};
    if (ct == PNG_COLOR_TYPE_PALETTE) {
      const png_color color = palette_color(s[0]);
      px = {static_cast<uint16_t>(color.red * 257), static_cast<uint16_t>(color.green * 257),
            static_cast<uint16_t>(color.blue * 257),
            static_cast<uint16_t>(spec.trns && s[0] < kPaletteAlphas ? palette_alpha(s[0]) * 257
                                                                     : 65535)};
    } else {
      const bool grey = (ct & PNG_COLOR_MASK_COLOR) == 0;
      const int colours = grey ? 1 : 3;
      for (int c = 0; c < 3; ++c) px[c] = widen(s[grey ? 0 : c], bits);
      px[3] = (ct & PNG_COLOR_MASK_ALPHA) != 0 ? widen(s[colours], bits) : 65535;
      if (spec.trns && s == samples[0]) px[3] = 0;
    }
    file.expected.push_back(px);
  }

  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return {};
  const bool written = write_file(out, spec, samples, channels, palette_size);
  std::fclose(out);
  return written ? file : TestFile{};
}

// The samples of an RGBA file the host wrote, as stored, with its depth.
struct Written {
  int bit_depth = 0;
  std::vector<Rgba16> pixels;
};

void read_written_file(std::FILE* in, Written& written) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    written = {};
    return;
  }
  png_init_io(png, in);
  png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  if (png_get_color_type(png, info) == PNG_COLOR_TYPE_RGB_ALPHA) {
    written.bit_depth = png_get_bit_depth(png, info);
    png_bytepp rows = png_get_rows(png, info);
    for (png_uint_32 y = 0; y < png_get_image_height(png, info); ++y) {
      for (png_uint_32 x = 0; x < png_get_image_width(png, info); ++x) {
        Rgba16 px{};
        for (int c = 0; c < 4; ++c) {
          px[c] = written.bit_depth == 16 ? static_cast<uint16_t>(rows[y][(x * 4 + c) * 2] << 8 |
                                                                  rows[y][(x * 4 + c) * 2 + 1])
                                          : rows[y][x * 4 + c];
        }
        written.pixels.push_back(px);
      }
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
}

Written read_written(const std::string& path) {
  Written written;
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (in == nullptr) return written;
  read_written_file(in, written);
  std::fclose(in);
  return written;
}

// What a world of the depth holds for a stored sample on 0..65535, as the
// world's 0..1 (16-bit: of 32768).
float world_value(uint16_t stored, Depth depth) {
  switch (depth) {
    case Depth::k8:
      return static_cast<float>((stored * 255u + 32767u) / 65535u) / 255.0f;
    case Depth::k16:
      return static_cast<float>((stored * 32768u + 32767u) / 65535u) / 32768.0f;
    case Depth::k32:
      break;
  }
  return static_cast<float>(stored) / 65535.0f;
}

const FileSpec kFiles[] = {
    {"grey1", PNG_COLOR_TYPE_GRAY, 1},
    {"grey2", PNG_COLOR_TYPE_GRAY, 2},
    {"grey4", PNG_COLOR_TYPE_GRAY, 4},
    {"grey8", PNG_COLOR_TYPE_GRAY, 8},
    {"grey16", PNG_COLOR_TYPE_GRAY, 16},
    {"grey16_gamma", PNG_COLOR_TYPE_GRAY, 16, false, false, true},
    {"grey8_trns", PNG_COLOR_TYPE_GRAY, 8, true},
    {"grey16_trns", PNG_COLOR_TYPE_GRAY, 16, true},
    {"grey_alpha8", PNG_COLOR_TYPE_GRAY_ALPHA, 8},
    {"grey_alpha16", PNG_COLOR_TYPE_GRAY_ALPHA, 16},
    {"palette1", PNG_COLOR_TYPE_PALETTE, 1},
    {"palette2_trns", PNG_COLOR_TYPE_PALETTE, 2, true},
    {"palette4", PNG_COLOR_TYPE_PALETTE, 4},
    {"palette8_trns", PNG_COLOR_TYPE_PALETTE, 8, true},
    {"rgb8", PNG_COLOR_TYPE_RGB, 8},
    {"rgb16", PNG_COLOR_TYPE_RGB, 16},
    {"rgb16_gamma_interlaced", PNG_COLOR_TYPE_RGB, 16, false, true, true},
    {"rgb8_trns", PNG_COLOR_TYPE_RGB, 8, true},
    {"rgba8", PNG_COLOR_TYPE_RGB_ALPHA, 8},
    {"rgba8_interlaced", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, true},
    {"rgba16", PNG_COLOR_TYPE_RGB_ALPHA, 16},
    {"rgba16_gamma", PNG_COLOR_TYPE_RGB_ALPHA, 16, false, false, true},
};

}  // namespace

// File -> world -> file for every colour type and bit depth at every world
// depth: the world holds the stored samples at its precision, and the
// written file gives them back (exactly from 8- and 32-bit worlds, within
// one step of 65535 from a 16-bit world's 0..32768).
TEST(PngFile, EveryColourTypeAndDepthIsReadAsStoredAndWrittenBack) {
  for (const FileSpec& spec : kFiles) {
    const std::string source = temp_path(std::string(spec.name) + ".png");
    const TestFile file = write_test_file(spec, source);
    ASSERT_EQ(file.expected.size(), static_cast<size_t>(kWidth * kHeight)) << spec.name;
    for (const Depth depth : {Depth::k8, Depth::k16, Depth::k32}) {
      SCOPED_TRACE(std::string(spec.name) + " at " + std::to_string(static_cast<int>(depth)));
      const fxhost::World world = fxhost::read_png(source, depth, 3);
      ASSERT_EQ(world.width(), kWidth);
      ASSERT_EQ(world.height(), kHeight);
      for (int i = 0; i < kWidth * kHeight; ++i) {
        const fxhost::Argb argb = world.get(i % kWidth, i / kWidth);
        const Rgba16& stored = file.expected[i];
        const std::array<float, 4> want{
            world_value(stored[3], depth), world_value(stored[0], depth),
            world_value(stored[1], depth), world_value(stored[2], depth)};
        for (int c = 0; c < 4; ++c) {
          ASSERT_NEAR(argb[c], want[c], 1e-7f) << "pixel " << i << " channel " << c;
        }
      }
      const std::string copy = temp_path(std::string(spec.name) + "_copy.png");
      fxhost::write_png(world, copy);
      const Written written = read_written(copy);
      std::filesystem::remove(copy);
      ASSERT_EQ(written.bit_depth, depth == Depth::k8 ? 8 : 16);
      ASSERT_EQ(written.pixels.size(), file.expected.size());
      for (size_t i = 0; i < written.pixels.size(); ++i) {
        for (int c = 0; c < 4; ++c) {
          const int stored = file.expected[i][c];
          const int got = written.pixels[i][c];
          if (depth == Depth::k8) {
            ASSERT_EQ(got, (stored * 255 + 32767) / 65535) << "pixel " << i << " channel " << c;
          } else {
            ASSERT_LE(std::abs(got - stored), depth == Depth::k16 ? 1 : 0)
                << "pixel " << i << " channel " << c;
          }
        }
      }
    }
    std::filesystem::remove(source);
  }
}

// The fault the simplified reader showed: 16-bit grey without a colour
// chunk came in gamma-converted (0x2020 as 99 instead of 32).
TEST(PngFile, SixteenBitGreyWithoutAColourChunkKeepsItsValues) {
  const std::string path = temp_path("grey16_plain.png");
  std::FILE* out = std::fopen(path.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, out);
  png_set_IHDR(png, info, 4, 1, 16, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_byte row[] = {0x20, 0x20, 0x40, 0x40, 0x80, 0x80, 0xC0, 0xC0};
  png_write_row(png, row);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(out);

  fxhost::World world8 = fxhost::read_png(path, Depth::k8);
  fxhost::World world16 = fxhost::read_png(path, Depth::k16);
  std::filesystem::remove(path);
  const int want8[] = {32, 64, 128, 192};
  const int want16[] = {4112, 8224, 16448, 24672};  // of 32768
  for (int x = 0; x < 4; ++x) {
    EXPECT_EQ(world8.pixel8(x, 0).red, want8[x]) << x;
    EXPECT_EQ(world8.pixel8(x, 0).alpha, 255) << x;
    EXPECT_EQ(world16.pixel16(x, 0).blue, want16[x]) << x;
  }
}

// World -> file -> world: every value a 16-bit world holds (0..32768) and
// 8-bit and float values come back unchanged.
TEST(PngFile, EveryWorldValueComesBackFromItsFile) {
  const int width = 257;
  const int height = 128;  // 32,896 pixels: every 16-bit value once at least
  for (const Depth depth : {Depth::k8, Depth::k16, Depth::k32}) {
    SCOPED_TRACE(static_cast<int>(depth));
    fxhost::World world(width, height, depth);
    for (int i = 0; i < width * height; ++i) {
      const int x = i % width;
      const int y = i / width;
      const uint16_t v = static_cast<uint16_t>(std::min(i, 32768));
      if (depth == Depth::k8) {
        world.pixel8(x, y) =
            FX_Pixel8{static_cast<uint8_t>(255 - i % 256), static_cast<uint8_t>(i % 256),
                      static_cast<uint8_t>(i * 7 % 256), static_cast<uint8_t>(i / 256 % 256)};
      } else if (depth == Depth::k16) {
        world.pixel16(x, y) =
            FX_Pixel16{static_cast<uint16_t>(32768 - v), v, static_cast<uint16_t>(i * 7 % 32769),
                       static_cast<uint16_t>(i % 4096)};
      } else {
        const auto f = [](int k) { return static_cast<float>(k % 65536) / 65535.0f; };
        world.pixel_float(x, y) = FX_PixelFloat{f(65535 - i), f(i), f(i * 7), f(i * 13)};
      }
    }
    const std::string path = temp_path("world.png");
    fxhost::write_png(world, path);
    const fxhost::World back = fxhost::read_png(path, depth);
    std::filesystem::remove(path);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        ASSERT_EQ(back.get(x, y), world.get(x, y)) << x << "," << y;
      }
    }
  }
}

TEST(PngFile, WhatIsNotAPngIsRefusedWithTheReason) {
  const std::string path = temp_path("not.png");
  {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fputs("not a picture", out);
    std::fclose(out);
  }
  try {
    (void)fxhost::read_png(path, Depth::k8);
    ADD_FAILURE() << "read";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("not a PNG file"), std::string::npos) << e.what();
  }
  std::filesystem::remove(path);
}
