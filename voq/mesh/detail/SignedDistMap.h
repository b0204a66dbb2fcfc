// Signed distance map of a byte mask, as the mesh operations use it to find
// room inside a projected or planar area (watermark placement, imprint,
// connector positions). Internal to the mesh sources.
//
// Inside means a mask value of exactly 1; every other value is outside. Each
// output pixel receives 100 x its Euclidean distance (in pixels) to the
// nearest rim pixel, truncated toward zero: positive on inside pixels,
// negative elsewhere. Rim pixels are the inside pixels with an edge
// neighbour (left, right, up, down) that is outside or beyond the clipped
// mask region; they give 0. The sweeps are those of the public
// ImgSignedDistMap (voq/segment); this form only cuts the two regions to
// their common size first. Pixels that no rim pixel reaches (a mask without inside
// pixels) give -2316906 or 2316906.
//
// Both regions are clipped to their images; output pixel (out left + i,
// out top + j) belongs to mask pixel (mask left + i, mask top + j). Regions of
// different sizes are cut to their common size from their top-left corners.
// Output pixels outside that region are not written. A region wider or
// higher than kSignedDistMapMaxSide pixels is refused with a message on
// std::cerr and nothing written.
#pragma once

#include <cstdint>

#include "voq/geometry2d/Rect.h"

namespace VOQ {
namespace detail {

// Largest side of a region: the offsets are packed into 16-bit fields.
constexpr int kSignedDistMapMaxSide = 16383;

void ImgSignedDistMap(const char* mask, int w, int h, const CRect<int>& roi, std::int64_t* out, int w2,
                      int h2, const CRect<int>& roi2);

} // namespace detail
} // namespace VOQ
