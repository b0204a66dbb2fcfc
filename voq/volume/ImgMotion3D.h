// Block motion field between two volumes, grown from seed blocks outward.
#pragma once

#include <vector>

#include "voq/geometry3d/Cube.h"
#include "voq/geometry3d/Pt3D.h"

namespace VOQ {

// Lays a J x K x L grid (nWinX, nWinY, nWinZ) over the clipped region cube2
// of volume 2 and finds, for the block at every grid point, its best match in
// the clipped region cube1 of volume 1 (ImgMatch3D). Up to three seed indices
// per axis are matched first with the seed block, margin and steps; the field
// then grows from them best score first (equal scores first in first out),
// each block searching around the motion it inherited with the refining
// block, margin and steps. Points whose seed reached fewer than J*K*L / seeds
// points are grown again from the well supported seeds. Entry
// i + J * (j + K * k) of the outputs belongs to grid point (i, j, k): block
// centre in volume 2, motion (position in volume 1 minus position in volume
// 2) and score. Grid counts outside 1 ... the region's extent print
// "[ImgMotion3D] Error: nWinX<1 || nWinX>nCw || nWinY<1 || nWinY>nCh ||
// nWinZ<1 || nWinZ>nCd\n" and return false with the outputs untouched; the
// outputs are otherwise sized to J*K*L zero entries first. Out of memory:
// "[ImgMotion3D] Insufficient memory.\n" and false. Instance:
// <unsigned char>.
template <class T>
bool ImgMotion3D(T const* pSrc1, int nW1, int nH1, int nD1, CCube<int> const& cube1, T const* pSrc2, int nW2,
                 int nH2, int nD2, CCube<int> const& cube2, int nSeedBlkX, int nSeedBlkY, int nSeedBlkZ,
                 int nSeedRngX, int nSeedRngY, int nSeedRngZ, int nSeedStepX, int nSeedStepY, int nSeedStepZ,
                 int nBlkX, int nBlkY, int nBlkZ, int nRngX, int nRngY, int nRngZ, int nStepX, int nStepY,
                 int nStepZ, int nWinX, int nWinY, int nWinZ, std::vector<CPt3D<int>>* pCentres,
                 std::vector<CPt3D<int>>* pMotions, std::vector<float>* pScores);

} // namespace VOQ
