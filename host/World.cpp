/*
 * Owns a pixel buffer and keeps an FX_EffectWorld record pointing into it, so the module and the
 * host's get, set and typed accessors see the same memory. The constructor sizes each row as width
 * plus padding pixels and fills the padding with kPaddingByte. padding_intact later checks that
 * those bytes are unchanged. Copies allocate their own buffer and reattach the record. Moves keep
 * the heap buffer, so the moved record's data pointer stays valid.
 */
#include "host/World.h"

#include <algorithm>
#include <cstring>

#include "host/HostError.h"

namespace fxhost {

int bytes_per_pixel(Depth depth) {
  switch (depth) {
    case Depth::k8:
      return 4;
    case Depth::k16:
      return 8;
    case Depth::k32:
      return 16;
  }
  // This line is reached only for a value outside the three enumerators.
  return 4;
}

Depth depth_of(const FX_EffectWorld& world) {
  if (world.world_flags & FX_WorldFlag_FLOAT) return Depth::k32;
  if (world.world_flags & FX_WorldFlag_DEEP) return Depth::k16;
  return Depth::k8;
}

bool is_valid_depth(int bits) { return bits == 8 || bits == 16 || bits == 32; }

World::World(int width, int height, Depth depth, int padding_pixels)
    : depth_(depth), padding_pixels_(padding_pixels) {
  if (width < 1 || height < 1 || padding_pixels < 0) {
    throw HostError("a world needs a positive size and a padding of zero or more pixels");
  }
  // Example: a world 100 pixels wide with 4 padding pixels at 16 bits has rows of 104 × 8 = 832
  // bytes.
  const int64_t rowbytes = (int64_t{width} + padding_pixels) * bytes_per_pixel(depth);
  // rowbytes must fit the record's int32 field, and the whole buffer is limited to 2^40 bytes.
  if (rowbytes > INT32_MAX || rowbytes * height > (int64_t{1} << 40)) {
    throw HostError("the world is too large");
  }
  size_ = static_cast<size_t>(rowbytes) * static_cast<size_t>(height);
  data_ = std::make_unique<std::byte[]>(size_);
  world_.width = width;
  world_.height = height;
  world_.rowbytes = static_cast<int32_t>(rowbytes);
  world_.world_flags = depth == Depth::k32   ? FX_WorldFlag_FLOAT
                       : depth == Depth::k16 ? FX_WorldFlag_DEEP
                                             : 0;
  world_.extent_hint = FX_LRect{0, 0, width, height};
  const size_t pixel_bytes = static_cast<size_t>(width) * bytes_per_pixel(depth);
  for (int y = 0; y < height; ++y) {
    // Only the bytes after each row's pixels are marked, which is 32 per row in the example above.
    // Pixel bytes stay zero from make_unique.
    std::memset(row(y) + pixel_bytes, kPaddingByte, static_cast<size_t>(rowbytes) - pixel_bytes);
  }
  attach();
}

World::World(const World& other)
    : depth_(other.depth_),
      padding_pixels_(other.padding_pixels_),
      data_(std::make_unique<std::byte[]>(other.size_)),
      size_(other.size_),
      world_(other.world_) {
  std::memcpy(data_.get(), other.data_.get(), size_);
  attach();
}

World& World::operator=(const World& other) {
  if (this != &other) {
    // Building the copy first means a failed allocation leaves *this untouched. The move then
    // takes over a buffer whose address the copied record already holds.
    World copy(other);
    *this = std::move(copy);
  }
  return *this;
}

void World::attach() { world_.data = data_.get(); }

Argb World::get(int x, int y) const {
  // x and y are expected inside the world. The address comes straight from the row start and the
  // depth's pixel size.
  const std::byte* p = row(y) + static_cast<ptrdiff_t>(x) * bytes_per_pixel(depth_);
  Argb out{};
  switch (depth_) {
    case Depth::k8: {
      FX_Pixel8 px;
      std::memcpy(&px, p, sizeof px);
      out = {px.alpha / 255.0f, px.red / 255.0f, px.green / 255.0f, px.blue / 255.0f};
      break;
    }
    case Depth::k16: {
      FX_Pixel16 px;
      std::memcpy(&px, p, sizeof px);
      constexpr float kMax = FX_MAX_CHANNEL16;
      out = {px.alpha / kMax, px.red / kMax, px.green / kMax, px.blue / kMax};
      break;
    }
    case Depth::k32: {
      FX_PixelFloat px;
      std::memcpy(&px, p, sizeof px);
      out = {px.alpha, px.red, px.green, px.blue};
      break;
    }
  }
  return out;
}

namespace {
template <class T>
T scaled(float v, float max) {
  // Values are clamped to 0..1 and rounded to nearest. At 8 bits, 0.5 gives 127.5 + 0.5 = 128, and
  // 1.2 gives 255.
  const float clamped = std::clamp(v, 0.0f, 1.0f);
  return static_cast<T>(clamped * max + 0.5f);
}
}  // namespace

void World::set(int x, int y, const Argb& c) {
  std::byte* p = row(y) + static_cast<ptrdiff_t>(x) * bytes_per_pixel(depth_);
  switch (depth_) {
    case Depth::k8: {
      const FX_Pixel8 px{scaled<uint8_t>(c[0], 255), scaled<uint8_t>(c[1], 255),
                         scaled<uint8_t>(c[2], 255), scaled<uint8_t>(c[3], 255)};
      std::memcpy(p, &px, sizeof px);
      break;
    }
    case Depth::k16: {
      constexpr float kMax = FX_MAX_CHANNEL16;
      const FX_Pixel16 px{scaled<uint16_t>(c[0], kMax), scaled<uint16_t>(c[1], kMax),
                          scaled<uint16_t>(c[2], kMax), scaled<uint16_t>(c[3], kMax)};
      std::memcpy(p, &px, sizeof px);
      break;
    }
    case Depth::k32: {
      const FX_PixelFloat px{c[0], c[1], c[2], c[3]};
      std::memcpy(p, &px, sizeof px);
      break;
    }
  }
}

FX_Pixel8& World::pixel8(int x, int y) {
  // Only the depth is checked here. The reference points straight into the buffer.
  if (depth_ != Depth::k8) throw HostError("not an 8-bit world");
  return reinterpret_cast<FX_Pixel8*>(row(y))[x];
}

FX_Pixel16& World::pixel16(int x, int y) {
  if (depth_ != Depth::k16) throw HostError("not a 16-bit world");
  return reinterpret_cast<FX_Pixel16*>(row(y))[x];
}

FX_PixelFloat& World::pixel_float(int x, int y) {
  if (depth_ != Depth::k32) throw HostError("not a float world");
  return reinterpret_cast<FX_PixelFloat*>(row(y))[x];
}

bool World::padding_intact() const {
  const size_t pixel_bytes = static_cast<size_t>(width()) * bytes_per_pixel(depth_);
  for (int y = 0; y < height(); ++y) {
    const std::byte* r = row(y);
    // Each row is scanned from the end of its pixels up to rowbytes. With no padding the scan is
    // empty and the result is true.
    for (size_t i = pixel_bytes; i < static_cast<size_t>(rowbytes()); ++i) {
      if (r[i] != std::byte{kPaddingByte}) return false;
    }
  }
  return true;
}

}  // namespace fxhost
