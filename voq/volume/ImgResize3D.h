// Volume resampling: the clipped source region of one volume into the
// clipped destination region of another, with the modes of the 2D resize
// (EResizeMode: 0 nearest, 1 linear / box average when shrinking,
// 2 cubic B-spline, 3 Catmull-Rom, 4 natural cubic spline; other values do
// nothing).
//
// The work is separable. Axes that shrink are resampled together in one
// pass from the source into the destination (box average with fractional
// end weights); axes that grow are then expanded in place inside the
// destination, far end first, so no scratch volume is needed. Positions are
// doubles, indices taken by truncation; every result is truncated toward
// zero and held to the element type's range, as in the 2D passes.
//
// Volumes and regions follow ImgCopy3D.h. An empty clipped source or
// destination region leaves the destination untouched. Source and
// destination must be separate buffers.
#pragma once

#include "voq/geometry3d/Cube.h"

namespace VOQ {

// Instance: <unsigned char, unsigned char>.
template <class S, class D>
void ImgResize3D(S const* src, int w, int h, int d, CCube<int> const& srcCube, D* dst, int w2, int h2, int d2,
                 CCube<int> const& dstCube, int nMode);

// Mode 0: destination voxel (j, i, k) from the region corner takes the source
// voxel at trunc(j * scols / dcols) (likewise for rows and slices).
// Instance: <unsigned char, unsigned char>.
template <class S, class D>
void ImgResize3DNearest(S const* src, int w, int h, int d, CCube<int> const& srcCube, D* dst, int w2, int h2,
                        int d2, CCube<int> const& dstCube);

// Mode 1. Instances: <unsigned char, unsigned char>,
// <unsigned short, unsigned short>.
template <class S, class D>
void ImgResize3DLinear(S const* src, int w, int h, int d, CCube<int> const& srcCube, D* dst, int w2, int h2,
                       int d2, CCube<int> const& dstCube);

// Box passes shrinking x, y and z at once; x and z with rows one to one; y
// and z with columns one to one. Each returns without writing unless its
// axes shrink and the others match. Instances: T = unsigned char,
// unsigned short.
template <class S, class D>
void ImgResizeAreaXYZ(S const* src, int w, int h, int d, CCube<int> const& srcCube, D* dst, int w2, int h2,
                      int d2, CCube<int> const& dstCube);
template <class S, class D>
void ImgResizeAreaXZ(S const* src, int w, int h, int d, CCube<int> const& srcCube, D* dst, int w2, int h2,
                     int d2, CCube<int> const& dstCube);
template <class S, class D>
void ImgResizeAreaYZ(S const* src, int w, int h, int d, CCube<int> const& srcCube, D* dst, int w2, int h2,
                     int d2, CCube<int> const& dstCube);

// z only, source to destination (columns and rows must match): copy, linear
// growth (first and last slices reproduced) or box shrink.
template <class S, class D>
void ImgResizeLinearZ(S const* src, int w, int h, int d, CCube<int> const& srcCube, D* dst, int w2, int h2,
                      int d2, CCube<int> const& dstCube);

// z only, in place: the data in the clipped cube becomes nNewDepth slices
// from its front slice. Nothing happens when the depth does not change or
// the new extent does not fit the buffer.
template <class T>
void ImgResizeLinearZInPlace(T* buf, int w, int h, int d, CCube<int> const& cube, int nNewDepth);

} // namespace VOQ
