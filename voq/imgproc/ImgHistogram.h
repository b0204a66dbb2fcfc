#pragma once
// Histograms of image regions and the operations derived from them:
// equalisation, clamping of extreme percentiles and two automatic
// thresholds.
//
// Every function takes the image (row-major, w x h elements, width = row
// stride) and the region roi, clipped to (0, 0, w, h) first; only the clipped
// region is read or changed.
//
// Bin rule: with scale = n / (max - min), a value v falls in bin
// trunc((v - min) * scale), held to 0 .. n - 1, so values at or above max
// count in the last bin and values below min in bin 0. For bytes the
// differences are integer, for float they are taken in single precision,
// the product in double. NaN pixels count in bin 0, and the threshold and
// clamping functions leave them out of the region's minimum and maximum.

#include "voq/geometry2d/Rect.h"

namespace VOQ {

// Counts the region's pixels into n bins between min and max. Returns at once,
// counts untouched, when max <= min or n < 1; otherwise the counts are
// cleared first. Instances: unsigned char, float, double.
template <class T>
void ImgHistogram(T const* img, int w, int h, CRect<int> const& roi, T min, T max, int* counts, int n);

// Histogram equalisation in place over [min, max] with n bins; does nothing
// when max <= min, n < 1 or the region is empty. Instance: float.
template <class T> void ImgHistoEqu(T* img, int w, int h, CRect<int> const& roi, T min, T max, int n);

// Clamps the region in place to the values below which lowFraction and
// above which highFraction of its pixels lie (read from a 256-bin
// histogram); crossing limits become their mean. The limits are written
// where the pointers are not null. An empty region is left alone and reports
// limits of 0. Instances: float, double.
template <class T>
void ImgClampExtreme(T* img, int w, int h, CRect<int> const& roi, double lowFraction, double highFraction,
                     T* lowLimit, T* highLimit);

// Threshold midway between the lower edges of the two main peaks of the
// region's 256-bin histogram; the region's value when it is flat, 0 when it
// is empty. Instance: float.
template <class T> T ImgThre_TwoPeak(T const* img, int w, int h, CRect<int> const& roi);

// Threshold by iterative selection (the mean of the lower and upper class
// means, repeated until it moves by no more than one bin width); 0 for an
// empty region. Instances: unsigned char, float.
template <class T> T ImgThre_IterSel(T const* img, int w, int h, CRect<int> const& roi);

} // namespace VOQ
