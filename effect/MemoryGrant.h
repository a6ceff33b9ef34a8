// Memory granted to load blocks that are not yet fully written.
//
// A block's pages are missing from the machine's available memory only once
// they are written. From the check until then its grant stands in for them,
// so that blocks checked at the same moment on several threads (renders, the
// leak button) are counted together and cannot all take the same memory. A
// block that is fully written gives its grant back: its pages now show in
// the machine's figure, and counting them there and in a grant would count
// them twice. While a block is being written its written part is in both,
// which errs on the side of refusing.
#pragma once

#include <cstdint>

class MemoryGrant {
 public:
  // Checks a block of `count` 8-byte elements against what the machine can
  // give, every grant outstanding and the safety margin, and grants it when
  // it fits. A count of 0 or less needs no grant and is always granted.
  explicit MemoryGrant(std::int64_t count);
  // Gives the grant back.
  ~MemoryGrant();
  MemoryGrant(const MemoryGrant&) = delete;
  MemoryGrant& operator=(const MemoryGrant&) = delete;

  bool granted() const { return granted_; }
  // What a block could take when it was checked: the machine's available
  // memory less the margin and the other grants (0 for a count of 0 or
  // less, which is not checked).
  std::uint64_t roomBytes() const { return roomBytes_; }

 private:
  std::uint64_t bytes_ = 0;
  std::uint64_t roomBytes_ = 0;
  bool granted_ = false;
};

// Bytes granted to blocks now and not yet given back.
std::uint64_t OutstandingGrantBytes();
