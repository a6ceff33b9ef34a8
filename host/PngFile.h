// PNG files for the input and output of renders: 8-bit RGBA on disk,
// mapped to and from the host's depths.
#pragma once

#include <string>

#include "World.h"

namespace fxhost {

// Reads any PNG as 8-bit RGBA and converts it to the depth. Throws HostError.
World read_png(const std::string& path, Depth depth, int padding_pixels = 0);

// Writes the world as 8-bit RGBA. Throws HostError.
void write_png(const World& world, const std::string& path);

}  // namespace fxhost
