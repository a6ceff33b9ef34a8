#include "PngFile.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "HostError.h"
#include "WorldOps.h"

namespace fxhost {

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
  std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
      const std::byte* src =
          world.row(y) + static_cast<ptrdiff_t>(x) * bytes_per_pixel(world.depth());
      uint8_t a = 0, r = 0, g = 0, b = 0;
      if (world.depth() == Depth::k8) {
        FX_Pixel8 px;
        std::memcpy(&px, src, sizeof px);
        a = px.alpha, r = px.red, g = px.green, b = px.blue;
      } else if (world.depth() == Depth::k16) {
        FX_Pixel16 px;
        std::memcpy(&px, src, sizeof px);
        a = channel16_to8(px.alpha), r = channel16_to8(px.red), g = channel16_to8(px.green),
        b = channel16_to8(px.blue);
      } else {
        FX_PixelFloat px;
        std::memcpy(&px, src, sizeof px);
        a = channel_float_to8(px.alpha), r = channel_float_to8(px.red),
        g = channel_float_to8(px.green), b = channel_float_to8(px.blue);
      }
      p[0] = r, p[1] = g, p[2] = b, p[3] = a;
    }
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGBA;
  if (!png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr)) {
    const std::string message = image.message;
    png_image_free(&image);
    throw HostError("cannot write PNG file " + path + ": " + message);
  }
}

}  // namespace fxhost
