// PNG files for the input and output of renders, RGBA with straight alpha:
// read at 8 bits per channel and converted to the host's depths; written at
// 8 bits per channel from 8-bit worlds and at 16 from 16- and 32-bit ones.
#pragma once

#include <string>

#include "World.h"

namespace fxhost {

// Reads any PNG as 8-bit RGBA and converts it to the depth. Throws HostError.
World read_png(const std::string& path, Depth depth, int padding_pixels = 0);

// Writes the world: 8-bit RGBA for an 8-bit world, 16-bit RGBA for a 16-bit
// (0..32768 spread over 0..65535) or 32-bit one (0..1, clamped). Throws
// HostError, leaving no file behind.
void write_png(const World& world, const std::string& path);

}  // namespace fxhost
