// Nesting loose closed polygons into regions with holes, and turning the
// clipping adapter's result paths into polygons.
#pragma once

#include <memory>
#include <vector>

#include "voq/geometry2d/Pt2D.h"
#include "voq/region2d/ClipPath.h"
#include "voq/region2d/Ring2D.h"

namespace VOQ {

namespace detail {
template <class T> class CPolygonIndex;
} // namespace detail

// Nests the closed polygons of *polys into regions by depth: a polygon inside
// an even number of the others (0 included) becomes the outer rim of a new
// region; one inside an odd number d becomes a hole of the first region, in
// input order, whose outer rim has depth d - 1 and contains it. A polygon
// counts as inside another when its bounding rectangle lies within the
// other's (equal sides included) and RectInPolygon answers 1, or answers 2
// or -1 (or 0 with the rectangles equal) and its edges decide: none crosses
// the other's boundary or lies partly outside, and one lies partly inside.
// An edge lies as LineInPolygon says (0 or 1) unless that is 2 or -1; then
// it is cut at the other's vertices on it, a piece along one of the other's
// edges decides nothing, and any other piece lies as its midpoint does
// (PointInPolygon). So a polygon inside another that touches its boundary
// from within, in points or along sides, is inside it; equal polygons
// (whatever vertex they start at and whichever way they run), ones touching
// from outside and crossing ones are not inside each other.
//
// *regions is cleared first and receives the regions in increasing input
// index of their outer rims, holes in increasing input index; rims keep the
// vertex order of their polygons. Rims are moved out by exchange, leaving
// their polygons empty in *polys; empty polygons and holes without a
// container stay as they were. *index (may be null), cleared first, receives
// per region the input index of its outer rim followed by those of its holes.
// Instances: int, float, double.
template <class T>
void GenerateRing(std::vector<std::vector<CPt2D<T>>>* polys, std::vector<CRing2D<T>>* regions,
                  std::vector<std::vector<int>>* index = nullptr);

// GenerateRing with its work bounded, for polygons from outside input: many
// outlines whose rectangles hold one another (nested copies of a block, each
// a little larger) make the containment tests grow with the square of their
// number. *work is how many vertex visits the tests may take: a candidate
// counts 1, a test of a polygon against one of m vertices m more, and each
// edge of the inner polygon that the test must compare m more as it is
// compared (the first edge found crossing ends the test and its cost), m
// more where it meets the other's boundary, and m more for each piece of
// such an edge whose midpoint is tested; it is lowered by what they took. A
// polygon of 32 points or more is indexed once the tests against it have
// taken 24 times its size, in the middle of a test where one long polygon
// needs it (its edges filed by place, so that a test reads those near the
// polygon tested instead of all: an outline holding thousands of holes,
// touching it at its points or not, or two outlines of thousands of points
// that touch): the index costs its size and its entries, and each test
// against it then the entries, cells and steps it reads. The search for a
// polygon's candidates counts the steps it reads too (CRectGrid::FindSteps:
// outlines of hundreds of sizes each 4 times the last make it long). When
// the nesting would take more, returns false with *regions and *index
// cleared and *polys unchanged; otherwise true with GenerateRing's result.
// Instances: int, float, double.
template <class T>
bool GenerateRingBounded(std::vector<std::vector<CPt2D<T>>>* polys, std::vector<CRing2D<T>>* regions,
                         std::vector<std::vector<int>>* index, double* work);

// GenerateRingBounded that also hands over the polygon indices its tests
// built, for a caller that tests the same polygons again: *indices, cleared
// first, receives one entry per polygon of *polys, null where none was built
// (on false, all null). An index reads its polygon's vector only for
// LineIn: once the polygon's points have moved into a region, Rebind it to
// the rim there before asking that.
template <class T>
bool GenerateRingBounded(std::vector<std::vector<CPt2D<T>>>* polys, std::vector<CRing2D<T>>* regions,
                         std::vector<std::vector<int>>* index, double* work,
                         std::vector<std::unique_ptr<detail::CPolygonIndex<T>>>* indices);

// GenerateRing for loops that bound an area by parity (a point lies in it
// when an odd number of the loops hold it), as the cut faces of a mesh and
// the loops of a planar face are read; two rules differ. Polygons that
// coincide (the same points in cyclic order, from any start and either way
// round) cancel in pairs: of each set of such copies the first in input
// order stays when they are odd in number, and the others are left out as
// empty polygons are (in no region, unchanged in *polys). A polygon whose
// edges all run along another's boundary (a lobe of a figure-eight drawn
// again on its own, a copy with points added inside its sides) lies inside
// it when a point inside it does; where the other's edges also all run
// along its boundary (the two bound one area), only the later in input
// order lies inside the earlier. So loops that coincide take away each
// other's area instead of covering it twice; every other pair nests as in
// GenerateRing. Instances: int, float, double.
template <class T>
void GenerateRingByParity(std::vector<std::vector<CPt2D<T>>>* polys, std::vector<CRing2D<T>>* regions,
                          std::vector<std::vector<int>>* index = nullptr);

// Clears *polys, then appends in path order every path with at least
// min_points points, converted point by point: copied for double, rounded to
// the nearest float for float, truncated toward zero for int. Closed results
// pass 3, clipped polylines 2. Instances: int, float, double.
template <class T>
void ClipResultToPolygons(int min_points, const PathsD& paths, std::vector<std::vector<CPt2D<T>>>* polys);

} // namespace VOQ
