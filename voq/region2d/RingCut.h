// Cutting a region along the crossings of a cutting line, and the crossing
// searches of segments and rows with rims.
//
// Crossing records SIntsec<T>: rim -1 the outer rim, r inner rim r; edge e
// runs from vertex e to vertex e + 1 of that rim (the closing edge has the
// last vertex's index); the object index is not used here.
//
// bool CRing2D<T>::Cut(xs, outer_idx, b, c, out)   (declared in Ring2D.h)
//   Cuts one piece off this region along the stretch of a cutting line
//   between its outer-rim crossings xs[b] and xs[c] (b < c). xs holds the
//   line's crossings with this region in their order along the line; the
//   records strictly between b and c are crossings with inner rims in pairs
//   (entering, leaving). outer_idx lists the indices in xs of the outer-rim
//   crossings, read as pairs.
//   The piece is the side of the chord that holds no further outer-rim
//   crossing: the outer rim between the two crossing points, taken directly
//   when no other outer record lies on an edge between theirs, else around
//   the rim's start. It is appended to *out as a region without holes; this
//   region keeps the rest. Every hole the stretch passes through is split in
//   two arcs at its crossings: one joins the piece's outer rim, the other
//   this region's outer rim, and the hole stays behind as an empty inner rim
//   (the rim count does not change). Holes the stretch does not cross stay
//   with this region. The records of xs are renumbered to the changed rims,
//   crossings of merged holes between later pairs of outer_idx move onto the
//   outer rim, and when a hole was merged outer_idx is rebuilt as the indices
//   of all records on the outer rim, so the next pair can be cut in turn.
//   Returns false, with a "[CRing2D<T>::Cut] ..." line and nothing changed,
//   when out is null, b or c is outside xs or b >= c, xs[b] or xs[c] is not
//   a crossing of an existing edge of the outer rim, the records between
//   them are not pairs on one inner rim each, a record between them names a
//   rim or an edge that does not exist, or outer_idx holds an index outside
//   xs.
#pragma once

#include <vector>

#include "voq/geometry2d/Line2D.h"
#include "voq/geometry2d/Pt2D.h"
#include "voq/region2d/Ring2D.h"

namespace VOQ {

// Crossings of the segment seg with the rims of rg, each rim closed, found by
// the all-crossings form of IntsecLnPy: the outer rim's crossings in edge
// order with pairs (-1, edge), then those of every non-empty inner rim k in
// order with pairs (k, edge). A proper crossing, or a rim vertex inside the
// segment where the rim passes from one side to the other, counts; touches by
// the segment's ends and collinear runs do not. *pts (required) and *loc (may
// be null) are cleared first; an empty outer rim gives 0 without looking at
// the inner rims. Returns the number of crossings.
// Instances: (int, int), (float, float), (double, double).
template <class T, class U = T>
int IntsecLnRg(const CLine2D<T>& seg, const CRing2D<T>& rg, std::vector<CPt2D<U>>* pts,
               std::vector<CPt2D<int>>* loc);

// Crossings of the row segment from (x1, y) to (x2, y) with the polyline pts
// (the closing edge too when closed and n != 1). Edges are visited in order;
// an edge whose ends are equal, or lie strictly on one side of the row, is
// passed over, and so is one that only ends on the row (the edge starting
// there reports that vertex). The crossing x is the edge start's x when the
// start lies on the row (a horizontal edge on the row gives its start), else
// B.x + (y - B.y) * (A.x - B.x) / (A.y - B.y) for the edge A -> B, in T (int:
// 64-bit product, division truncating toward zero). It is kept when it lies
// between x1 and x2, both included: the point (x, y) into *pts_out
// (required), the edge index into *idx_out (may be null); both are cleared
// first. x1 == x2 or n <= 0 give 0. Returns the number of crossings.
// Instances: (int, int), (float, float), (double, double).
template <class T, class U = T>
int IntsecHLnPy(T x1, T x2, T y, const CPt2D<U>* pts, int n, bool closed, std::vector<CPt2D<U>>* pts_out,
                std::vector<int>* idx_out);

// IntsecHLnPy with the polyline first and the row last: the row from (x0, y)
// to (x1, y). Instances: int, float, double.
template <class T>
int IntsecRowPy(const CPt2D<T>* p, int n, bool closed, std::vector<CPt2D<T>>* pts, std::vector<int>* idx,
                T x0, T x1, T y);

} // namespace VOQ
