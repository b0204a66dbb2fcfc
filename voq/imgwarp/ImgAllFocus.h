#pragma once
// All-in-focus fusion of two pictures of one scene taken at different focus.

#include "voq/geometry2d/Rect.h"

namespace VOQ {

// Aligns image 1 to image 2 projectively, renders it into the destination
// region in image 2's frame, and keeps per pixel the sharper of the two by
// their smoothed 3 x 3 variances (a focus-weighted mean where neither is
// twice the other; the plain mean where both are 0). False when the
// alignment fails, or with "[ImgAllFocus] Insufficient memory.\n" when the
// scratch images cannot be allocated (the destination then holds the warped
// image 1). Instance: float.
template <class T>
bool ImgAllFocus(T const* image1, int w1, int h1, CRect<int> const& roi1, T const* image2, int w2, int h2,
                 CRect<int> const& roi2, T* dst, int wd, int hd, CRect<int> const& roid);

} // namespace VOQ
