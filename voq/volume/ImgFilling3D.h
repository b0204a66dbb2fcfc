// ImgFilling3D: fills a region of a volume in place from a seed voxel. The
// fill spreads through every voxel v for which cmp(v, value) is false, sets
// it to value, and stops at voxels for which it is true ("holding" voxels,
// never written). The volume itself records which voxels are done.
//
// Reach: radius 0 or below joins the six face neighbours, 1 all 26
// neighbours; a radius r of 2 or more scans rows in strides of r (crossing
// fewer than r holding voxels along x) and reaches the rows with
// dy^2 + dz^2 <= r^2 within floor(sqrt(r^2 - dy^2 - dz^2)) of a run's ends.
// A radius above twice the cube's largest extent acts as that bound (the
// fill is the same).
//
// Runs are queued first in, first out: one entry per stretch of fillable
// voxels met beside a run. The cube is clipped to the volume and the fill
// never leaves it; a seed outside it changes nothing.
//
// Instances: <unsigned char, std::equal_to<unsigned char>>,
// <unsigned char, std::greater_equal<unsigned char>>,
// <unsigned char, std::less_equal<unsigned char>>,
// <char, std::greater_equal<char>> (signed comparison).
#pragma once

#include "voq/geometry3d/Cube.h"
#include "voq/geometry3d/Pt3D.h"

namespace VOQ {

template <class T, class Compare>
void ImgFilling3D(T* vol, int w, int h, int d, CCube<int> const& cube, T value, Compare cmp, CPt3D<int> seed,
                  int radius);

} // namespace VOQ
