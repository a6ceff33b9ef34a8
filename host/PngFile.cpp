#include "PngFile.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "HostError.h"
#include "WorldOps.h"

namespace fxhost {

namespace {

// One pixel as the file stores it: red, green, blue, alpha, each 0..255 for
// an 8-bit world and 0..65535 for the deeper ones.
std::array<uint16_t, 4> file_channels(const World& world, int x, int y) {
  const std::byte* src = world.row(y) + static_cast<ptrdiff_t>(x) * bytes_per_pixel(world.depth());
  if (world.depth() == Depth::k8) {
    FX_Pixel8 px;
    std::memcpy(&px, src, sizeof px);
    return {px.red, px.green, px.blue, px.alpha};
  }
  if (world.depth() == Depth::k16) {
    FX_Pixel16 px;
    std::memcpy(&px, src, sizeof px);
    // 0..32768 to 0..65535, rounded.
    const auto wide = [](uint16_t v) {
      return static_cast<uint16_t>((std::min<uint32_t>(v, 32768) * 65535u + 16384u) / 32768u);
    };
    return {wide(px.red), wide(px.green), wide(px.blue), wide(px.alpha)};
  }
  FX_PixelFloat px;
  std::memcpy(&px, src, sizeof px);
  const auto wide = [](float v) {
    const float clamped = std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
    return static_cast<uint16_t>(std::lround(clamped * 65535.0f));
  };
  return {wide(px.red), wide(px.green), wide(px.blue), wide(px.alpha)};
}

struct PngError {
  char message[256];
};

[[noreturn]] void on_png_error(png_structp png, png_const_charp message) {
  auto* error = static_cast<PngError*>(png_get_error_ptr(png));
  std::snprintf(error->message, sizeof error->message, "%s", message);
  png_longjmp(png, 1);
}

void on_png_warning(png_structp, png_const_charp) {}

// libpng reports errors by a long jump: nothing here owns anything that
// needs a destructor.
bool write_rows(std::FILE* file, png_uint_32 width, png_uint_32 height, int bit_depth,
                png_bytep* rows, PngError& error) {
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, on_png_error, on_png_warning);
  if (png == nullptr) {
    std::snprintf(error.message, sizeof error.message, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    std::snprintf(error.message, sizeof error.message, "out of memory");
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, width, height, bit_depth, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // The channels are the picture's values as shown, not linear light: a
  // reader must not convert 16-bit values as if they were.
  png_set_sRGB_gAMA_and_cHRM(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

World read_png(const std::string& path, Depth depth, int padding_pixels) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    throw HostError("cannot read PNG file " + path + ": " + image.message);
  }
  image.format = PNG_FORMAT_RGBA;
  if (image.width < 1 || image.height < 1 || image.width > 65535 || image.height > 65535) {
    png_image_free(&image);
    throw HostError("PNG file " + path + " has an unsupported size");
  }
  std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
    const std::string message = image.message;
    png_image_free(&image);
    throw HostError("cannot decode PNG file " + path + ": " + message);
  }
  const int width = static_cast<int>(image.width);
  const int height = static_cast<int>(image.height);
  World world(width, height, depth, padding_pixels);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
      const FX_Pixel8 c{p[3], p[0], p[1], p[2]};
      FX_LRect one{x, y, x + 1, y + 1};
      fill_world(world.effect_world(), &c, &one);
    }
  }
  return world;
}

void write_png(const World& world, const std::string& path) {
  const int width = world.width();
  const int height = world.height();
  const bool deep = world.depth() != Depth::k8;
  const size_t channel_bytes = deep ? 2 : 1;
  const size_t row_bytes = static_cast<size_t>(width) * 4 * channel_bytes;
  std::vector<uint8_t> pixels(row_bytes * static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) {
    uint8_t* out = &pixels[static_cast<size_t>(y) * row_bytes];
    for (int x = 0; x < width; ++x) {
      const std::array<uint16_t, 4> rgba = file_channels(world, x, y);
      for (const uint16_t channel : rgba) {
        if (deep) *out++ = static_cast<uint8_t>(channel >> 8);  // big-endian
        *out++ = static_cast<uint8_t>(channel & 0xFF);
      }
    }
  }
  std::vector<png_bytep> rows(static_cast<size_t>(height));
  for (size_t y = 0; y < rows.size(); ++y) rows[y] = &pixels[y * row_bytes];

  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    throw HostError("cannot write PNG file " + path + ": " + std::strerror(errno));
  }
  PngError error{};
  const bool written =
      write_rows(file, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
                 deep ? 16 : 8, rows.data(), error);
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) {
    std::remove(path.c_str());
    throw HostError("cannot write PNG file " + path + ": " +
                    (written ? std::string(std::strerror(errno)) : std::string(error.message)));
  }
}

}  // namespace fxhost
