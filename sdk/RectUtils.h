// Rectangle helpers for the smart render protocol.
#pragma once

#include "sdk/FX_Interface.h"

// An empty rectangle is one without left < right and top < bottom.
bool IsEmptyRect(const FX_LRect& rect);

// Grows destination to hold source: an empty destination takes the source;
// else an empty source changes nothing; else the smallest left and top and
// the largest right and bottom.
void UnionRectInto(const FX_LRect& source, FX_LRect& destination);
