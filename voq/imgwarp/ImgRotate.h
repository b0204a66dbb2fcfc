#pragma once
// Image rotation and flips.
//
// Images are row-major buffers of w x h elements (width = row stride);
// regions are half-open rectangles clipped to their own image first.
//
// ImgRotate turns the source region into the destination region by an angle
// in hundredths of a degree, reduced into [0, 36000). Positive angles turn the
// picture counter-clockwise as seen on the image (rows downward): at 9000 the
// source's right edge becomes the destination's top edge.
//   - 9000 and 27000 need a destination region of the transposed size, 18000
//     one of the same size; otherwise "[ImgRotate] pSrc & pDst image size not
//     match" goes to std::cerr and nothing is written.
//   - 0 copies with ImgCopy.
//   - Any other angle turns about the centres of the two regions ((left +
//     right - 1) / 2, (top + bottom - 1) / 2) and writes only the destination
//     pixels inside the turned source rectangle whose source position can be
//     sampled (bilinear: the whole 2 x 2 neighbourhood lies in the source
//     region; nearest: the rounded position does). Other destination pixels
//     keep their values: clear the destination first for a background.
// Integer destinations truncate the sample toward zero. Source and
// destination must be different buffers (except at angle 0).
// Instances: (char, char), (unsigned char, unsigned char), (float, float).

#include "voq/geometry2d/Rect.h"

namespace VOQ {

template <class S, class D>
void ImgRotate(S const* src, int w, int h, CRect<int> const& roi, D* dst, int w2, int h2,
               CRect<int> const& roi2, int angle, bool bilinear);

// The general-angle workers of ImgRotate; angle in radians.
template <class S, class D>
void ImgRotateBilinear(S const* src, int w, int h, CRect<int> const& roi, D* dst, int w2, int h2,
                       CRect<int> const& roi2, double angle);
template <class S, class D>
void ImgRotateNearest(S const* src, int w, int h, CRect<int> const& roi, D* dst, int w2, int h2,
                      CRect<int> const& roi2, double angle);

// Mirrors the region in place, left to right or top to bottom; pixels
// outside the region are not touched. Instances: unsigned char, unsigned
// short, float.
template <class T> void ImgFlip(T* img, int w, int h, CRect<int> const& roi, bool leftRight);

} // namespace VOQ
