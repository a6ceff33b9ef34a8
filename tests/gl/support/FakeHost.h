// A small stand-in for the host side the GL layer talks to: in-data with the
// utility callbacks (pixel addresses, formatted print), out-data, and a basic
// suite that offers the float iterate suite. One may exist at a time; its
// knobs make a chosen callback fail.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "FX_Interface.h"

// A world of 8, 16 or 32 bits per channel with rows of rowbytes bytes.
class TestWorld {
 public:
  TestWorld(int bitsPerChannel, std::int32_t width, std::int32_t height, std::int32_t rowbytes);
  FX_EffectWorld* world() { return &world_; }
  FX_Pixel8& pixel8(int x, int y);
  FX_Pixel16& pixel16(int x, int y);
  FX_PixelFloat& pixelFloat(int x, int y);

 private:
  void* at(int x, int y, std::size_t pixelBytes);
  std::vector<std::uint64_t> storage_;  // 8-byte aligned
  FX_EffectWorld world_{};
};

class FakeHost {
 public:
  FakeHost();
  ~FakeHost();
  FakeHost(const FakeHost&) = delete;
  FakeHost& operator=(const FakeHost&) = delete;

  FX_InData* inData() { return &inData_; }
  FX_OutData* outData() { return &outData_; }

  // Knobs.
  FX_Err pixelDataResult = FX_Err_NONE;  // what get_pixel_data8/16 return
  bool pixelDataGivesAddress = true;     // false: the address stays null
  FX_Err iterateResult = FX_Err_NONE;    // returned after the first row when non-zero
  bool refuseIterateSuite = false;

  // What happened.
  int pixelData8Calls = 0;
  int pixelData16Calls = 0;
  int iterateCalls = 0;
  int suitesAcquired = 0;
  int suitesReleased = 0;
  std::vector<std::string> printFormats;  // the format of each ansi.sprintf
  struct IterateArguments {
    FX_InData* inData;
    std::int32_t progressBase;
    std::int32_t progressFinal;
    FX_EffectWorld* source;
    const FX_LRect* area;
    FX_EffectWorld* destination;
  } lastIterate{};

  static FakeHost* active;

 private:
  FX_UtilCallbacks utils_{};
  FX_BasicSuite basicSuite_{};
  FX_InData inData_{};
  FX_OutData outData_{};
};
