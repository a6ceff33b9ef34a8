/*
 * Works on raw FX_EffectWorld records, so host callbacks and World objects can both use it.
 * is_valid_world gates filling, copying and comparing. pixel_at addresses a pixel from rowbytes
 * and the depth's pixel size. Fill turns one 8-bit colour into the world's depth and writes it
 * over a clipped rectangle. Copy moves equal-sized rectangles row by row between worlds of one
 * depth. The test pattern is drawn through fill_world one pixel at a time, so each depth gets the
 * converted picture.
 */
#include "host/WorldOps.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace fxhost {

uint16_t channel8_to16(uint8_t v) {
  // Scales 0..255 to 0..FX_MAX_CHANNEL16, rounding to nearest through the +127. With a maximum of
  // 32768, 255 maps to 32768 and 128 maps to 16448.
  return static_cast<uint16_t>((uint32_t{v} * FX_MAX_CHANNEL16 + 127) / 255);
}

uint8_t channel16_to8(uint16_t v) {
  // Values above the maximum are clamped first. With 32768, an input of 16384 gives (16384 × 255 +
  // 16384) / 32768 = 128.
  const uint32_t c = std::min<uint32_t>(v, FX_MAX_CHANNEL16);
  return static_cast<uint8_t>((c * 255 + FX_MAX_CHANNEL16 / 2) / FX_MAX_CHANNEL16);
}

float channel8_to_float(uint8_t v) { return static_cast<float>(v) / 255.0f; }

uint8_t channel_float_to8(float v) {
  if (!(v > 0.0f)) return 0;  // also NaN
  if (v >= 1.0f) return 255;
  // lround rounds halves away from zero, so 0.5 gives 127.5, which becomes 128.
  return static_cast<uint8_t>(std::lround(v * 255.0f));
}

bool is_valid_world(const FX_EffectWorld* world) {
  if (world == nullptr || world->data == nullptr || world->width < 1 || world->height < 1) {
    return false;
  }
  if ((world->world_flags & ~(FX_WorldFlag_DEEP | FX_WorldFlag_FLOAT)) != 0) return false;
  const int64_t pixel_bytes = int64_t{world->width} * bytes_per_pixel(depth_of(*world));
  // Row bytes must cover the pixels. A 10-pixel float world needs at least 160 bytes per row, and
  // any extra is padding.
  return world->rowbytes >= pixel_bytes;
}

bool has_known_flags(const FX_EffectWorld* world) {
  return world != nullptr && (world->world_flags & ~(FX_WorldFlag_DEEP | FX_WorldFlag_FLOAT)) == 0;
}

namespace {

std::byte* pixel_at(const FX_EffectWorld& w, int x, int y) {
  return static_cast<std::byte*>(w.data) + static_cast<ptrdiff_t>(y) * w.rowbytes +
         static_cast<ptrdiff_t>(x) * bytes_per_pixel(depth_of(w));
}

// The rectangle clipped to the world; false when nothing is left.
bool clip(const FX_EffectWorld& w, const FX_LRect* rect, FX_LRect& out) {
  // A null rectangle means the whole world. A rectangle partly outside is cut to the world's
  // edges, and an empty result makes fill_world return FX_Err_NONE without writing.
  out = FX_LRect{0, 0, w.width, w.height};
  if (rect != nullptr) {
    out.left = std::max(rect->left, 0);
    out.top = std::max(rect->top, 0);
    out.right = std::min(rect->right, w.width);
    out.bottom = std::min(rect->bottom, w.height);
  }
  return out.left < out.right && out.top < out.bottom;
}

bool inside(const FX_EffectWorld& w, const FX_LRect& r) {
  // Unlike clip, nothing is cut here. The rectangle must be non-empty and lie wholly inside the
  // world, or the copy is refused.
  return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && r.right <= w.width &&
         r.bottom <= w.height;
}

}  // namespace

