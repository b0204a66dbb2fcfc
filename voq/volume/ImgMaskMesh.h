// Voxelising of triangle meshes and 3D lines.
//
// The mask codes are those of EMaskValue: 0 outside, 1 inside, 2 on the
// surface. A triangle soup is nine floats a triangle in voxel coordinates:
// voxel (i, j, k) is centred on the point (i, j, k) and slice k covers z from
// k - 0.5 to k + 0.5. Coordinates round to voxels half away from zero.
// Volumes and regions follow ImgCopy3D.h; only the clipped region is read or
// written.
#pragma once

#include "voq/geometry2d/Rect.h"
#include "voq/geometry3d/Cube.h"
#include "voq/geometry3d/Line3D.h"
#include "voq/geometry3d/Pt3D.h"

namespace VOQ {

// Clears the region and marks every voxel a triangle of the soup touches
// with 2 (only whole triangles; those with a non-finite corner are skipped).
// With fill, the voxels reached from the region's empty corners that lie
// outside the mesh end as 0 and the enclosed remainder as 1. A null soup or
// one of fewer than 9 floats is not read: the region ends all 0.
// Instances: <char, float>, <unsigned char, float>.
template <class T, class F>
void ImgMaskMesh(T* vol, int w, int h, int d, CCube<int> const& region, F const* soup, int count, bool fill);

// Marks the voxels met by the triangle tri[0..2] with code, slice by slice.
// Instances: <char, float>, <unsigned char, float>.
template <class T, class F>
void ImgMaskTri3D(T* vol, int w, int h, int d, CCube<int> const& region, CPt3D<F> const* tri, T code);

// Sets the image pixels under mask bytes above 0 (signed) to value: both
// rectangles are clipped to their buffers and their common size is walked
// from their top-left corners. Serves unsigned char images byte for byte.
void ImgAssignByMask(char const* mask, int mw, int mh, CRect<int> const& maskRect, char* img, int w, int h,
                     CRect<int> const& imgRect, char value);

// Draws a digital line of value after clipping *line in place to the
// region's voxel range (the caller's line then holds the clipped segment).
// Instance: <unsigned short, float>.
template <class T, class F>
void ImgMaskLine3D(T* vol, int w, int h, int d, CCube<int> const& region, CLine3D<F>* line, T value);

} // namespace VOQ
