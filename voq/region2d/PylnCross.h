// Crossings of two polylines and the position of a polyline against a
// polygon.
//
// A polyline is a pointer to its first vertex, a count n and a closed flag
// that adds the edge from the last vertex back to the first; edge i runs from
// vertex i to vertex i + 1 and the closing edge has index n - 1. The vertex
// meeting test CrossAtVertex lives with the segment intersections
// (voq/geometry2d/Intersect.h). All tests are exact.
#pragma once

#include <vector>

#include "voq/geometry2d/Pt2D.h"

namespace VOQ {

// Every crossing of polyline A with polyline B, ordered by A's edge, then by
// B's edge. A crossing is a proper crossing of two edges, a vertex of one
// lying inside an edge of the other where that polyline changes sides of the
// edge's line, or a common vertex where the two really cross (CrossAtVertex).
// Touches, collinear runs and meetings at an edge's end vertex count nothing
// there: each meeting point is judged once, on the edges that start at it,
// so the last vertex of an open polyline never crosses. Each given output is
// emptied first and receives per crossing the point, A's edge index and B's
// edge index (any may be null). Returns the number of crossings; 0 for
// na < 1. Instances: (float, float), (double, double).
template <class T, class U>
int IntsecPyPy(const CPt2D<T>* a, int na, bool closed_a, const CPt2D<U>* b, int nb, bool closed_b,
               typename detail::NonDeduced<std::vector<CPt2D<T>>>::type* pts_out, std::vector<int>* idx_a_out,
               std::vector<int>* idx_b_out);

// Position of the polyline pts (a polygon when closed) against the polygon
// poly of m vertices, from the codes of its edges (LineInPolygon): 2 as soon
// as an edge crosses the boundary; 0 or 1 when every edge is outside or
// inside; -1 when there is no edge (n < 2 open, n < 1 closed) or every edge
// lies on the boundary; 2 for any mixture. For closed n = 1 the one edge is
// the point to itself, answering the point's position, or -1 on the
// boundary. Instances: int, float, double.
template <class T> int PolyInPolygon(const CPt2D<T>* pts, int n, bool closed, const CPt2D<T>* poly, int m);

} // namespace VOQ
