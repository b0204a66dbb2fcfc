// Regions with holes extruded into solid slabs and written as one binary STL.
#pragma once

#include "voq/region2d/Ring2D.h"

namespace VOQ {

// Extrudes every region of rgs[0..count-1] along z from 0 to |thickness| and
// writes all slabs into one binary STL file. The caps are the region's
// triangles (CRing2D::Triangulate, with its fallbacks for holes touching or
// sharing sides and outlines touching themselves; corners lying in a side
// of another rim to a rounding, as where rims share sides at a slant, are
// then put into that side, and a rim passing a point twice is cut into
// loops there and the loops nested anew), the
// walls stand on the boundary those triangles leave (a side that two rims
// share gets none), and triangles are cut where a corner of the boundary
// lies inside their sides: every region of non-zero area becomes a closed
// solid of its area times the thickness, all facets facing away from the
// material. A thickness of 0 writes the top caps only. stand_up turns the
// solid by -90 degrees about x, so that (x, y, z) is written as (x, z, -y)
// exactly and the slabs rise along y. A region that cannot be made (its
// triangles do not cover it once, as where an outline crosses itself; a
// hole far below the resolution of the outline's coordinates, see
// RimsResolved) or, in double, cannot be written as it is in the file's
// float coordinates (a point beyond float's range; a rim of three or more
// points that spans no more than a few units of float precision at its
// place, or whose points all lie at one place, as a hole shrunk by the
// rounding of a drawing moved far from the origin) is left out with a
// "[SaveRingSTL] Region k of n, within (box), left out: reason." line; a
// region whose outline has fewer than 3 points is passed over without
// one. Returns false with a line that says why when there is nothing to
// write, and with a "[SaveRingSTL] Failed to save: " line and no file left
// behind when the file cannot be opened or written. Instances: float,
// double.
template <class T>
bool SaveRingSTL(const wchar_t* path, const CRing2D<T>* rgs, int count, T thickness, bool stand_up);

} // namespace VOQ
