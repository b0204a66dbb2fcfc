#pragma once
// Projective and elastic registration of two images and the warps that apply
// their results.
//
// Images are row-major buffers of w x h elements (width = row stride);
// regions are half-open rectangles clipped to their own image first. The
// first image is the one searched, the second supplies the blocks; results
// say where a point of the second image lies in the first.
//
// A homography is nine doubles h0..h8 (row-major 3 x 3) mapping (x, y) of the
// second image (the warp's destination) to ((h0 x + h1 y + h2) / d,
// (h3 x + h4 y + h5) / d) with d = h6 x + h7 y + h8 in the first (the warp's
// source). Displacement images dx, dy put (x, y) of the second image at
// (x + dx, y + dy) in the first.

#include "voq/geometry2d/Rect.h"

namespace VOQ {

// Homography from the reliable (score >= 0.8), textured (Harris response of
// both 19 x 19-or-larger windows reaching 10000) cells of a 30-cell motion
// field. False when the motion field fails, no cell qualifies or the
// homography cannot be solved (fewer than four cells); h is then untouched.
// Instance: float.
template <class T>
bool ImgProjAlign(T const* image1, int w1, int h1, CRect<int> const& roi1, T const* image2, int w2, int h2,
                  CRect<int> const& roi2, double* h);

// Warps the source region into the destination region by h: every
// destination pixel is set, 0 where its source point is not reachable
// (bilinear needs the whole 2 x 2 neighbourhood, nearest the rounded point
// inside the source region) or the denominator is 0. The byte form truncates.
// Instances: unsigned char, float.
template <class T>
void ImgProjDefm(T const* src, int w, int h, CRect<int> const& roi, T* dst, int w2, int h2,
                 CRect<int> const& roi2, double const* hom, bool bilinear);

// Dense displacement images from a motion field of 150 cells along the
// shorter side, smoothed by a confidence-weighted 3 x 3 mean and resampled
// linearly into the dx and dy regions. False when the motion field fails.
// Instance: (float, float).
template <class T, class D>
bool ImgElasAlign(T const* image1, int w1, int h1, CRect<int> const& roi1, T const* image2, int w2, int h2,
                  CRect<int> const& roi2, D* dx, int wx, int hx, CRect<int> const& roix, D* dy, int wy,
                  int hy, CRect<int> const& roiy);

// Warps the source into the destination region by displacement images read
// in step with the destination from their own clipped regions' corners.
// Displacements are read only inside those regions: destination pixels
// beyond them become 0, as do pixels whose source point is not reachable.
// Instances: (unsigned char, float), (float, float).
template <class S, class D>
void ImgElasDefm(S const* src, int w, int h, CRect<int> const& roi, D const* dx, int wx, int hx,
                 CRect<int> const& roix, D const* dy, int wy, int hy, CRect<int> const& roiy, S* dst, int w2,
                 int h2, CRect<int> const& roi2, bool bilinear);

} // namespace VOQ
