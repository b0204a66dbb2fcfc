#pragma once
// Profiles of an image region: row and column means, means along a fan of
// segments, and the Radon transform.
//
// Images are row-major buffers of w x h elements (width = row stride); the
// region is a half-open rectangle clipped to (0, 0, w, h) first. Angles are
// radians. No messages; a failed allocation throws std::bad_alloc.

#include <vector>

#include "voq/geometry2d/Line2D.h"
#include "voq/geometry2d/Rect.h"

namespace VOQ {

// Mean of every row of the clipped region (sums in double), top to bottom;
// the vector is resized to the region's height (0 for an empty region).
// Instance: float.
template <class T>
void ImgProjX(T const* src, int w, int h, CRect<int> const& roi, std::vector<float>* rowMeans);

// Mean of every column, left to right; resized to the region's width.
// Instance: float.
template <class T>
void ImgProjY(T const* src, int w, int h, CRect<int> const& roi, std::vector<float>* columnMeans);

// Means along n segments whose end points step evenly from `first` to `last`
// (n = 1: `first` alone; n <= 0: nothing), each end rounded half away from
// zero. means[k] is the mean of the samples of ImgProjLine along segment k,
// 0 when the segment misses the region. Instance: float.
template <class T>
void ImgProjAny(T const* src, int w, int h, CRect<int> const& roi, CLine2D<int> const& first,
                CLine2D<int> const& last, float* means, int n);

// Sum of samples along the segment (x1, y1)-(x2, y2) clipped to the region:
// trunc(length + 1.5) samples at even steps, the two end pixels exactly and
// the interior ones interpolated (bilinear; linear along a row for a
// horizontal segment). Returns the sample count, 0 with *sum = 0 when the
// segment misses the region. Instance: float.
template <class T>
int ImgProjLine(T const* src, int w, int h, CRect<int> const& roi, int x1, int y1, int x2, int y2,
                double* sum);

// Radon transform: destination row t (from the destination region's top)
// holds the projection at angle startAngle + t * angleStep; its N columns
// are detector bins, bin B = (N - 1) / 2 on the ray through the source
// region's centre. Each source pixel is splatted linearly into the two bins
// at its detector position (x - xc) sin a + (y - yc) cos a + B, so at angle 0
// bin i collects row i - B + yc and at pi/2 column i - B + xc. A bin receives
// the mean value along its ray times the ray's chord inside the region
// ((W + H) / 2 when the ray misses it), divided by the region's half
// perimeter (W + H) / 2. Bins that collect no value (sum or weight 0) keep
// their destination values. Byte output keeps the low 8 bits of the value
// truncated toward zero.
// Writes nothing for a source region of fewer than 2 rows or columns, or a
// destination region of fewer than 2 rows (angles) or columns (bins).
// Instances: (unsigned char, unsigned char), (float, float).
template <class S, class D>
void ImgRadon(S const* src, int w, int h, CRect<int> const& roi, D* dst, int w2, int h2,
              CRect<int> const& roi2, double startAngle, double angleStep);

} // namespace VOQ
