/*
 * Implements the fake host's callbacks as free functions that reach the single live FakeHost
 * through FakeHost::active, so each one counts its calls, records its arguments and returns
 * whatever the knobs say. The constructor wires these callbacks into the in-data's utility
 * callbacks and basic suite. TestWorld backs an FX_EffectWorld with its own buffer and addresses
 * pixels through row bytes. A FakeHost must be alive whenever a callback runs, because Host()
 * dereferences active.
 */
#include "FakeHost.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <stdexcept>

FakeHost* FakeHost::active = nullptr;

TestWorld::TestWorld(int bitsPerChannel, std::int32_t width, std::int32_t height,
                     std::int32_t rowbytes)
    : storage_((static_cast<std::size_t>(rowbytes) * static_cast<std::size_t>(height) + 7) / 8) {
  // Only 16 and 32 set a flag; 8, and any other value, leave world_flags at 0.
  world_.world_flags = bitsPerChannel == 16   ? FX_WorldFlag_DEEP
                       : bitsPerChannel == 32 ? FX_WorldFlag_FLOAT
                                              : 0;
  world_.width = width;
  world_.height = height;
  world_.rowbytes = rowbytes;
  world_.data = storage_.data();
  world_.extent_hint = {0, 0, width, height};
}

// The byte offset is y*rowbytes + x*pixelBytes. For example, x 2, y 1, rowbytes 64 and 16-byte
// pixels give 96. The caller keeps x and y inside the world.
void* TestWorld::at(int x, int y, std::size_t pixelBytes) {
  auto* base = static_cast<unsigned char*>(world_.data);
  return base + static_cast<std::size_t>(y) * static_cast<std::size_t>(world_.rowbytes) +
         static_cast<std::size_t>(x) * pixelBytes;
}

FX_Pixel8& TestWorld::pixel8(int x, int y) {
  return *static_cast<FX_Pixel8*>(at(x, y, sizeof(FX_Pixel8)));
}
FX_Pixel16& TestWorld::pixel16(int x, int y) {
  return *static_cast<FX_Pixel16*>(at(x, y, sizeof(FX_Pixel16)));
}
FX_PixelFloat& TestWorld::pixelFloat(int x, int y) {
  return *static_cast<FX_PixelFloat*>(at(x, y, sizeof(FX_PixelFloat)));
}

namespace {

FakeHost& Host() { return *FakeHost::active; }

template <typename Pixel>
FX_Err PixelData(FX_EffectWorld* world, void* pixels, Pixel** out, int& calls) {
  ++calls;
  if (Host().pixelDataGivesAddress) {
    *out = static_cast<Pixel*>(pixels != nullptr ? pixels : world->data);
  }
  return Host().pixelDataResult;
}

FX_Err PixelData8(FX_EffectWorld* world, void* pixels, FX_Pixel8** out) {
  return PixelData(world, pixels, out, Host().pixelData8Calls);
}

FX_Err PixelData16(FX_EffectWorld* world, void* pixels, FX_Pixel16** out) {
  return PixelData(world, pixels, out, Host().pixelData16Calls);
}

int32_t Print(char* buffer, const char* format, ...) {
  Host().printFormats.emplace_back(format);
  va_list arguments;
  va_start(arguments, format);
  // The return value is vsnprintf's count, which can exceed what fit in FX_MAX_RETURN_MSG when the
  // output was cut short.
  const int written = std::vsnprintf(buffer, FX_MAX_RETURN_MSG, format, arguments);
  va_end(arguments);
  return written;
}

// Rows top to bottom; stops at the first non-zero result. A configured
// failure ends the walk after the first row.
FX_Err Iterate(FX_InData* in_data, int32_t progressBase, int32_t progressFinal, FX_EffectWorld* src,
               const FX_LRect* area, void* refcon, FX_IterateFloatPixelFunc pixelFunction,
               FX_EffectWorld* dst) {
  ++Host().iterateCalls;
  // Neither refcon nor the pixel function is kept.
  Host().lastIterate = {in_data, progressBase, progressFinal, src, area, dst};
  for (int32_t y = 0; y < src->height; ++y) {
    for (int32_t x = 0; x < src->width; ++x) {
      // Each world is addressed with its own rowbytes, so the source and the destination may
      // differ in row padding; both are read as float pixels.
      auto* in = reinterpret_cast<FX_PixelFloat*>(static_cast<unsigned char*>(src->data) +
                                                  static_cast<std::size_t>(y) * src->rowbytes) +
                 x;
      auto* out = reinterpret_cast<FX_PixelFloat*>(static_cast<unsigned char*>(dst->data) +
                                                   static_cast<std::size_t>(y) * dst->rowbytes) +
                  x;
      const FX_Err err = pixelFunction(refcon, x, y, in, out);
      if (err != FX_Err_NONE) return err;
    }
    // The knob is checked only after a whole row has been processed, so a configured failure still
    // lets the first row run.
    if (Host().iterateResult != FX_Err_NONE) return Host().iterateResult;
  }
  return FX_Err_NONE;
}

FX_Err AcquireSuite(const char* name, int32_t version, const void** suite) {
  // Any other name or version is refused with the same error the refusal knob gives. Only a
  // success is counted.
  if (std::strcmp(name, kFXIterateFloatSuite) != 0 || version != kFXIterateFloatSuiteVersion1 ||
      Host().refuseIterateSuite) {
    return FX_Err_BAD_CALLBACK_PARAM;
  }
  ++Host().suitesAcquired;
  static const FX_IterateFloatSuite1 kIterateSuite{Iterate};
  *suite = &kIterateSuite;
  return FX_Err_NONE;
}

FX_Err ReleaseSuite(const char*, int32_t) {
  // Every release is counted whatever its name, so comparing this count with suitesAcquired shows
  // whether the two are balanced.
  ++Host().suitesReleased;
  return FX_Err_NONE;
}

}  // namespace

FakeHost::FakeHost() {
  // Only one host may exist at a time, because the callbacks find it through this single static
  // pointer.
  if (active != nullptr) throw std::logic_error("one FakeHost at a time");
  active = this;
  utils_.ansi.sprintf = Print;
  utils_.get_pixel_data8 = PixelData8;
  utils_.get_pixel_data16 = PixelData16;
  basicSuite_.AcquireSuite = AcquireSuite;
  basicSuite_.ReleaseSuite = ReleaseSuite;
  inData_.utils = &utils_;
  inData_.basic_suiteP = &basicSuite_;
}

// Clearing active lets the next FakeHost be constructed.
FakeHost::~FakeHost() { active = nullptr; }
