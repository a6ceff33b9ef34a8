#include "gl/InputUpload.h"

#include <glbinding/gl/gl.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "sdk/HostErrorCode.h"

using namespace gl;

namespace {

constexpr float kMultiplier16 = 65535.0f / 32768.0f;

// The texture of one upload. Unless handed over, it is unbound and deleted
// (and the unpack row length reset, once set) when the upload ends early.
class PendingTexture {
 public:
  PendingTexture() {
    glGenTextures(1, &name_);
    glBindTexture(GL_TEXTURE_2D, name_);
  }
  ~PendingTexture() {
    if (name_ == 0) return;
    if (rowLengthSet_) glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &name_);
  }
  PendingTexture(const PendingTexture&) = delete;
  PendingTexture& operator=(const PendingTexture&) = delete;

  void SetRowLength(GLint pixels) {
    glPixelStorei(GL_UNPACK_ROW_LENGTH, pixels);
    rowLengthSet_ = true;
  }
  GLuint Release() {
    const GLuint name = name_;
    name_ = 0;
    return name;
  }

 private:
  GLuint name_ = 0;
  bool rowLengthSet_ = false;
};

void AllocateStorage(const FX_EffectWorld& world) {
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, world.width, world.height, 0, GL_RGBA, GL_FLOAT,
               nullptr);
}

void SubmitTexels(const FX_EffectWorld& world, GLenum type, const void* texels) {
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, world.width, world.height, GL_RGBA, type, texels);
}

// Never lets a null address through: a failing callback's code, or 4 when it
// reported success without an address.
void RequireAddress(FX_Err err, const void* address) {
  if (err != FX_Err_NONE) ThrowHostError(err);
  if (address == nullptr) ThrowHostError(FX_Err_OUT_OF_MEMORY);
}

template <typename Pixel>
const Pixel* PixelAddress(FX_Err (*getPixelData)(FX_EffectWorld*, void*, Pixel**),
                          FX_EffectWorld* world) {
  Pixel* address = nullptr;
  const FX_Err err = getPixelData != nullptr ? getPixelData(world, nullptr, &address) : FX_Err_NONE;
  RequireAddress(err, address);
  return address;
}

// Bytes of one pixel of a format the upload takes; 0 for any other.
std::int64_t PixelBytesOf(FX_PixelFormat pixelFormat) {
  switch (pixelFormat) {
    case FX_PixelFormat_ARGB128:
      return sizeof(FX_PixelFloat);
    case FX_PixelFormat_ARGB64:
      return sizeof(FX_Pixel16);
    case FX_PixelFormat_ARGB32:
      return sizeof(FX_Pixel8);
    default:
      return 0;
  }
}

// Whether the world's rows can be read as OpenGL reads them, each row at
// its row bytes after the one before, from the first pixel on: rows stored
// bottom-up (negative row bytes) or overlapping (fewer row bytes than a
// row of pixels) would be read beyond the world's memory.
bool RowsReadable(const FX_EffectWorld& world, std::int64_t pixelBytes) {
  if (world.width < 0 || world.height < 0) {
    return false;
  }
  if (world.width == 0 || world.height == 0) {
    return true;  // nothing is read
  }
  return std::int64_t{world.rowbytes} >= std::int64_t{world.width} * pixelBytes;
}

// Refuses the frame before any of its pixels is read: 6, with a message
// for the user.
[[noreturn]] void RefuseUnreadableRows(const FX_EffectWorld& world, std::int64_t pixelBytes,
                                       const FX_InData* in_data, FX_OutData* out_data) {
  ThrowHostErrorWithMessage(
      FX_Err_BAD_CALLBACK_PARAM, in_data, out_data,
      "Input frame not uploaded: %d x %d pixels of %d bytes cannot be read in rows of %d bytes.",
      world.width, world.height, static_cast<int>(pixelBytes), world.rowbytes);
}

// Whether (x, y) is a pixel of the world: the staging buffer holds those
// only, whatever area the host's iterate walks.
bool InsideWorld(const FX_EffectWorld& world, std::int32_t x, std::int32_t y) {
  return x >= 0 && y >= 0 && x < world.width && y < world.height;
}

