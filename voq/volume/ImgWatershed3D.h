// Seeded watershed of a 64-bit volume into a 16-bit label volume.
#pragma once

#include "voq/geometry3d/Cube.h"

namespace VOQ {

// Splits every face-connected region of the voxels of value 0 or more of
// the clipped source cube into basins grown downhill from the region's
// maxima (voxels equal to the largest of their 26 neighbours and
// themselves). Maxima within the gap radius seedGap of each other form one
// seed, placed at the first voxel of the largest value in z, y, x order. A
// first flooding, highest value first (equal values first in first out),
// counts each seed's voxels; in each region the seeds with fewer than
// min(largest count, minVolume) are dropped. A second flooding from the kept
// seeds writes the labels 1 ... K; a voxel reached from two basins goes to
// the one whose seed lies closer in direction to the source gradient.
// Source and label positions pair over the common extent of the two clipped
// cubes, the only part of the label volume used. Negative voxels stay 0.
// Returns K; 65535 seeds or more print "[ImgWatershed3D] The number of seeds
// has exceeded the capacity of T2\n" and, like a failed labelling, return -1
// with the label cube cleared. Instance: <long, unsigned short>.
template <class S, class L>
int ImgWatershed3D(S const* src, int w, int h, int d, CCube<int> const& srcCube, L* lbl, int dw, int dh,
                   int dd, CCube<int> const& dstCube, int seedGap, int minVolume);

} // namespace VOQ
