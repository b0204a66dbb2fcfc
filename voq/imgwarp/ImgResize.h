#pragma once
// ImgResize: resamples the source region so that it fills the destination
// region, with one of five interpolation modes (EResizeMode, passed as int):
//   0 nearest neighbour: the sample at the truncated scaled position (no
//     half-pixel offset: the first row and column always show the first
//     source row and column);
//   1 linear: linear interpolation on a growing axis (first and last samples
//     aligned), box average with fractional end weights on a shrinking one;
//   2 uniform cubic B-spline, 3 Catmull-Rom cubic: cubic interpolation on a
//     growing axis with at least 4 source samples, otherwise as mode 1;
//   4 natural cubic spline on a growing axis with at least 3 source samples,
//     otherwise as mode 1.
// An axis whose extent does not change is copied. Each axis picks its kernel
// on its own.
//
// Images are row-major buffers of w x h elements (width = row stride); both
// regions are clipped to their own image, and both clipped sizes count: the
// source size is what is read, the destination size the target. Equal clipped
// sizes copy with ImgCopy whatever the mode. The destination region doubles
// as the working area between the one-axis passes, so an integer destination
// holds truncated values between passes; the overshoot of the cubic kernels
// and the spline near steep steps is held to the element type's range.
// Pixels outside the destination region are never written. Source and
// destination must be separate buffers.
//
// Every function returns true when the destination region holds the result,
// and false, writing nothing and printing one line on std::cerr, when a
// clipped region is empty or the mode is unknown (with differing sizes).
//
// Instances (S, D): (char, char), (unsigned char, unsigned char),
// (unsigned short, unsigned short), (unsigned char, float), (int, int),
// (int, float), (float, float).

#include "voq/geometry2d/Rect.h"

namespace VOQ {

enum EResizeMode {
    ResizeNearest = 0,
    ResizeLinear = 1,
    ResizeBSpline = 2,
    ResizeCatmullRom = 3,
    ResizeSpline = 4,
};

// Cubic basis matrices, 4 x 4 row-major, for the cubic passes.
inline constexpr double BSplineBasis[16] = {-1.0 / 6, 1.0 / 2, -1.0 / 2, 1.0 / 6, //
                                            1.0 / 2,  -1.0,    1.0 / 2,  0.0,     //
                                            -1.0 / 2, 0.0,     1.0 / 2,  0.0,     //
                                            1.0 / 6,  2.0 / 3, 1.0 / 6,  0.0};
inline constexpr double CatmullRomBasis[16] = {-1.0 / 2, 3.0 / 2,  -3.0 / 2, 1.0 / 2,  //
                                               1.0,      -5.0 / 2, 2.0,      -1.0 / 2, //
                                               -1.0 / 2, 0.0,      1.0 / 2,  0.0,      //
                                               0.0,      1.0,      0.0,      0.0};

template <class S, class D>
bool ImgResize(S const* src, int w, int h, CRect<int> const& roi, D* dst, int w2, int h2,
               CRect<int> const& roi2, int mode);

// The workers behind the modes; each clips its regions itself, so it may be
// called directly with regions that were not clipped.

// Mode 0: destination column i reads source column left + trunc(i * sw/dw),
// row j source row trunc(top + j * sh/dh).
template <class S, class D>
bool ImgResizeNearest(S const* src, int w, int h, CRect<int> const& roi, D* dst, int w2, int h2,
                      CRect<int> const& roi2);

// Mode 1: both axes shrinking in one area pass; otherwise a shrinking axis
// is resampled from the source into the destination and a growing one in
// place afterwards (the width first unless only the height shrinks).
template <class S, class D>
bool ImgResizeLinear(S const* src, int w, int h, CRect<int> const& roi, D* dst, int w2, int h2,
                     CRect<int> const& roi2);

// Modes 2 and 3 with the given basis (16 values): an axis is cubic when it
// grows from at least 4 samples; with both cubic the x axis goes first.
template <class S, class D>
bool ImgResizeCubic(S const* src, int w, int h, CRect<int> const& roi, D* dst, int w2, int h2,
                    CRect<int> const& roi2, double const* basis);

// Mode 4: an axis is a spline axis when it grows from at least 3 samples;
// with both the y axis goes first.
template <class S, class D>
bool ImgResizeSpline(S const* src, int w, int h, CRect<int> const& roi, D* dst, int w2, int h2,
                     CRect<int> const& roi2);

} // namespace VOQ
