// Regions with holes extruded into solid slabs and written as one binary STL.
#pragma once

#include "voq/region2d/Ring2D.h"

namespace VOQ {

// Extrudes every region of rgs[0..count-1] along z from 0 to |thickness| and
// writes all slabs into one binary STL file: top and bottom caps triangulated
// through the region's joined rims, and two wall facets for every edge of
// every rim of at least 3 vertices, all facing away from the material. A
// thickness of 0 writes the top caps only. stand_up turns the solid by -90
// degrees about x, so that (x, y, z) is written as (x, z, -y) and the slabs
// rise along y. Regions whose rims cannot be triangulated are left out.
// Returns false without a file when there is nothing to write; returns
// false, with a "[SaveRingSTL] Failed to save: " line and no file left
// behind, when the file cannot be opened or written. Instances: float, double.
template <class T>
bool SaveRingSTL(const wchar_t* path, const CRing2D<T>* rgs, int count, T thickness, bool stand_up);

} // namespace VOQ
