// Mesh inflation: a closed triangle soup offset outward or inward by a
// distance, through a voxel grid, and the 3D signed distance map it uses.
//
// InflateMesh voxelises the soup into a solid (ImgMaskMesh with filling),
// takes the solid's signed distance map (ImgSignedDistMap3D), smooths it with
// a 5 x 5 x 5 box mean, extracts the iso-surface at the level of the offset
// (corrected by the mean shift the smoothing causes), moves it back to the
// soup's units, welds it into a mesh and simplifies it to about 1 % of its
// faces. The grid has n + 7 voxels along each axis, n being the resolution
// scaled to the axis's share of the longest side of the (grown) box; a
// vertex v maps to (v - min) * s + 3, s the scale in voxels per unit.
//
// Simplifying goes through the process-wide simplifier (CMesh::Simplify):
// two inflations must not run at the same time.
#pragma once

#include <vector>

#include "voq/geometry3d/Cube.h"

namespace VOQ {

// Clears *out and writes the surface offset by offset (> 0 outward, < 0
// inward, in the soup's units) from the closed soup of count floats (nine a
// triangle), with resolution voxels along the longest side of the box.
// Returns the number of floats written (a multiple of 9), 0 on failure with
// *out empty. The soup is rewritten in place into voxel coordinates once the
// grid is allocated and stays so. Failures, each with its line on std::cerr:
// a null soup, fewer than 3 floats or all vertices equal ("[InflateMesh] The
// entire mesh is a point.\n"); fewer than 3 cells on an axis, a scale that is
// not positive, a box or scale that is not finite, or an offset that rounds
// to 0 hundredths of a voxel ("[InflateMesh] The resolution is too low.\n");
// more than kInflateMaxCells cells on an axis ("[InflateMesh] The resolution
// is too high.\n"); the grid cannot be allocated ("[InflateMesh]
// Insufficient memory.\n"). An empty iso-surface gives 0 without a message.
// Instance: float.
template <class T> int InflateMesh(T* soup, int count, T offset, int resolution, std::vector<float>* out);

// The most cells InflateMesh puts on an axis: with the 7 of margin the grid
// side stays within the 10-bit offsets of ImgSignedDistMap3D.
constexpr int kInflateMaxCells = 1016;

// The signed distance map of a byte mask: each voxel of the out region gets
// trunc(100 * length) of the offset to its nearest seed, negative where the
// mask is 0. Seeds are the non-zero voxels on the border of the region or
// with a face neighbour equal to 0 (the solid's outermost layer). The offsets
// are carried in out itself, packed into 10 bits an axis, by a forward and a
// backward sweep with fourteen candidates a voxel (own, four in the slice,
// nine in the previous slice; the first of least squared length wins), plus
// row and column catch-up walks; the squared length is dx^2 + dy^2 +
// trunc(dz^2 * zWeight^2). Voxels no seed reaches (no non-zero voxel) keep
// the far offset (1023, 1023, 1023). Both regions are clipped to their
// volumes and cut to their common size from their first corner; out voxel
// (out left + i, out top + j, out front + k) belongs to mask voxel (mask left
// + i, ...). Regions wider than 1023 voxels on an axis are refused with
// "[ImgSignedDistMap3D] The region is too large.\n" and nothing written.
void ImgSignedDistMap3D(const unsigned char* mask, int w, int h, int d, const CCube<int>& maskCube, long* out,
                        int ow, int oh, int od, const CCube<int>& outCube, double zWeight);

} // namespace VOQ
