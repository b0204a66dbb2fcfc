#pragma once
// Curvature images: the two eigenvalues of the Hessian of the grey levels.
//
// For every pixel of the working region (roi clipped to the w x h source), the
// second differences at pixel distance d (d <= 0 counts as 1; differences are
// p(i + d/2) - p(i - (d+1)/2), not divided by d, 0 where they do not fit)
// give fxx, fyy, fxy (column differences of the row differences) and fyx
// (row differences of the column differences). The smaller eigenvalue goes to
// the first output, the larger to the second; a negative discriminant gives
// both (fxx + fyy) / 2. Source pixel (x, y) is written at the same offset from
// each clipped output region's top-left corner.
//
// An output region smaller than the working region is refused with
// "[ImgCurvature] Destination region smaller than the source region.\n" and
// nothing written; when the working buffers cannot be allocated,
// "[ImgCurvature] Insufficient memory.\n". An empty working region changes
// nothing. Instances: (long, float), (float, float).

#include "voq/geometry2d/Rect.h"

namespace VOQ {

template <class S, class D>
void ImgCurvature(S const* src, int w, int h, CRect<int> const& roi, D* out1, int w1, int h1,
                  CRect<int> const& roi1, D* out2, int w2, int h2, CRect<int> const& roi2, int d);

} // namespace VOQ
