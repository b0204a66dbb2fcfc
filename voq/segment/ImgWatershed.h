#pragma once
// Watershed: splits the non-negative pixels of a height image into regions,
// one per significant local maximum, by flooding downward from markers.
//
// Pixels below 0 are background: they stay 0 and stop the flooding, so two
// components of non-negative pixels (4-connected) never share a region. In
// each component the maxima (pixels not below any pixel of their 3 x 3
// neighbourhood in the whole source image, not only the region; every pixel
// of a plateau counts) are grouped by the merge distance (0: 4-connected, 1:
// 8-connected, d >= 2: dx^2 + dy^2 <= d^2); each group's highest pixel (the
// first in raster order among equals) becomes a marker. A first flood
// measures each marker's basin; markers whose basin is smaller than
// min(minArea, the component's largest basin) are dropped, so each component
// keeps at least its largest basin. A second flood from the kept markers
// gives every non-negative pixel a region number 1 ... K; where a pixel
// touches two regions, the one whose seed lies further from the direction of
// the height gradient at the pixel wins it. Floods take the highest waiting
// pixel first, the earliest inserted among equal heights; neighbours are
// visited left, right, up, down.
//
// The source region roi is clipped to the w x h source, the destination
// region roi2 to the w2 x h2 destination; source pixel (x, y) of the clipped
// source region is labelled at (x - clip.left + clip2.left,
// y - clip.top + clip2.top). Destination pixels beyond the clipped source
// region's size are not written.
//
// Returns K, the number of regions, with 0 on background pixels; 0 for an
// empty region or one without non-negative pixels. Returns -1 with a message
// on std::cerr: with nothing written when the destination region is smaller
// than the clipped source region; with the destination region set to 0 when
// there are more markers than float labels hold exactly (2^24 - 1, one value
// being needed to mark waiting pixels). Allocation failures reach the caller
// after the working buffers are released.
//
// Instance: (long, float).

#include "voq/geometry2d/Rect.h"

namespace VOQ {

template <class S, class D>
int ImgWatershed(const S* src, int w, int h, const CRect<int>& roi, D* dst, int w2, int h2,
                 const CRect<int>& roi2, int distance, int minArea);

} // namespace VOQ
