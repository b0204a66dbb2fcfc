// ImgIsoSurface: the iso-surface of a voxel volume at a level, as a triangle
// soup (nine floats a triangle, corners x, y, z in voxel units: voxel
// (x, y, z) stands at the point (x, y, z)).
//
// The volume is w x h x d voxels, x fastest, then y, then z; the region is
// clipped to (0, 0, 0, w, h, d) first. The grid is read as body-centred
// tetrahedra: the voxels together with the centres of the cubes between them
// (each centre valued by the truncated mean of its cube's non-missing
// corners). Only cubes whose eight corners lie in the region take part, so
// the surface stays open where it meets the region's border.
//
// A value counts as above the level when it is greater than or equal to it.
// The largest value of the voxel type marks a voxel without data (127 for
// char, compared as a signed byte whatever the platform's char): it is left
// out of the cube means and a tetrahedron touching it yields nothing. Every
// triangle, taken in its corner order with the right-hand rule, faces the
// side whose values lie below the level. Crossing points lie between 0.01
// and 0.99 along their tetrahedron edge, and the lowest byte of every output
// float is cleared (each coordinate truncated toward zero to 16 fraction
// bits).
//
// Instances: char.
#pragma once

#include <vector>

#include "voq/geometry3d/Cube.h"
#include "voq/geometry3d/Pt3D.h"

namespace VOQ {

// Clears *soup and writes the iso-surface of the region at level. Returns the
// number of floats written (a multiple of 9); 0 when nothing was found or the
// region is empty. When memory runs out: "[ImgIsoSurface] Insufficient
// memory.\n", an empty soup and 0.
template <class T>
int ImgIsoSurface(const T* vol, int w, int h, int d, const CCube<int>& region, T level,
                  std::vector<float>* soup);

// Appends the 0, 1 or 2 triangles where the level cuts the tetrahedron of the
// four corners p with values v. False only when appending runs out of memory
// ("[TriInTetra] Insufficient memory.\n").
template <class T> bool TriInTetra(const CPt3D<float>* p, const T* v, T level, std::vector<float>* soup);

} // namespace VOQ
