// Polyline densifying, reduction, smoothing and repair.
//
// A polyline is a pointer to its first vertex, a count n and a closed flag,
// or a vector changed in place; results go into vectors the caller passes.
// Nothing is written to the error stream.
#pragma once

#include <vector>

#include "voq/geometry2d/Pt2D.h"

namespace VOQ {

// out receives the polyline with evenly spaced points inserted: an edge of
// length L gets m = trunc(L / spacing - 0.5) points dividing it into m + 1
// equal parts. For a closed polyline the closing edge comes first, so its
// points precede pts[0]. A spacing <= 0 (or NaN) or n <= 0 leaves out empty.
// Instance: float.
template <class T>
void DensifyVertex(const CPt2D<T>* pts, int n, bool closed, double spacing, std::vector<CPt2D<T>>* out);

// Removes, front to back, every vertex whose unsigned turning angle between
// the vectors to its neighbours (pi straight, 0 a full spike) is below
// angle or above pi - angle; after a removal the previous vertex is judged
// again. The ends of an open polyline count as pi/2. Never leaves fewer than
// 2 vertices. Instances: int, float, double.
template <class T> void ReduceVertex(std::vector<CPt2D<T>>* pts, bool closed, double angle);

// out receives one point per input vertex: the mean of the window of
// neighbours k - h .. k + h, the window raised to at least 3 and made odd
// (h = (max(window, 3) | 1) / 2). Closed polylines wrap around; open ones
// keep their ends and repeat them beyond the ends. Instances: float, double.
template <class T>
void SmoothVertex(const CPt2D<T>* pts, int n, bool closed, int window, std::vector<CPt2D<T>>* out);

// Cuts away the loops where the polyline crosses itself properly: at each
// crossing the smaller part is replaced by the crossing point; when the loop
// is the larger part it alone remains, from then on read as a closed polygon.
// Touches and collinear overlaps are left alone, and so is a crossing that
// rounding reports between nearly collinear segments whose boxes do not
// meet. True when something was cut. Instances: int, float, double (the int
// crossing is truncated toward zero). Long polylines are searched through a
// tree of the edges' boxes, convex hulls and holes (disks that the edges
// keep off), so the search costs about n log n, not n^2, also where the edges'
// boxes overlap everywhere (a star's spokes), the polyline winds around a
// centre (a spiral) or crosses itself at nearly every edge. What an edge
// comes near without crossing it is still searched: a fan of edges through
// nearly one point costs n^2, and a spiral whose long chords cross the
// neighbouring turns costs as many tests an edge as turns lie within a
// chord's sag, never many more than the plain scan's.
template <class T> bool RemoveIntsec(std::vector<CPt2D<T>>* pts, bool closed);

// Removes short excursions of the closed polygon: for each vertex, the
// nearest of the next window vertices (cyclically, the later one on ties)
// becomes its successor and the vertices between are erased. Fewer than 4
// vertices are left alone. Instance: double.
template <class T> void RemoveSpike(std::vector<CPt2D<T>>* pts, int window);

} // namespace VOQ
