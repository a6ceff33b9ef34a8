// What the figures were measured on.
#pragma once

#include <string>

namespace bench {

// CPU model, cores, memory, OpenGL renderer and the load average when the
// run began, as Markdown list items.
std::string MachineDescription();
// The load average over the last minute, read now.
std::string LoadAverage();

}  // namespace bench
