#pragma once
// ImgCopy: copies a region of one image into a region of another, converting
// every element from S to D.
//
// Images are row-major buffers of w x h elements (the width is the row
// stride). Both regions are half-open rectangles clipped to their own image
// first. The source region drives the walk: its k-th row lands in destination
// row D.top + k from column D.left. When the clipped destination region is
// smaller than the clipped source region, only the common size is copied, so
// nothing outside the destination region is written.
//
// Conversions: same type unchanged (float bit patterns included); integer to
// floating point to the nearest representable value; double to float to the
// nearest float (beyond the float range +-infinity); unsigned short to
// unsigned char keeps the low 8 bits; float to an integer type truncates
// toward zero, values beyond the destination's range are clamped to it and
// NaN becomes 0.
//
// Elements move in walk order (rows from the top, each row from the left),
// each read before it is written, so a copy within one buffer is exact when
// every destination element lies before its source element in that order or
// coincides with it.

#include "voq/geometry2d/Rect.h"

namespace VOQ {

template <class S, class D>
void ImgCopy(S const* src, int w, int h, CRect<int> const& roi, D* dst, int w2, int h2,
             CRect<int> const& roi2);

} // namespace VOQ
