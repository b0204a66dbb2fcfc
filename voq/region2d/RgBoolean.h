// Booleans of polygons and of regions with holes through the clipping
// adapter, and clipping of polylines by regions.
//
// Every call picks its clipper precision from the largest absolute input
// coordinate M (ClipPrecision). Inputs carry no orientation: before clipping,
// paths are turned (as copies) so that every polygon, or every outer rim, runs
// as the first one of non-zero area and holes run against it; under the
// non-zero rule polygons lying inside each other then merge. Results keep the
// clipper's vertex order and start points. A failed clipper run is reported
// on std::cerr and as -1, with the outputs as they were before the call.
// Instances: int, float and double for the polygon forms; float and double
// for the region forms.
#pragma once

#include <vector>

#include "voq/geometry2d/Pt2D.h"
#include "voq/region2d/Ring2D.h"

namespace VOQ {

// Replaces *polys by the outlines of the union of its polygons (outer
// boundaries and holes alike, as separate polygons). Returns their number;
// 0 for no input vertices; -1, *polys unchanged, when the clipper fails.
template <class T> int UnionPolygon(std::vector<std::vector<CPt2D<T>>>* polys);

// The area of the polygons of p1 minus the area of those of p2, nested into
// regions that replace *out. Returns the number of regions; -1, *out
// unchanged, when the clipper fails.
template <class T>
int InP1_NotInP2(const std::vector<std::vector<CPt2D<T>>>& p1, const std::vector<std::vector<CPt2D<T>>>& p2,
                 std::vector<CRing2D<T>>* out);

// Replaces the regions of *rings by the regions of their union. Regions with
// an empty outer rim take no part (with their holes). Returns the number of
// regions; -1, *rings unchanged, when the clipper fails.
template <class T> int UnionRing(std::vector<CRing2D<T>>* rings);

// The part of r1 (or of the union of r1s) that lies in none of r2s, as
// regions written to *out. Returns their number; -1, *out unchanged, when the
// clipper fails. The operands are not changed.
template <class T>
int InR1_NotInR2(const CRing2D<T>& r1, const std::vector<CRing2D<T>>& r2s, std::vector<CRing2D<T>>* out);
template <class T>
int InR1_NotInR2(const std::vector<CRing2D<T>>& r1s, const std::vector<CRing2D<T>>& r2s,
                 std::vector<CRing2D<T>>* out);

// Cuts the open polylines of *pylns by the region(s) and keeps the pieces
// inside (inside true) or outside. Rims count under the even-odd rule over
// all regions together: holes cut out, and where two regions overlap the
// overlap counts as outside. Empty polylines vanish; pieces of at least two
// points replace *pylns. Returns the number of polylines on return; -1,
// *pylns unchanged, when the clipper fails.
// Instances: float (one region and a list), double (a list).
template <class T>
int ClipPylnByRg(bool inside, std::vector<std::vector<CPt2D<T>>>* pylns, const CRing2D<T>& rg);
template <class T>
int ClipPylnByRg(bool inside, std::vector<std::vector<CPt2D<T>>>* pylns, const std::vector<CRing2D<T>>& rgs);

} // namespace VOQ
