// The effect's parameters: their positions in the host's parameter array
// and how many there are. Index 0 is the input layer the host supplies.
#pragma once

#include <cstdint>

enum : std::int32_t {
  PARAM_INPUT = 0,
  PARAM_CPU_LOAD = 1,
  PARAM_ENTERPRISE_GROUP = 2,
  PARAM_GPU_LOAD = 3,
  PARAM_MEMORY_GROUP = 4,
  PARAM_MEMORY_GB = 5,
  PARAM_MEMORY_LEAK = 6,
  PARAM_MEMORY_GROUP_END = 7,
  PARAM_ENTERPRISE_GROUP_END = 8,
  PARAM_LEFT = 9,
  PARAM_TOP = 10,
  PARAM_RIGHT = 11,
  PARAM_BOTTOM = 12,
  PARAM_COUNT = 13
};
