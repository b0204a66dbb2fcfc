// Evaluation of a white-light vertical scan: count frames at equally spaced
// scan positions, one after another (frame k at pixel offset k width height).
// For each pixel the frame of greatest intensity gives the height in scan
// steps (the first on a tie), optionally refined by the vertex of the parabola
// through the peak and its two neighbours when that lies within one frame of
// the peak; the greatest minus the least intensity gives the contrast.
//
// The source region and the two output regions are clipped to their images
// and walked in step from their top-left corners, over what every clipped
// region holds. A count below 1 writes nothing; with count 1 only frame 0 is
// read (height 0, contrast 0). Instances: T = unsigned char, unsigned short
// and short (signed comparisons for short).
#pragma once

#include "voq/geometry2d/Rect.h"

namespace VOQ {

template <class T, class H, class C>
void ImgWhiteLightVSI(const T* frames, int width, int height, const CRect<int>& roi, H* heights, int hWidth,
                      int hHeight, const CRect<int>& hRoi, C* contrast, int cWidth, int cHeight,
                      const CRect<int>& cRoi, int count, bool refine);

} // namespace VOQ