FX_Err fill_world(FX_EffectWorld* world, const FX_Pixel8* color, const FX_LRect* rect) {
  if (!is_valid_world(world)) return FX_Err_BAD_CALLBACK_PARAM;
  FX_LRect r;
  if (!clip(*world, rect, r)) return FX_Err_NONE;
  const FX_Pixel8 c = color ? *color : FX_Pixel8{0, 0, 0, 0};
  const Depth depth = depth_of(*world);
  const int bpp = bytes_per_pixel(depth);
  // 16 bytes holds the largest pixel, four floats.
  std::byte pixel[16];
  if (depth == Depth::k8) {
    std::memcpy(pixel, &c, sizeof c);
  } else if (depth == Depth::k16) {
    const FX_Pixel16 p{channel8_to16(c.alpha), channel8_to16(c.red), channel8_to16(c.green),
                       channel8_to16(c.blue)};
    std::memcpy(pixel, &p, sizeof p);
  } else {
    const FX_PixelFloat p{channel8_to_float(c.alpha), channel8_to_float(c.red),
                          channel8_to_float(c.green), channel8_to_float(c.blue)};
    std::memcpy(pixel, &p, sizeof p);
  }
  // The first row pixel by pixel (or by memset when every byte of the
  // pixel is the same, as for the zero fill), the others copied from it.
  const std::size_t row_bytes = static_cast<std::size_t>(r.right - r.left) * bpp;
  // An all-zero colour is uniform at every depth. An 8-bit all-255 colour is uniform too, but it
  // is not at 16 bits, where each channel is 32768.
  const bool uniform =
      std::all_of(pixel + 1, pixel + bpp, [&](std::byte b) { return b == pixel[0]; });
  std::byte* first = pixel_at(*world, r.left, r.top);
  if (uniform) {
    std::memset(first, std::to_integer<int>(pixel[0]), row_bytes);
  } else {
    for (std::byte* p = first; p < first + row_bytes; p += bpp) std::memcpy(p, pixel, bpp);
  }
  // Later rows are copied from the finished first row, so the first row must be written before
  // this loop.
  for (int y = r.top + 1; y < r.bottom; ++y) {
    std::memcpy(pixel_at(*world, r.left, y), first, row_bytes);
  }
  return FX_Err_NONE;
}

FX_Err copy_world(const FX_EffectWorld* src, FX_EffectWorld* dst, const FX_LRect* src_rect,
                  const FX_LRect* dst_rect) {
  if (!is_valid_world(src) || !is_valid_world(dst) || depth_of(*src) != depth_of(*dst)) {
    return FX_Err_BAD_CALLBACK_PARAM;
  }
  const FX_LRect s = src_rect ? *src_rect : FX_LRect{0, 0, src->width, src->height};
  const FX_LRect d = dst_rect ? *dst_rect : FX_LRect{0, 0, dst->width, dst->height};
  if (!inside(*src, s) || !inside(*dst, d) || s.right - s.left != d.right - d.left ||
      s.bottom - s.top != d.bottom - d.top) {
    return FX_Err_BAD_CALLBACK_PARAM;
  }
  const size_t bytes = static_cast<size_t>(s.right - s.left) * bytes_per_pixel(depth_of(*src));
  for (int y = 0; y < s.bottom - s.top; ++y) {
    // Each row is addressed separately, since the two worlds' rowbytes may differ.
    std::memmove(pixel_at(*dst, d.left, d.top + y), pixel_at(*src, s.left, s.top + y), bytes);
  }
  return FX_Err_NONE;
}

bool same_pixels(const FX_EffectWorld& a, const FX_EffectWorld& b) {
  if (!is_valid_world(&a) || !is_valid_world(&b) || a.width != b.width || a.height != b.height ||
      depth_of(a) != depth_of(b)) {
    return false;
  }
  // Only width × pixel size bytes per row are compared, so padding never affects the result.
  const size_t bytes = static_cast<size_t>(a.width) * bytes_per_pixel(depth_of(a));
  for (int y = 0; y < a.height; ++y) {
    if (std::memcmp(pixel_at(a, 0, y), pixel_at(b, 0, y), bytes) != 0) return false;
  }
  return true;
}

World make_test_pattern(int width, int height, Depth depth, int padding_pixels) {
  World world(width, height, depth, padding_pixels);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Horizontal and vertical ramps run 0..255. The max() keeps a one-pixel-wide world from
      // dividing by zero. For a width of 5, x = 2 gives 127 and x = 4 gives 255.
      const auto fx = static_cast<unsigned>(x * 255 / std::max(width - 1, 1));
      const auto fy = static_cast<unsigned>(y * 255 / std::max(height - 1, 1));
      // The check value alternates in 8 by 8 squares.
      const bool check = ((x / 8) + (y / 8)) % 2 == 0;
      // A half-transparent band across the middle third.
      const bool band = y >= height / 3 && y < 2 * height / 3;
      FX_Pixel8 c{static_cast<uint8_t>(band ? 128 : 255), static_cast<uint8_t>(fx),
                  static_cast<uint8_t>(fy), static_cast<uint8_t>(check ? 224 : 32)};
      FX_LRect one{x, y, x + 1, y + 1};
      // Filling one pixel at a time lets fill_world convert each colour to the world's depth.
      fill_world(world.effect_world(), &c, &one);
    }
  }
  return world;
}

}  // namespace fxhost
