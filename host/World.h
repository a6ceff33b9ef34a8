// Pixel buffers the host hands to a module: 8, 16 (0..32768) or 32-bit float
// channels, alpha-red-green-blue, rows padded beyond the pixels.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "sdk/FX_Interface.h"

namespace fxhost {

// Bits per channel.
enum class Depth : int { k8 = 8, k16 = 16, k32 = 32 };

// Bytes of one pixel at a depth.
int bytes_per_pixel(Depth depth);
// Depth of a world from its flags.
Depth depth_of(const FX_EffectWorld& world);
// True for 8, 16 and 32.
bool is_valid_depth(int bits);

// One pixel as alpha, red, green, blue, each 0..1.
using Argb = std::array<float, 4>;

class World {
 public:
  // Padding bytes of each row are filled with kPaddingByte so that writes
  // past a row's pixels can be detected. Throws HostError for sizes below 1
  // or a negative padding.
  World(int width, int height, Depth depth, int padding_pixels = 0);
  World(const World& other);
  World& operator=(const World& other);
  World(World&&) noexcept = default;
  World& operator=(World&&) noexcept = default;

  static constexpr uint8_t kPaddingByte = 0xA5;

  int width() const { return world_.width; }
  int height() const { return world_.height; }
  Depth depth() const { return depth_; }
  int rowbytes() const { return world_.rowbytes; }
  int padding_pixels() const { return padding_pixels_; }

  // The record handed to the module. Its data points into this world.
  FX_EffectWorld* effect_world() { return &world_; }
  const FX_EffectWorld* effect_world() const { return &world_; }

  std::byte* row(int y) { return data_.get() + static_cast<std::ptrdiff_t>(y) * world_.rowbytes; }
  const std::byte* row(int y) const {
    return data_.get() + static_cast<std::ptrdiff_t>(y) * world_.rowbytes;
  }

  // Pixel access at any depth, channels as 0..1 (16-bit: v / 32768).
  Argb get(int x, int y) const;
  void set(int x, int y, const Argb& pixel);

  // Typed access; the depth must match.
  FX_Pixel8& pixel8(int x, int y);
  FX_Pixel16& pixel16(int x, int y);
  FX_PixelFloat& pixel_float(int x, int y);

  // True while every padding byte still holds kPaddingByte.
  bool padding_intact() const;

 private:
  void attach();
  Depth depth_;
  int padding_pixels_;
  std::unique_ptr<std::byte[]> data_;
  size_t size_ = 0;
  FX_EffectWorld world_{};
};

}  // namespace fxhost
