#pragma once
// Region statistics: reduce an image region to a few numbers.
//
// Every function takes the image (row-major, w x h elements, width = row
// stride) and the region roi, clipped to (0, 0, w, h) first; only the clipped
// region is read. Sums are accumulated in double (float squares formed in
// single precision). Minima and maxima start from the region's first pixel
// and are updated by strict comparisons, so NaN pixels never replace them
// (a NaN first pixel stays the result).
//
// A clipped region without pixels is not read at all: minima, maxima and
// medians come back as 0, the byte mean as 0, the float mean as 0 / n (NaN
// when n = 0), variances and standard deviations as 0, and the boundary mean
// as 0. Nothing is reported.

#include "voq/geometry2d/Rect.h"

namespace VOQ {

// Minimum and maximum, both written. Instances: unsigned char, char, short,
// float, double.
template <class T> void ImgMinMax(T const* img, int w, int h, CRect<int> const& roi, T* min, T* max);

// Minimum. Instances: short, float.
template <class T> T ImgMin(T const* img, int w, int h, CRect<int> const& roi);

// Maximum. Instance: float.
template <class T> T ImgMax(T const* img, int w, int h, CRect<int> const& roi);

// Mean; the byte instance truncates it toward zero. Instances: unsigned char,
// float.
template <class T> T ImgMean(T const* img, int w, int h, CRect<int> const& roi);

// Element at position n / 2 of the ascending order (the upper middle value
// for even n); NaN pixels sort last. Allocates a copy of the region.
// Instance: float.
template <class T> T ImgMedian(T const* img, int w, int h, CRect<int> const& roi);

// Sample variance (divided by n - 1); 0 for fewer than two pixels and never
// negative. Instances: float, double.
template <class T> double ImgVariance(T const* img, int w, int h, CRect<int> const& roi);

// Square root of ImgVariance. Instances: float, double.
template <class T> double ImgStdDev(T const* img, int w, int h, CRect<int> const& roi);

// Minimum, maximum, mean and sample standard deviation in one pass; all four
// written. Instances: float, double.
template <class T>
void ImgStatistics(T const* img, int w, int h, CRect<int> const& roi, T* min, T* max, T* mean,
                   double* stdDev);

// Mean of the ring of pixels along the region's edge (first and last row,
// then first and last column between them); the char instance truncates
// toward zero. Instances: char, float.
template <class T> T ImgBoundaryMean(T const* img, int w, int h, CRect<int> const& roi);

} // namespace VOQ
