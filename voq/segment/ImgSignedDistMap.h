#pragma once
// Signed distance map of a mask, in hundredths of a pixel.
//
// Inside means a mask value of exactly 1 (MaskInside); every other value,
// the outline value 2 included, is outside. Each output pixel receives
// floor(100 * distance) to the nearest rim pixel: positive on inside pixels,
// negative elsewhere, 0 on the rim. Rim pixels are the inside pixels with an
// edge neighbour (left, right, up, down) that is outside or beyond the
// clipped mask region, so a 1 on the border of the region is a rim pixel.
// Distances are found by two raster sweeps that carry each pixel's
// horizontal and vertical offset to its nearest rim pixel (eight neighbours,
// a later candidate taken only when strictly shorter); a pixel no rim pixel
// reaches (a mask without a 1 in the region) holds the far offset
// (16383, 16383): -2316906.
//
// The mask region roi is clipped to the w x h mask, the output region roi2 to
// the w2 x h2 output; mask pixel (x, y) is written to output pixel
// (x - clip.left + clip2.left, y - clip.top + clip2.top), and output pixels
// beyond the clipped mask region's size are not written. Refused with a
// message on std::cerr and nothing written: an output region smaller than the
// clipped mask region, and a region wider or higher than 16383 pixels (the
// offsets are packed into 16-bit fields).
// An empty mask region writes nothing. No memory is allocated.

#include "voq/geometry2d/Rect.h"

namespace VOQ {

void ImgSignedDistMap(const char* mask, int w, int h, const CRect<int>& roi, long* out, int w2, int h2,
                      const CRect<int>& roi2);

} // namespace VOQ
