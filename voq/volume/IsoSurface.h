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
// The spacing form first resamples the region linearly to cubic voxels of
// edge s * gap (s the smallest spacing, gap at least 1; sizes
// trunc(extent * spacing / s / gap + 0.5)), box-filters it over a window of
// the smoothing size when that is 2 or more, runs the level form on the
// result and scales the vertices to physical lengths measured from the
// region's first voxel. A spacing not above 0 or not finite prints
// "[ImgIsoSurface] Invalid voxel spacing.\n", an axis left without samples
// "[ImgIsoSurface] Sampling gap too big.\n"; both return 0.
//
// Missing values: 255 (unsigned char), 65535 (unsigned short), 127 (char),
// 2^63 - 1 (long).
//
// Instances: level form char, unsigned char, unsigned short, long; spacing
// form unsigned char, unsigned short.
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

// Spacing form; returns the number of floats written.
template <class T>
int ImgIsoSurface(const T* vol, int w, int h, int d, const CCube<int>& region, double sx, double sy,
                  double sz, T level, int gap, int smooth, std::vector<float>* soup);

namespace detail {

// Appends the 0, 1 or 2 triangles where the level cuts the tetrahedron of the
// four corners p with values v. False only when appending runs out of memory
// ("[TriInTetra] Insufficient memory.\n").
template <class T> bool TriInTetra(const CPt3D<float>* p, const T* v, T level, std::vector<float>* soup);

} // namespace detail

} // namespace VOQ
