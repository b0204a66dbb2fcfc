// Region copies between volumes, and from a volume plane into a 2D image.
//
// A volume is a buffer of w x h x d voxels, x fastest, then y, then z: voxel
// (x, y, z) is element (z * h + y) * w + x. Regions are half-open CCube<int>
// boxes (left <= x < right, top <= y < bottom, front <= z < back), each
// clipped to its own buffer's box first; a clipped box with an extent not
// above zero holds no voxel and nothing is copied.
#pragma once

#include "voq/geometry2d/Rect.h"
#include "voq/geometry3d/Cube.h"

namespace VOQ {

// Copies the clipped source box voxel by voxel, rows in order within each
// slice and slices in order, to the destination from the clipped destination
// box's corner (left, top, front). The copy is cut to the clipped destination
// box where that is smaller, so nothing outside it is written. Elements are
// converted by a plain cast; <char, unsigned char> reinterprets the byte.
// Instances: <char, unsigned char>, <unsigned char, unsigned char>,
// <short, short>, <unsigned short, unsigned short>, <float, float>,
// <char, char>.
template <class S, class D>
void ImgCopy3D(S const* src, int w, int h, int d, CCube<int> const& srcCube, D* dst, int w2, int h2, int d2,
               CCube<int> const& dstCube);

// Copies the region rect (plane coordinates: x, y) of the plane z = nZ of the
// volume into the region dstRect of a w2 x h2 image, as ImgCopy does (both
// rectangles clipped, the common size copied from their top-left corners).
// A plane outside the volume (nZ < 0 or nZ >= d) copies nothing.
// Instances: <unsigned char, unsigned char>, <unsigned char, float>.
template <class S, class D>
void ImgCopyXY_2D(S const* src, int w, int h, int d, CRect<int> const& rect, int nZ, D* dst, int w2, int h2,
                  CRect<int> const& dstRect);

} // namespace VOQ