void UploadFloatWorld(HostSuiteHandler& suites, FX_EffectWorld* world, FX_EffectWorld* outputWorld,
                      FX_InData* in_data, PendingTexture& texture) {
  // 64-bit count: a size that cannot be allocated fails the allocation.
  const auto count = static_cast<std::size_t>(static_cast<std::int64_t>(world->width) *
                                              static_cast<std::int64_t>(world->height));
  std::unique_ptr<FX_PixelFloat[]> buffer(new FX_PixelFloat[count]);
  FloatCopyTarget target{buffer.get(), world};
  const FX_IterateFloatSuite1* iterateSuite = suites.IterateFloatSuite1();
  const FX_Err err = iterateSuite->iterate(in_data, 0, world->height, world, nullptr, &target,
                                           CopyFloatPixelToBuffer, outputWorld);
  if (err != FX_Err_NONE) ThrowHostError(err);
  texture.SetRowLength(world->width);
  SubmitTexels(*world, GL_FLOAT, buffer.get());
}

}  // namespace

GLuint UploadInputTexture(HostSuiteHandler& suites, FX_PixelFormat pixelFormat,
                          FX_EffectWorld* world, FX_EffectWorld* outputWorld, FX_InData* in_data,
                          FX_OutData* out_data, std::uint64_t& bytesPerPixel, GLenum& glType,
                          float& multiplier) {
  if (const std::int64_t pixelBytes = PixelBytesOf(pixelFormat);
      pixelBytes > 0 && !RowsReadable(*world, pixelBytes)) {
    RefuseUnreadableRows(*world, pixelBytes, in_data, out_data);
  }
  PendingTexture texture;
  AllocateStorage(*world);
  multiplier = 1.0f;
  const bool empty = world->width == 0 || world->height == 0;
  FX_UtilCallbacks* utils = in_data->utils;
  switch (pixelFormat) {
    case FX_PixelFormat_ARGB128:
      glType = GL_FLOAT;
      bytesPerPixel = sizeof(FX_PixelFloat);
      if (!empty) {
        UploadFloatWorld(suites, world, outputWorld, in_data, texture);
      }
      break;
    case FX_PixelFormat_ARGB64: {
      glType = GL_UNSIGNED_SHORT;
      bytesPerPixel = sizeof(FX_Pixel16);
      multiplier = kMultiplier16;
      if (empty) {
        break;
      }
      texture.SetRowLength(world->rowbytes / static_cast<std::int32_t>(sizeof(FX_Pixel16)));
      const FX_Pixel16* address =
          PixelAddress(utils != nullptr ? utils->get_pixel_data16 : nullptr, world);
      SubmitTexels(*world, GL_UNSIGNED_SHORT, address);
      break;
    }
    case FX_PixelFormat_ARGB32: {
      glType = GL_UNSIGNED_BYTE;
      bytesPerPixel = sizeof(FX_Pixel8);
      if (empty) {
        break;
      }
      texture.SetRowLength(world->rowbytes / static_cast<std::int32_t>(sizeof(FX_Pixel8)));
      const FX_Pixel8* address =
          PixelAddress(utils != nullptr ? utils->get_pixel_data8 : nullptr, world);
      SubmitTexels(*world, GL_UNSIGNED_BYTE, address);
      break;
    }
    default:
      ThrowHostError(FX_Err_MISSING_SUITE);
  }
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glBindTexture(GL_TEXTURE_2D, 0);
  return texture.Release();
}

FX_Err CopyFloatPixelToBuffer(void* refcon, std::int32_t x, std::int32_t y, FX_PixelFloat* inPixel,
                              FX_PixelFloat* /*outPixel*/) {
  const auto* target = static_cast<const FloatCopyTarget*>(refcon);
  if (!InsideWorld(*target->world, x, y)) {
    return FX_Err_BAD_CALLBACK_PARAM;
  }
  const std::int64_t index = static_cast<std::int64_t>(y) * target->world->width + x;
  target->buffer[index] = *inPixel;
  return FX_Err_NONE;
}

FX_Err CopyBufferToFloatPixel(void* refcon, std::int32_t x, std::int32_t y,
                              FX_PixelFloat* /*inPixel*/, FX_PixelFloat* outPixel) {
  const auto* target = static_cast<const FloatCopyTarget*>(refcon);
  if (!InsideWorld(*target->world, x, y)) {
    return FX_Err_BAD_CALLBACK_PARAM;
  }
  const std::int64_t index = static_cast<std::int64_t>(y) * target->world->width + x;
  *outPixel = target->buffer[index];
  return FX_Err_NONE;
}
