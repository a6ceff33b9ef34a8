// PNG files for the input and output of renders, RGBA with straight alpha:
// read as stored, at the file's own precision, and converted to the host's
// depths; written at 8 bits per channel from 8-bit worlds and at 16 from
// 16- and 32-bit ones.
#pragma once

#include <string>

#include "World.h"

namespace fxhost {

// Reads any PNG (grey, grey and alpha, palette, RGB, RGBA; every bit depth;
// interlaced or not) with its samples as the file stores them: no gamma or
// colour conversion, whatever gAMA, sRGB or iCCP chunk it carries. Grey
// becomes red, green and blue alike; a palette its colours; tRNS alpha; a
// file without alpha is opaque. The samples, on the file's 0..255 or
// 0..65535, are rounded to the world's 0..255 or 0..32768, or divided to
// 0..1 for a 32-bit world, so a 16-bit file keeps its precision in 16- and
// 32-bit worlds. Throws HostError.
World read_png(const std::string& path, Depth depth, int padding_pixels = 0);

// Writes the world: 8-bit RGBA for an 8-bit world, 16-bit RGBA for a 16-bit
// (0..32768 spread over 0..65535) or 32-bit one (0..1, clamped). Throws
// HostError, leaving no file behind.
void write_png(const World& world, const std::string& path);

}  // namespace fxhost
