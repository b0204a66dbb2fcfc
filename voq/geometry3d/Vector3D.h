// Free functions on 3D points and vectors: vector algebra, triangle and
// tetrahedron measures, normals, rotation matrices, planes and distances,
// line/segment/polygon crossings with planes, bounding volumes, the nearest
// point of a set and the builder of the 3D k-d tree.
//
// Conventions: a plane is a normal n of any non-zero length and a point q on
// it; the side of p is the sign of (p - q) . n. A line is a direction d and a
// point p0. Rotation matrices are nine values, row-major, applied to column
// vectors. Flat coordinate arrays hold x, y, z of consecutive points and are
// passed with their number of values (three a point). Differences of
// coordinates are formed in the element type, products and sums mostly in
// double; comparisons with zero are exact. Lengths, angles, areas and
// volumes are returned as double.
#pragma once

#include <vector>

#include "voq/geometry3d/Cube.h"
#include "voq/geometry3d/Line3D.h"
#include "voq/geometry3d/Pt3D.h"

namespace VOQ {

template <class T, int N> class CKDNode;

// ---------------------------------------------------------------- algebra

// a . b, each product in double. float.
template <class T> double DotProduct(const CPt3D<T>& a, const CPt3D<T>& b);
// a x b in T. float.
template <class T> CPt3D<T> CrossProduct(const CPt3D<T>& a, const CPt3D<T>& b);

// Every coordinate times s.
CPt3D<float> operator*(const CPt3D<float>& a, float s);
CPt3D<float> operator*(float s, const CPt3D<float>& a);
CPt3D<double> operator*(const CPt3D<double>& a, double s);
CPt3D<double> operator*(double s, const CPt3D<double>& a);
// All six bounds times s; a negative s leaves the bounds unordered.
CCube<float> operator*(const CCube<float>& box, float s);
CCube<float> operator*(float s, const CCube<float>& box);

// (a + b) * 0.5 per coordinate in T. float.
template <class T> CPt3D<T> MidPoint(const CPt3D<T>& a, const CPt3D<T>& b);
// Mean of n points, sums in double, divided by n; n >= 1. float, double.
template <class T> CPt3D<T> Centroid(const CPt3D<T>* points, int n);
// |a - b|: differences in T, squares and sum in double. float, double.
template <class T> double Distance(const CPt3D<T>& a, const CPt3D<T>& b);
// Unsigned angle between u and v in [0, pi]; 0 when one of them is zero.
// float, double.
template <class T> double Angle(const CPt3D<T>& u, const CPt3D<T>& v);
// |(b - a) x (c - a)|, twice the triangle's area. float.
template <class T> double Area2(const CPt3D<T>& a, const CPt3D<T>& b, const CPt3D<T>& c);
// Signed volume (b - a) . ((c - a) x (d - a)) / 6; positive for a
// right-handed set. The cross product in T. int, float, double.
template <class T> double Volume(const CPt3D<T>& a, const CPt3D<T>& b, const CPt3D<T>& c, const CPt3D<T>& d);
// True when (b - a) x (c - a), in 32-bit int, is zero. int.
template <class T> bool Collinear(const CPt3D<T>& a, const CPt3D<T>& b, const CPt3D<T>& c);

// ---------------------------------------------------------------- normals

// Unit (b - a) x (c - a); the (zero) cross product itself when its length is
// 0. For int only an axis-parallel normal survives truncation. float, int.
template <class T> CPt3D<T> NormalVector(const CPt3D<T>& a, const CPt3D<T>& b, const CPt3D<T>& c);
// Unit Newell normal of the polygon of n vertices (closing edge included);
// (0, 0, 0) when the sums vanish or n < 1. A polygon running counter-clockwise
// seen from the side the normal points to gives that normal. float, double.
template <class T> CPt3D<T> NormalVector(const CPt3D<T>* points, int n);

// ---------------------------------------------------------------- rotations

// m = Rx(ax) Ry(ay) Rz(az), angles in radians; a zero angle contributes no
// factor. Applied to a column vector it turns about z, then y, then x, each
// counter-clockwise about the positive axis. float, double.
template <class T> void RotationMat(double ax, double ay, double az, T* m);
// Rotation by angle (radians) about the unit vector axis (right-hand rule);
// the identity when the axis is exactly zero. float, double.
template <class T> void AxisRotationMat(const CPt3D<T>& axis, double angle, T* m);

// ---------------------------------------------------------------- planes

// The plane A x + B y + C z = D of the points equidistant from a and b:
// (A, B, C) = a - b, D = ((a + b) . (a - b)) / 2. False, outputs untouched,
// when a equals b. double.
template <class T>
bool BisectingPlane(const CPt3D<T>& a, const CPt3D<T>& b, double* A, double* B, double* C, double* D);
// Signed distance of p from the plane (n, q), positive on the side n points
// to; 0 when n is zero. float.
template <class T> double DistPtPl(const CPt3D<T>& p, const CPt3D<T>& n, const CPt3D<T>& q);
// Distance from p to the nearest point of seg, which is written to nearest
// unless it is null. float.
template <class T> double DistPtSeg(const CPt3D<T>& p, const CLine3D<T>& seg, CPt3D<T>* nearest);

// Crossing of the line (d, p0) with the plane (n, q): -2 when d or n is zero,
// -1 when the line lies in the plane, 0 when parallel to it, 1 with the
// crossing written to out (out is written only for 1). float.
template <class T>
int IntsecLinePl(const CPt3D<T>& d, const CPt3D<T>& p0, const CPt3D<T>& n, const CPt3D<T>& q, CPt3D<T>* out);
// Crossing of the segment with the plane (n, q): -2 degenerate segment or
// zero normal; -1 both ends on the plane; 0 both ends strictly on one side;
// 1 proper crossing (written); 3 only the start on the plane (start written);
// 5 only the end on the plane (end written). float.
template <class T>
int IntsecSegPl(const CLine3D<T>& seg, const CPt3D<T>& n, const CPt3D<T>& q, CPt3D<T>* out);
// Crossing of the line (d, p0) with the planar polygon of n vertices: the
// codes of IntsecLinePl when not positive (-2 also for a degenerate polygon),
// else the 2D point-in-polygon code of the crossing in the polygon projected
// onto its main coordinate plane (0 outside, 1 inside, 2 on an edge, 3 on a
// vertex); out then holds the crossing with the plane. float.
template <class T>
int IntsecLinePy(const CPt3D<T>& d, const CPt3D<T>& p0, const CPt3D<T>* polygon, int n, CPt3D<T>* out);

// ---------------------------------------------------------------- bounding volumes

// Box of the least and greatest x, y, z over the points of the flat array of
// count values; the first point is always read (the array holds at least one
// point). float.
template <class T> CCube<T> BoundingCube(const T* xyz, int count);
// Box of the n points; the default box when n < 1. float.
template <class T> CCube<T> BoundingCube(const CPt3D<T>* points, int n);
// An enclosing sphere (Ritter's approximation, not the smallest) of the
// points of the flat array of count values; the first point is always read.
// float.
template <class T> void BoundingSphere(const T* xyz, int count, CPt3D<double>* centre, double* radius);

// Index of the point nearest to q (of equally near points the last); its
// squared distance to dist2 unless null. 0 with dist2 = DBL_MAX when n < 1.
// float points, float query.
template <class T, class U> int ClosestPoint(const CPt3D<T>* points, int n, const CPt3D<U>& q, double* dist2);

// Root of a new 3D k-d tree over the n points (node ids are indices into
// points), null when n is 0. The caller deletes the root, which frees the
// tree. float, double.
template <class T> CKDNode<T, 3>* ConstructKDTree(const CPt3D<T>* points, int n);

} // namespace VOQ
