#pragma once
// Harris corner response of a float image region, and the corner points
// picked from a response map.
//
// Images are row-major buffers of w x h elements (width = row stride);
// regions are half-open rectangles clipped to their own image first.
// Corner points are buffer coordinates (column, row).

#include <vector>

#include "voq/geometry2d/Pt2D.h"
#include "voq/geometry2d/Rect.h"

namespace VOQ {

// Response (A*B - C^2) - 0.05*(A + B)^2 of every pixel of the source region,
// A, B and C the Gaussian-smoothed gx^2, gy^2 and gx*gy of the gradients over
// two pixels (ImgGradientX/Y with step 2). The smoothing window is n x n with
// n = 3 for window < 3, else the largest odd number not above window. The
// destination region must have the clipped source region's size. Returns
// false, writing nothing and printing one line on std::cerr, when a region is
// empty or the sizes differ. Instance: (float, float).
template <class S, class D>
bool ImgHarrisCornerStrength(S const* src, int w, int h, CRect<int> const& roi, D* dst, int w2, int h2,
                             CRect<int> const& roi2, int window);

// Appends, row by row, every pixel of the region that is a local maximum of
// the response within the given radius (ImgLocalExtrema, radius form) and
// not below the threshold; the vector is cleared first. Returns the number
// of points; an empty region gives 0 and a message on std::cerr.
// Instance: float.
template <class T>
int ImgHarrisCorner(T const* img, int w, int h, CRect<int> const& roi, int radius, T threshold,
                    std::vector<CPt2D<int>>* corners);

} // namespace VOQ
