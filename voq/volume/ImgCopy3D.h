// Elementary volume operations: fills, region copies, plane copies between a
// volume and a 2D image, a linear map into bytes and region statistics.
//
// A volume is a buffer of w x h x d voxels, x fastest, then y, then z: voxel
// (x, y, z) is element (z * h + y) * w + x (offsets in the pointer width).
// Regions are half-open CCube<int> boxes (left <= x < right, top <= y <
// bottom, front <= z < back), each clipped to its own buffer's box first; a
// clipped box with an extent not above zero holds no voxel and nothing is
// read or written.
//
// Functions carrying a source region into a destination volume walk the
// clipped source region and use only the corner (left, top, front) of the
// destination region: its far faces are never read. The walk stops where the
// destination buffer ends, so nothing outside it is written.
//
// Planes seen as 2D images (rows of the 2D image are the second axis):
//   XY: plane z, columns x, rows y, size w x h;
//   XZ: plane y, columns x, rows z, size w x d;
//   YZ: plane x, columns y, rows z, size h x d.
// Plane copies clip both rectangles and copy their common size from their
// top-left corners, as ImgCopy does; a plane index outside the volume copies
// nothing.
#pragma once

#include "voq/geometry2d/Rect.h"
#include "voq/geometry3d/Cube.h"

namespace VOQ {

// Sets every voxel of the clipped region to value. Instance: unsigned char.
template <class T> void ImgAssign3D(T* buf, int w, int h, int d, CCube<int> const& cube, T value);

// Sets the border shell of the clipped region to value: the voxels with
// x < left + nLeft, x >= right - nRight, y < top + nTop, y >= bottom - nBottom,
// z < front + nFront or z >= back - nBack. Negative thicknesses count as 0.
// Instance: unsigned char.
template <class T>
void ImgAssignBorder3D(T* buf, int w, int h, int d, CCube<int> const& cube, T value, int nLeft, int nTop,
                       int nFront, int nRight, int nBottom, int nBack);

// Copies the clipped source region voxel by voxel (plain cast;
// <char, unsigned char> reinterprets the byte) to the destination from the
// clipped destination region's corner.
// Instances: <char, unsigned char>, <unsigned char, unsigned char>,
// <short, short>, <unsigned short, unsigned short>, <float, float>,
// <char, char>.
template <class S, class D>
void ImgCopy3D(S const* src, int w, int h, int d, CCube<int> const& srcCube, D* dst, int w2, int h2, int d2,
               CCube<int> const& dstCube);

// Maps the source range [min(src0, src1), max(src0, src1)] linearly onto the
// byte range [min(dst0, dst1), max(dst0, dst1)]: values at or below the low
// end give the low byte, at or above the high end the high byte, others the
// truncated linear value. Equal ends widen the range by one.
// Instances: <unsigned short, unsigned char>, <long, unsigned char>.
template <class S, class D>
void ImgLinear3D(S const* src, int w, int h, int d, CCube<int> const& srcCube, D* dst, int w2, int h2, int d2,
                 CCube<int> const& dstCube, S src0, S src1, D dst0, D dst1);

// The largest voxel of the clipped region; 0 for an empty region.
// Instances: unsigned short, long.
template <class T> T ImgMax3D(T const* src, int w, int h, int d, CCube<int> const& cube);

// The smallest and largest voxel; an empty region leaves both outputs.
// Instances: unsigned char, long.
template <class T>
void ImgMinMax3D(T const* src, int w, int h, int d, CCube<int> const& cube, T* pMin, T* pMax);

// The mean (summed in double, truncated toward zero); 0 for an empty region.
// Instances: unsigned char, long.
template <class T> T ImgMean3D(T const* src, int w, int h, int d, CCube<int> const& cube);

// The sample variance; 0 for fewer than two voxels. Instance: unsigned char.
template <class T> double ImgVariance3D(T const* src, int w, int h, int d, CCube<int> const& cube);

// Minimum, maximum, truncated mean and sample standard deviation (0 for
// fewer than two voxels); an empty region leaves every output.
// Instance: unsigned char.
template <class T>
void ImgStatistics3D(T const* src, int w, int h, int d, CCube<int> const& cube, T* pMin, T* pMax, T* pMean,
                     double* pStdDev);

// Plane z = nZ (y = nY, x = nX) of the volume, region rect in plane
// coordinates, into the region dstRect of a w2 x h2 image.
// Instances: <unsigned char, unsigned char>, <unsigned char, float>.
template <class S, class D>
void ImgCopyXY_2D(S const* src, int w, int h, int d, CRect<int> const& rect, int nZ, D* dst, int w2, int h2,
                  CRect<int> const& dstRect);
template <class S, class D>
void ImgCopyXZ_2D(S const* src, int w, int h, int d, CRect<int> const& rect, int nY, D* dst, int w2, int h2,
                  CRect<int> const& dstRect);
template <class S, class D>
void ImgCopyYZ_2D(S const* src, int w, int h, int d, CRect<int> const& rect, int nX, D* dst, int w2, int h2,
                  CRect<int> const& dstRect);

// The region rect of a w x h image into the region dstRect (plane
// coordinates) of plane z = nZ (y = nY, x = nX) of the volume.
// Instance: <unsigned char, unsigned char>.
template <class S, class D>
void ImgCopy2D_XY(S const* src, int w, int h, CRect<int> const& rect, D* dst, int w2, int h2, int d2,
                  CRect<int> const& dstRect, int nZ);
template <class S, class D>
void ImgCopy2D_XZ(S const* src, int w, int h, CRect<int> const& rect, D* dst, int w2, int h2, int d2,
                  CRect<int> const& dstRect, int nY);
template <class S, class D>
void ImgCopy2D_YZ(S const* src, int w, int h, CRect<int> const& rect, D* dst, int w2, int h2, int d2,
                  CRect<int> const& dstRect, int nX);

} // namespace VOQ
