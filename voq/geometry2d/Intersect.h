// Intersections of segments, lines, rectangles and polylines.
//
// A segment is a CLine2D<T> (start, end); a line in equation form is three
// doubles a, b, c meaning a*x + b*y = c; a polyline is a pointer to its first
// vertex, a count n and a closed flag that adds the edge from the last vertex
// back to the first. Edge i runs from vertex i to vertex i + 1; the closing
// edge has index n - 1. All tests are exact: a side value is on the line only
// when it is exactly 0.
//
// The forms named with two coordinate types (Intersect<T, T>, IntsecLnRc<T, T>,
// IntsecLnPy<T, T>) exist with both types equal; the second may be left out.
//
// Segment classification codes (IntsecSegSeg, and Intersect on segments),
// first segment P, second Q:
//   -2  P or Q is degenerate (start equals end)
//   -1  P and Q are collinear and one of Q's ends lies within P's extent
//    0  no common point
//    1  proper crossing
//   +2  P's start lies on Q's line   (3, 11, 19)
//   +4  P's end lies on Q's line     (5, 13, 21), only when the start does not
//   +8  Q's start lies on P's line   (9, 11, 13)
//  +16  Q's end lies on P's line     (17, 19, 21), only when the start does not
// Segment against line codes (IntsecSegLnEqu): -2 degenerate segment or
// a = b = 0, -1 the segment lies on the line, 0 no common point, 1 crossing
// inside, 3 the start lies on the line, 5 the end (and not the start) does.
#pragma once

#include <vector>

#include "voq/geometry2d/Line2D.h"
#include "voq/geometry2d/Pt2D.h"
#include "voq/geometry2d/Rect.h"

namespace VOQ {

// Classifies how the segments p and q meet (codes above). Side values are
// products of coordinate differences formed in double; for int and float the
// differences are taken in the coordinate type. Only Q's ends are tested
// against P's extent in the collinear case, so the order of the arguments
// matters there. Instances: int, float, double.
template <class T> int IntsecSegSeg(const CLine2D<T>& p, const CLine2D<T>& q);

// Classifies segment s against the line a*x + b*y = c. out (required)
// receives the common point for codes 1, 3 and 5; the crossing point of code
// 1 is clamped to the nearer end of s when rounding carries it outside. The
// int instance rounds the crossing half away from zero. Instances: int,
// float, double.
template <class T> int IntsecSegLnEqu(const CLine2D<T>& s, double a, double b, double c, CPt2D<T>* out);

// Intersection point of two segments. Returns the code of IntsecSegSeg, except
// that a crossing whose computed parameters fall outside [0, 1] (or whose
// denominator is 0) comes back as 0. out (required) receives, for code 1, the
// crossing point on p (int: truncated toward zero), and for a touch code the
// touching end: p's start for bit 2, else p's end for bit 4, else q's start
// for bit 8, else q's end. Codes <= 0 leave out untouched.
// Instances: int, float, double.
template <class T, class U = T> int Intersect(const CLine2D<T>& p, const CLine2D<U>& q, CPt2D<T>* out);

// Intersection of the lines a1*x + b1*y = c1 and a2*x + b2*y = c2.
// Returns -2 when a line has a = b = 0, -1 when the lines are the same line,
// 0 when they are parallel and distinct, 1 with the point written to out.
// Instances: double, and int (the point rounded half away from zero).
template <class T>
int Intersect(double a1, double b1, double c1, double a2, double b2, double c2, CPt2D<T>* out);

// Crossings of segment seg with the outline of rc (edges top, bottom, left,
// right, coordinates as stored). Returns 0, 1 or 2; p1 receives the first
// point, p2 the second, ordered by distance from seg's start. With three or
// more meeting points (corners) only the first and the last by row-major
// order are kept. Instances: int, float, double.
template <class T, class U = T>
int IntsecLnRc(const CLine2D<T>& seg, const CRect<U>& rc, CPt2D<T>* p1, CPt2D<T>* p2);

// The part of the line a*x + b*y = c that meets the outline of rc: true when
// it meets it in two distinct points, written to out as start and end. A line
// touching only a corner gives false; a line along an edge gives that edge.
// Instances: int, double.
template <class T> bool IntsecLnRc(double a, double b, double c, const CRect<T>& rc, CLine2D<T>* out);

// Clips seg in place to the integer rectangle rc, taken inclusively as
// x in [left, right - 1] and y in [top, bottom - 1]. True when a part of the
// segment lies inside (unchanged when both ends do); false with seg unchanged
// when it misses the rectangle or only touches it from outside.
// Instances: double, int, float.
template <class T> bool IntsecLnRc(const CRect<int>& rc, CLine2D<T>* seg);

// The which-th crossing of seg with the polyline: which > 0 counts forward
// over the edges, which < 0 backward (closing edge first). A crossing is a
// proper crossing of an edge, or a pass through a vertex lying inside seg
// where the polyline changes sides of seg's line; touches by seg's ends and
// collinear runs are no crossings. True with the point in out and the edge
// index in idx (may be null); false for which = 0, n < 1 or too few
// crossings (out may then have been overwritten). Instances: int, float, double.
template <class T, class U = T>
bool IntsecLnPy(const CLine2D<T>& seg, const CPt2D<U>* pts, int n, bool closed, int which, CPt2D<U>* out,
                int* idx);

// Whether seg crosses the polyline, as IntsecLnPy counts its crossings (a
// proper crossing of an edge, or a pass through an edge's start vertex
// where the polyline changes sides), at one of the edges edges[0 ..
// count - 1] (every edge when edges is null; indices out of range are
// skipped), leaving out the edges whose bounding boxes miss the segment's:
// such an edge never meets the segment, yet the rounding of the side tests
// may take one far along the segment's line for a crossing, and a scan that
// reads only the edges near the segment (an index over a long polyline's
// edges) must answer as one that reads them all. Instances: int, float,
// double.
template <class T>
bool IntsecLnPyNear(const CLine2D<T>& seg, const CPt2D<T>* pts, int n, bool closed, const int* edges,
                    int count);

// All crossings of seg with the polyline, in edge order. Both outputs are
// emptied first (idx_out may be null). Returns the number of crossings.
// Instances: int, float, double.
template <class T, class U = T>
int IntsecLnPy(const CLine2D<T>& seg, const CPt2D<U>* pts, int n, bool closed, std::vector<CPt2D<U>>* pts_out,
               std::vector<int>* idx_out);

// As the segment forms, for the line a*x + b*y = c: a crossing is a proper
// crossing of an edge, or the line passing through an edge's start vertex
// where the polyline changes sides. Instances: float, double.
template <class T, class U = T>
bool IntsecLnPy(double a, double b, double c, const CPt2D<T>* pts, int n, bool closed, int which,
                CPt2D<U>* out, int* idx);
template <class T, class U = T>
int IntsecLnPy(double a, double b, double c, const CPt2D<T>* pts, int n, bool closed,
               std::vector<CPt2D<U>>* pts_out, std::vector<int>* idx_out);

// Whether the polylines a (na vertices) and b (nb vertices) really cross at
// their common vertex: va points into a, vb into b, and *va == *vb. Both must
// leave the meeting point towards their next vertex and arrive from opposite
// sides of the other's outgoing edge; collinear runs before the vertex are
// passed over. The last vertex of an open polyline must not be passed; the
// first vertex of an open polyline never crosses. Instances: int, float, double.
template <class T>
bool CrossAtVertex(const CPt2D<T>* a, int na, bool closed_a, const CPt2D<T>* va, const CPt2D<T>* b, int nb,
                   bool closed_b, const CPt2D<T>* vb);

} // namespace VOQ
