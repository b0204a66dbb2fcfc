// Dilation of one value of a char volume by a Euclidean ball.
#pragma once

#include "voq/geometry3d/Cube.h"

namespace VOQ {

// Copies the clipped source cube to the destination from the clipped
// destination cube's corner, then sets to value every destination voxel of
// that cube within radius (voxels, Euclidean: dx² + dy² + dz² <= radius²) of
// a source voxel equal to value; only source voxels are tested, so the
// growth does not feed on itself. Source positions pair with destination
// positions over the common extent of the two clipped cubes. A radius of -1
// or less, or NaN, leaves only the copy. Instance: <char>.
template <class T>
void ImgDilation3D(T const* src, int w, int h, int d, CCube<int> const& srcCube, T* dst, int dw, int dh,
                   int dd, CCube<int> const& dstCube, T value, double radius);

} // namespace VOQ
