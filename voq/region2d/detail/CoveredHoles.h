// Holes of a region that leave out nothing the other holes do not: the
// region is the points inside the outer rim and in no hole, so a copy of a
// hole, or a hole lying inside another, changes nothing about it, yet the
// triangulation, which counts every hole's sides against the outer rim's,
// reads such a pair as a place covered less than never.
//
// Copies are found by sorting the holes by point count and box and, among
// equal ones, by their points read from the least start in the lesser
// direction (the least rotation, found in linear time), so many holes cost
// about n log n for n points. Holes inside others are found through a grid
// of the holes' boxes: a hole is compared only with those whose box holds
// its box and files itself in its middle's cell, and a hole with many
// points is read through an index of its edges; the search gives up (holes
// inside others kept) where it would read more than a few times the points.
#pragma once

#include <vector>

#include "voq/region2d/Ring2D.h"

namespace VOQ::detail {

// Fills *keep (cleared first) with the indices, ascending, of the holes of
// rg left once copies and holes inside others are taken out, and returns
// true; false, with *keep empty, where none is taken out. A copy is a hole
// with the same points in the same cyclic order, from any start and either
// way round, as an earlier hole (the first of equal ones is kept). A hole
// lies inside another where each of its points lies inside that one and
// clear of its sides (in float and double, farther from them than 32 units
// in the last place of the holes' largest coordinate) and none of its sides
// crosses that one's. Holes of fewer than 3 points, of no area or with a
// point that is not a number are kept and hold no other. Instances: int,
// float, double.
template <class T> bool FindCoveredHoles(const CRing2D<T>& rg, std::vector<int>* keep);

// rg without the holes FindCoveredHoles takes out: true, with *fewer its
// outer rim and the holes of *keep in their order; false, *fewer untouched,
// where none is taken out. Instances: int, float, double.
template <class T> bool WithoutCoveredHoles(const CRing2D<T>& rg, CRing2D<T>* fewer, std::vector<int>* keep);

} // namespace VOQ::detail
