#pragma once
// One-axis and two-axis resize passes, the building blocks of ImgResize.
//
// Images are row-major buffers of w x h elements (width = row stride);
// regions are half-open rectangles clipped to their own image first. The
// passes may be called with regions that were not clipped by the caller.
//
// Along one axis, n samples P[a] ... P[a + n - 1] become m samples Q[0] ...
// Q[m - 1]; positions, weights and sums are doubles.
//   - Growing (n < m): s = (n - 1) / (m - 1), linear interpolation at
//     p = a + k*s between trunc(p) and the next sample (held to the last),
//     so the first and last outputs sit on the first and last samples.
//   - Shrinking (n > m): s = n / m, box average of the window
//     [a + k*s, a + k*s + s) with the partly covered end samples weighted by
//     their covered fraction, accumulated from the first sample up and
//     divided by s.
// Source samples are read as doubles (char signed). Integer results are
// truncated toward zero (a result a few ulps short of a whole number counts
// as that number), float results rounded to the nearest float; between
// two passes an integer image therefore holds truncated values.
//
// Every pass returns true when its region holds the result (a pass with
// nothing to change included) and false, writing nothing and printing one
// line on std::cerr, when its region is empty or its sizes break the pass's
// contract.
//
// Instances: the source-to-destination passes for (char, char),
// (unsigned char, unsigned char), (unsigned short, unsigned short),
// (unsigned char, float), (int, int), (int, float), (float, float); the
// in-place passes for char, unsigned char, unsigned short, int, float.

#include "voq/geometry2d/Rect.h"

namespace VOQ {

// Shrinks both axes at once (box average in x and y, one weighted sum per
// destination pixel divided by the window area). Requires the clipped source
// region to be wider and taller than the clipped destination region; writes
// every destination pixel of that region.
template <class S, class D>
bool ImgResizeAreaXY(S const* src, int w, int h, CRect<int> const& roi, D* dst, int w2, int h2,
                     CRect<int> const& roi2);

// Resamples the height of the source region into the destination region,
// keeping the width: the clipped destination region must be exactly as wide
// as the clipped source region. Equal heights copy with ImgCopy.
template <class S, class D>
bool ImgResizeLinearY(S const* src, int w, int h, CRect<int> const& roi, D* dst, int w2, int h2,
                      CRect<int> const& roi2);

// Resamples the width, keeping the height: the clipped destination region
// must be exactly as tall as the clipped source region. Equal widths copy.
template <class S, class D>
bool ImgResizeLinearX(S const* src, int w, int h, CRect<int> const& roi, D* dst, int w2, int h2,
                      CRect<int> const& roi2);

// Resamples every row of the clipped region in place to newWidth samples
// starting at its left edge. Fails when left + newWidth > w or newWidth < 1;
// newWidth equal to the region's width changes nothing. When shrinking, the
// columns from left + newWidth to the old right edge keep their values.
// Growing rows are written from their last output back, shrinking rows from
// their first, so each output reads the row as it was before the pass.
template <class T> bool ImgResizeLinearXInPlace(T* img, int w, int h, CRect<int> const& roi, int newWidth);

// The same along the columns: newHeight rows from the region's top edge.
template <class T> bool ImgResizeLinearYInPlace(T* img, int w, int h, CRect<int> const& roi, int newHeight);

// Enlarges every row (X) or column (Y) of the clipped region in place by
// piecewise cubic interpolation with a 4 x 4 row-major basis matrix M: for the
// fraction e of output k inside segment b (position k*s, s = (n - 1)/(m - 1);
// the last output takes b = n - 2, e = 1) the weights
// w_j = M[2][j]*e + (M[1][j]*e^2 + M[0][j]*e^3) + M[3][j] weigh the samples
// b - 1 ... b + 2, the end samples repeated beyond the row's ends.
// Requires n < m, n >= 4 and the result to fit in the image. Integer results
// are truncated toward zero and held to the element type's range (the
// kernels overshoot near steep steps); float results are rounded to float.
template <class T>
bool ImgResizeCubicXInPlace(T* img, int w, int h, CRect<int> const& roi, int newWidth, double const* basis);
template <class T>
bool ImgResizeCubicYInPlace(T* img, int w, int h, CRect<int> const& roi, int newHeight, double const* basis);

// Enlarges every row (X) or column (Y) in place along the natural cubic spline
// with unit knot spacing through all n samples (zero second derivative at both
// ends). Requires n < m, n >= 3 and the result to fit. The first and last
// outputs are the end samples themselves; integer results are truncated and
// held to the element type's range.
template <class T> bool ImgResizeSplineXInPlace(T* img, int w, int h, CRect<int> const& roi, int newWidth);
template <class T> bool ImgResizeSplineYInPlace(T* img, int w, int h, CRect<int> const& roi, int newHeight);

} // namespace VOQ
