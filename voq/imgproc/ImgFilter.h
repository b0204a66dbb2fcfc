// Moving-window filters: every pixel of a region is replaced by a statistic
// of the source pixels in a bw x bh window around it.
//
// Calling shape: (src, w, h, roi, dst, w2, h2, roi2, bw, bh). Both regions are
// clipped to their images; the source pixel at offset (i, j) from the clipped
// source region's top-left corner produces the destination pixel at the same
// offset in the clipped destination region. Regions of different clipped size
// are cut to their common size first; an empty region writes nothing.
//
// Window anchoring: the window of column x covers x - (bw - 1)/2 to x + bw/2
// (integer division), so for an even size the extra column lies to the right;
// rows likewise with bh, the extra row below. Windows are cut to the clipped
// source region: nothing outside it is read, there is no padding.
//
// The mean, weighted mean, median, variance and standard deviation first clamp
// bw and bh to the region's width and height. Sums are kept in double. Mean,
// weighted mean and variance run in constant time per pixel with running
// column sums; pixels near the region's edge, whose windows are cut, are summed
// directly. A window size below 1 leaves the destination untouched.
//
// Source and destination must not overlap: the filters read source pixels in
// rows they have already written.
#pragma once

#include "voq/geometry2d/Rect.h"

namespace VOQ {

// Minimum of the window (long -> long). The window is not clamped to the
// region; each window is scanned in full.
template <class T>
void ImgFltMin(T const* src, int w, int h, CRect<int> const& roi, T* dst, int w2, int h2,
               CRect<int> const& roi2, int bw, int bh);

// Mean of the window. Instances (S -> D): unsigned char -> unsigned char,
// int -> int, int -> double, float -> float, double -> double. Integer
// destinations take the mean truncated toward zero, float the nearest float.
template <class S, class D>
void ImgFltMean(S const* src, int w, int h, CRect<int> const& roi, D* dst, int w2, int h2,
                CRect<int> const& roi2, int bw, int bh);

// Weighted mean sum(weight * value) / sum(weight) over the window; the weight
// of a source pixel is the pixel at the same offset in the clipped weight
// region. Where the window's weights sum to exactly 0 the destination gets the
// source pixel unchanged. Instances (S, M -> D): unsigned char, float ->
// unsigned char and float, float -> float. Conversion as for the mean.
template <class S, class M, class D>
void ImgFltMean(S const* src, int w, int h, CRect<int> const& roi, M const* weight, int wm, int hm,
                CRect<int> const& roiW, D* dst, int w2, int h2, CRect<int> const& roi2, int bw, int bh);

// Median of the window: the value at position n/2 of the window's n values in
// ascending order (the upper middle value for an even count). Always one of
// the source values. For float, NaN counts as larger than every number.
// Instances: unsigned char, float.
template <class T>
void ImgFltMedian(T const* src, int w, int h, CRect<int> const& roi, T* dst, int w2, int h2,
                  CRect<int> const& roi2, int bw, int bh);

// Sample variance (divisor n - 1) of the window, rounded to float; 0 for a
// window of fewer than 2 pixels and where rounding makes it negative.
// Instance: float -> float.
template <class S, class D>
void ImgFltVariance(S const* src, int w, int h, CRect<int> const& roi, D* dst, int w2, int h2,
                    CRect<int> const& roi2, int bw, int bh);

// Square root (single precision) of ImgFltVariance. Instance: float -> float.
template <class S, class D>
void ImgFltStdDev(S const* src, int w, int h, CRect<int> const& roi, D* dst, int w2, int h2,
                  CRect<int> const& roi2, int bw, int bh);

} // namespace VOQ
