#pragma once
// Pixel mappings: each output pixel from one input pixel, or from a short run
// of neighbours along a row or column.
//
// Images are row-major buffers of w x h elements (width = row stride);
// regions are half-open rectangles clipped to their own image first. In the
// two-image forms the source region drives the walk and the destination
// region gives the corner where the output lands; when the clipped
// destination region is smaller, only the common size is written. Source and
// destination may be the same buffer with the same region. Nothing is
// reported.

#include "voq/geometry2d/Rect.h"

namespace VOQ {

// Bilinear sample at the sub-pixel position (x, y) (pixel (c, r) has its
// value at (c, r)). Positions whose truncation lies one column left of or one
// row above the region use that column or row of the image; on the region's
// last column or row only the other direction is interpolated. Answers false,
// leaving value untouched, when the position lies outside that range or
// before the image's first column or row. The unsigned short instance
// truncates the sample toward zero. Instances: unsigned short, float.
template <class T>
bool ImgGetSubpixel(T const* img, int w, int h, CRect<int> const& roi, double x, double y, T* value);

// dst = src * a + dst * b in double. unsigned char: clamped to 0..255 and
// rounded half up; float: rounded to float. Instance: unsigned char.
template <class T>
void ImgBlend(T const* src, int w, int h, CRect<int> const& roi, T* dst, int w2, int h2,
              CRect<int> const& roi2, double a, double b);
// Instance: (float, float).
template <class T, class U>
void ImgBlend(T const* src, int w, int h, CRect<int> const& roi, U* dst, int w2, int h2,
              CRect<int> const& roi2, double a, double b);

// Differences along rows (X) or columns (Y) over step pixels (step <= 0
// counts as 1): with half = step / 2 and lead = step - half, output k of a
// row or column r of n pixels is r[k + half] - r[k - lead], and 0 for the
// first lead and the last half positions. No division by the step.
// In place. Instance: float.
template <class T> void ImgGradientX(T* img, int w, int h, CRect<int> const& roi, int step);
template <class T> void ImgGradientY(T* img, int w, int h, CRect<int> const& roi, int step);
// Into a destination; every source row (column) gives its outputs to the
// destination row (column) of the same rank from the destination region's
// corner. Instance: (float, float).
template <class T, class U>
void ImgGradientX(T const* src, int w, int h, CRect<int> const& roi, U* dst, int w2, int h2,
                  CRect<int> const& roi2, int step);
template <class T, class U>
void ImgGradientY(T const* src, int w, int h, CRect<int> const& roi, U* dst, int w2, int h2,
                  CRect<int> const& roi2, int step);

// Clamps the region into [min(lo, hi), max(lo, hi)] in place; NaN stays.
// Instance: float.
template <class T> void ImgClamp(T* img, int w, int h, CRect<int> const& roi, T lo, T hi);

// Maps the input range [in1, in2] linearly onto the output range [out1, out2]
// (both ranges ordered first, so the mapping always rises); values at or
// beyond an input end give that output end. An empty input range is widened
// by one. Integer destinations truncate toward zero. Instances:
// (unsigned short, unsigned char), (float, unsigned char), (float, float).
template <class S, class D>
void ImgLinear(S const* src, int w, int h, CRect<int> const& roi, D* dst, int w2, int h2,
               CRect<int> const& roi2, S in1, S in2, D out1, D out2);

// Gamma correction over the source region's own range [m, M]:
// m + ((v - m) / (M - m))^gamma * (M - m). Writes nothing when gamma is 1 or
// the region is flat or empty. Instances: (unsigned char, unsigned char),
// (float, float).
template <class S, class D>
void ImgGamma(S const* src, int w, int h, CRect<int> const& roi, D* dst, int w2, int h2,
              CRect<int> const& roi2, double gamma);

} // namespace VOQ
