// Point clouds: smoothing by neighbourhood means, merging of two overlapping
// clouds, and reconstruction of a triangle surface from a cloud, with or
// without given normals.
//
// Every function builds its own k-d trees for the call and frees them before
// it returns; none keeps state between calls.
#pragma once

#include <vector>

#include "voq/geometry3d/Pt3D.h"

namespace VOQ {

// Writes to out (n points, not the input array) the mean of each point's
// k' = max(3, min(k, n / 2)) nearest input points, itself included (sums in
// double). With n <= 5 the output is a copy of the input. Instance: float.
template <class T> void PtcFltMean(const CPt3D<T>* pts, int n, int k, CPt3D<T>* out);

// Merges two clouds into *out (cleared first). L is the larger cloud (the
// second on equal counts), S the other. Every point s of S, in order, whose
// nearest L point has s as its own nearest S point is replaced by their
// midpoint; the other S points pass unchanged; then every L point not merged
// follows, in order. Instance: float.
template <class T>
void PtcMerge(const CPt3D<T>* a, int na, const CPt3D<T>* b, int nb, std::vector<CPt3D<T>>* out);

// Reconstructs a surface from n points: normals from total least squares
// planes of each point's max(k, 3) nearest points (the points replaced by
// those planes' centroids), oriented consistently from the highest point,
// then a signed distance volume of about 8 n voxels, each voxel taken from
// its nearest point's tangent plane within that point's radius (|f| times
// the distance to its farthest neighbour), and its zero iso-surface. *soup
// (cleared first) receives nine floats a triangle. Returns the float count;
// 0 for fewer than 3 points, a flat bounding box, or a failure
// ("[SurfFromPtsNVs] Insufficient memory.\n" when the volume would pass 2^28
// voxels or cannot be allocated). Instance: float.
template <class T> int PtcToSurf(const CPt3D<T>* pts, int n, int k, float f, std::vector<float>* soup);

// As above with the given normals (unit length; a zero normal marks a point
// without one, whose voxels are left without a value); the radii come from
// the max(k, 3) nearest input points. 0 when n < 1. Instance: float.
template <class T>
int PtcToSurf(const CPt3D<T>* pts, const CPt3D<T>* nvs, int n, int k, float f, std::vector<float>* soup);

} // namespace VOQ
