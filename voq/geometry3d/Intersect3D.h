// Cutting simple 3D figures against each other: a segment clipped to the
// voxel range of a box, a triangle or a box cut by a plane, a segment against
// a planar polygon, and a point tested against a closed triangle soup.
//
// Planes are a normal (any length; a zero normal meets nothing) and a point.
// Segments meet planes through IntsecSegPl (or the same test in double): only
// a proper crossing (1) or an end on the plane (3 start, 5 end) counts.
// Nothing is printed or thrown; degenerate cases answer by the result.
#pragma once

#include <vector>

#include "voq/geometry3d/Cube.h"
#include "voq/geometry3d/Line3D.h"
#include "voq/geometry3d/Pt3D.h"

namespace VOQ {

// Clips *line in place to the closed float box [left, right - 1] x
// [top, bottom - 1] x [front, back - 1] (the voxel centres; right, bottom and
// back exclusive). An end outside the box is replaced by the nearer (start)
// or farther (end) crossing with the box's faces. False, *line unchanged,
// when nothing of the segment is in the box or it only touches it.
// Instance: float.
template <class T> bool IntsecLnCube(const CCube<int>& box, CLine3D<T>* line);

// The segment in which the triangle tri (corners a, b, c; edges a-b, b-c,
// c-a) crosses the plane (n, p), tested in double and rounded to float:
// the first crossing edge gives the start, the next the end; a third
// crossing (a corner on the plane) replaces the end when strictly farther
// from the start. True when at least two edges crossed; a triangle lying in
// the plane gives false, one touching it at a corner gives that corner
// twice, one with an edge in the plane that edge (b then a for edge a-b).
// Instance: (double, float).
template <class T, class U>
bool IntsecTriPl(const CPt3D<T> tri[3], const CPt3D<T>& n, const CPt3D<T>& p, CLine3D<U>* out);

// The polygon in which the plane (n, p) cuts the box: *out is cleared and
// receives the distinct crossings of the box's twelve edges with the plane,
// each once, going once counter-clockwise around the section in the frame
// that drops the normal's largest coordinate ((x, y), else (x, z), else
// (y, z)), whatever the normal's sign. Collinear crossings are dropped. True
// when *out is not empty. Instance: (float, float).
template <class T, class U>
bool IntsecCubePl(const CCube<T>& box, const CPt3D<U>& n, const CPt3D<U>& p, std::vector<CPt3D<U>>* out);

// Position of the point against the closed triangle soup of count floats
// (nine a triangle; a remainder is ignored) whose corners lie in box:
// 0 outside (also outside the half-open box, or no whole triangle), 1 inside,
// 2 inside a triangle, 3 on a triangle's edge, 4 on a triangle's vertex,
// -1 when all 24 probe rays graze an edge or a vertex. The first ray that
// passes cleanly decides by the parity of its crossings.
// Instances: (float, int) for grid points, (float, float).
template <class T, class U> int PointInMesh(const T* soup, int count, const CCube<T>& box, const CPt3D<U>& p);

// The probe segment of ray d (0 to 23) from p: it starts at p and ends one
// unit beyond a face of the box (front for d / 4 = 0, back 1, top 2,
// bottom 3, left 4, right 5) and one unit aside from p along another axis,
// so every probe is slightly oblique. All arithmetic in T. Any other d
// gives the segment from p to p. Instance: float.
template <class T> void GenRayLine(CLine3D<T>* seg, int d, const CCube<T>& box, const CPt3D<T>& p);

// Crossing of the segment seg[0]-seg[1] with the planar polygon of n
// vertices (its plane through vertex 0 with the unit Newell normal): 3k + j +
// 1 where k says where on the polygon (0 inside, 1 on an edge, 2 on a vertex)
// and j where on the segment (0 between its ends, 1 at the start, 2 at the
// end); 0 when the crossing lies outside the polygon or the segment does not
// reach the plane; -1 when the segment lies in the plane; -2 for a zero-length
// segment or a zero polygon normal. *out receives the crossing with the plane
// whenever there is one, also for 0. Instance: float.
template <class T> int IntsecSegPy(const CPt3D<T> seg[2], const CPt3D<T>* poly, int n, CPt3D<T>* out);

} // namespace VOQ
