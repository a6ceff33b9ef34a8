/*
 * Emptiness test and bounding union for FX_LRect, where an empty rectangle counts as no area at
 * all and so never widens the other.
 */
#include "sdk/RectUtils.h"

#include <algorithm>

bool IsEmptyRect(const FX_LRect& rect) {
  return !(rect.left < rect.right && rect.top < rect.bottom);
}

void UnionRectInto(const FX_LRect& source, FX_LRect& destination) {
  // Destination is checked first, so an empty destination takes even an empty source; otherwise
  // {0,0,10,10} with {5,5,20,30} becomes {0,0,20,30}.
  if (IsEmptyRect(destination)) {
    destination = source;
    return;
  }
  if (IsEmptyRect(source)) {
    return;
  }
  destination.left = std::min(destination.left, source.left);
  destination.top = std::min(destination.top, source.top);
  destination.right = std::max(destination.right, source.right);
  destination.bottom = std::max(destination.bottom, source.bottom);
}
