// The cubic (modes 2 and 3) and spline (mode 4) workers of ImgResize3D and
// their in-place passes along z. An axis is interpolated cubically only when
// it grows from at least 4 source samples, by the spline only when it grows
// from at least 3; every other axis is resized by the linear passes (box
// average when shrinking). The cubic worker grows x before y, the spline
// worker y before x. Results are truncated and held to the byte range.
#pragma once

#include "voq/geometry3d/Cube.h"

namespace VOQ {

// basis: a 4 x 4 row-major basis matrix (BSplineBasis or CatmullRomBasis).
// Instance: <unsigned char, unsigned char>.
template <class S, class D>
void ImgResize3DCubic(S const* src, int w, int h, int d, CCube<int> const& srcCube, D* dst, int w2, int h2,
                      int d2, CCube<int> const& dstCube, double const* basis);

// Instance: <unsigned char, unsigned char>.
template <class S, class D>
void ImgResize3DSpline(S const* src, int w, int h, int d, CCube<int> const& srcCube, D* dst, int w2, int h2,
                       int d2, CCube<int> const& dstCube);

// Grows the z extent n of the data in the clipped cube to nNewDepth slices
// in place, far end first, keeping three samples per voxel of one slice in a
// ring. Requires 4 <= n < nNewDepth and the result to fit. Instance:
// unsigned char.
template <class T>
void ImgResizeCubicZInPlace(T* buf, int w, int h, int d, CCube<int> const& cube, int nNewDepth,
                            double const* basis);

// The same along the natural cubic spline with unit knot spacing; requires
// 3 <= n < nNewDepth. Instance: unsigned char.
template <class T>
void ImgResizeSplineZInPlace(T* buf, int w, int h, int d, CCube<int> const& cube, int nNewDepth);

} // namespace VOQ
