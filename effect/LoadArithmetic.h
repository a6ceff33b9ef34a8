// The arithmetic behind the render's loads, kept apart from the work so
// that it can be checked without running it.
#pragma once

#include <cstdint>

// Busy-loop steps per unit of "CPU Load".
inline constexpr std::int64_t kStepsPerCpuLoad = 999'999;
// 8-byte elements per GiB of "Memory Usage (GB)".
inline constexpr std::int64_t kElementsPerGiB = std::int64_t{1} << 27;
inline constexpr std::uint64_t kBytesPerElement = sizeof(double);

// A slider value truncated toward zero; values beyond int32 (and NaN, as 0)
// saturate instead of being undefined.
constexpr std::int32_t TruncateToInt32(double value) {
  if (!(value == value)) {
    return 0;
  }
  if (value >= 2147483647.0) {
    return INT32_MAX;
  }
  if (value <= -2147483648.0) {
    return INT32_MIN;
  }
  return static_cast<std::int32_t>(value);
}

// The busy loop runs its counter from 1 while it stays below this bound.
constexpr std::int64_t BusyLoopBound(std::int32_t cpuLoad) {
  return std::int64_t{cpuLoad} * kStepsPerCpuLoad;
}

// Steps the busy loop makes: load x 999,999 - 1 when positive, else none.
constexpr std::int64_t BusyLoopSteps(std::int32_t cpuLoad) {
  const std::int64_t bound = BusyLoopBound(cpuLoad);
  return bound > 1 ? bound - 1 : 0;
}

// Elements of a block of `gib` GiB; none for 0 or less.
constexpr std::int64_t BlockElementCount(std::int32_t gib) {
  return gib > 0 ? std::int64_t{gib} * kElementsPerGiB : 0;
}

// Whether a block of `count` elements fits into what the machine can give.
constexpr bool BlockFits(std::int64_t count, std::uint64_t availableBytes) {
  if (count <= 0) {
    return true;
  }
  return static_cast<std::uint64_t>(count) <= availableBytes / kBytesPerElement;
}
