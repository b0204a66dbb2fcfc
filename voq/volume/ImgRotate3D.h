// Quarter-turn rotation and flips of volumes: exact voxel permutations.
#pragma once

#include "voq/geometry3d/Cube.h"

namespace VOQ {

// Turns the clipped source region by nAngle degrees (reduced into [0, 360);
// only 0, 90, 180 and 270 are accepted, else "[ImgRotate3D] Angle not
// supported.\n") about axis nAxis (0 x, 1 y, 2 z; right-handed, so at 90
// about z destination (x', y') takes source (cols - 1 - y', x')) into the
// clipped destination region. The destination extents must be the source's
// (0 and 180) or the matching permutation of them (90 and 270), else
// "[ImgRotate3D] Improper image size.\n"; both checks come before any write.
// At 0 any axis copies; at 90, 180 and 270 another axis code does nothing.
// Instance: <unsigned char, unsigned char>.
template <class S, class D>
void ImgRotate3D(S const* pSrc, int nW, int nH, int nD, CCube<int> const& srcCube, D* pDst, int nDstW,
                 int nDstH, int nDstD, CCube<int> const& dstCube, int nAxis, int nAngle);

// Mirrors the clipped region in place: nAxis <= 0 along x, 1 along y, >= 2
// along z. Voxels outside the region are never touched.
// Instance: <unsigned char>.
template <class T> void ImgFlip3D(T* pBuf, int nW, int nH, int nD, CCube<int> const& cube, int nAxis);

} // namespace VOQ
