// PNG files for the input and output of renders, RGBA with straight alpha:
// read as stored, at the file's own precision, and converted to the host's
// depths; written at 8 bits per channel from 8-bit worlds and at 16 from
// 16- and 32-bit ones.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "host/World.h"

namespace fxhost {

// Reads any PNG (grey, grey and alpha, palette, RGB, RGBA; every bit depth;
// interlaced or not) with its samples as the file stores them: no gamma or
// colour conversion, whatever gAMA, sRGB or iCCP chunk it carries. Grey
// becomes red, green and blue alike; a palette its colours; tRNS alpha; a
// file without alpha is opaque. The samples, on the file's 0..255 or
// 0..65535, are rounded to the world's 0..255 or 0..32768, or divided to
// 0..1 for a 32-bit world. A 32-bit world keeps a 16-bit file's every
// value; a 16-bit world's 0..32768 holds 15 bits of it. Throws HostError.
//
// `check_size`, when given, sees the header's width and height before any
// memory is spent on the pixels, and refuses them by throwing. The rows are
// read one at a time: a file that ends early costs little.
using PngSizeCheck = std::function<void(uint32_t width, uint32_t height)>;
World read_png(const std::string& path, Depth depth, int padding_pixels = 0,
               const PngSizeCheck& check_size = {});

// Writes the world: 8-bit RGBA for an 8-bit world, 16-bit RGBA for a 16-bit
// (0..32768 spread over 0..65535) or 32-bit one (0..1, clamped). Throws
// HostError naming the cause, leaving the file at `path` as it was: the
// new file replaces it in one step (ReplacedFile.h), a symbolic link's
// target in the link's place; a path that is not a regular file is refused.
void write_png(const World& world, const std::string& path);

}  // namespace fxhost
