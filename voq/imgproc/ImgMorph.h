// Grey-level morphology: erosion and dilation by a structuring element given
// as a list of pixel offsets, and the growth of one chosen value by a disc.
//
// Calling shape: (src, w, h, roi, dst, w2, h2, roi2, ...). Both regions are
// clipped to their images and walked in step from their top-left corners;
// regions of different clipped size are cut to their common size. Source and
// destination must be different buffers: every output is computed from source
// pixels only.
#pragma once

#include "voq/geometry2d/Pt2D.h"
#include "voq/geometry2d/Rect.h"

namespace VOQ {

// Each destination pixel becomes the minimum (erosion) or maximum (dilation)
// of the source pixels at the given offsets (x, y) from it that lie inside the
// clipped source region; offsets may be negative and need not include (0, 0).
// Targets outside the region are ignored, not padded; a pixel none of whose
// targets lies inside is not written. An empty element (count < 1) writes
// nothing. Erosion instances: int, float; dilation: float.
template <class T>
void ImgErosion(T const* src, int w, int h, CRect<int> const& roi, T* dst, int w2, int h2,
                CRect<int> const& roi2, CPt2D<int> const* offsets, int count);
template <class T>
void ImgDilation(T const* src, int w, int h, CRect<int> const& roi, T* dst, int w2, int h2,
                 CRect<int> const& roi2, CPt2D<int> const* offsets, int count);

// Copies the source region into the destination region, then sets to value
// every destination pixel within the disc of the given radius (offsets with
// dx*dx + dy*dy <= radius*radius) around each pixel whose source equals value
// exactly, inside the destination region. A negative (or NaN) radius grows
// nothing. Instances: float, char.
template <class T>
void ImgDilation(T const* src, int w, int h, CRect<int> const& roi, T* dst, int w2, int h2,
                 CRect<int> const& roi2, T value, double radius);

} // namespace VOQ
