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

// Bytes of the machine's memory that no block may take: a tenth of its
// physical memory, and never less than 1 GiB. The host, which holds the
// user's unsaved work, and everything else on the machine keep room to
// allocate while the blocks are held, and the estimate of available memory
// may be off by the kernel's caches it cannot reclaim after all.
inline constexpr std::uint64_t kMarginFloorBytes = std::uint64_t{1} << 30;
inline constexpr std::uint64_t kMarginFractionDivisor = 10;

constexpr std::uint64_t SafetyMarginBytes(std::uint64_t totalBytes) {
  const std::uint64_t fraction = totalBytes / kMarginFractionDivisor;
  return fraction > kMarginFloorBytes ? fraction : kMarginFloorBytes;
}

// Whether a block of `count` elements fits into what the machine can give,
// beside the bytes already granted to blocks not yet written (which the
// machine's figure does not show yet), with the margin left free.
constexpr bool BlockFits(std::int64_t count, std::uint64_t availableBytes,
                         std::uint64_t grantedBytes, std::uint64_t marginBytes) {
  if (count <= 0) {
    return true;
  }
  if (marginBytes > availableBytes || grantedBytes > availableBytes - marginBytes) {
    return false;
  }
  const std::uint64_t room = availableBytes - marginBytes - grantedBytes;
  return static_cast<std::uint64_t>(count) <= room / kBytesPerElement;
}
