// Private orientation test of four points with an exact sign, shared by the
// geometry3d sources; not part of the public interface.
//
// Orient3D(a, b, c, d) is the determinant of the rows a - d, b - d, c - d,
// that is (a - d) . ((b - d) x (c - d)): six times the signed volume of the
// tetrahedron, positive when d lies on the side of the plane a, b, c from
// which the three turn clockwise (below a counter-clockwise triangle), and 0
// only when the four points are coplanar. Each point is three doubles
// (x, y, z).
//
// The sign is exact for finite input as long as no product of three
// coordinate differences overflows or falls below the smallest normal
// double (scale the points by a power of two beforehand to keep them in
// range): the determinant is evaluated in double with a bound on its
// rounding error, and only where the bound leaves the sign open, again
// exactly as a sum of non-overlapping doubles (Shewchuk, "Adaptive
// precision floating-point arithmetic and fast robust geometric
// predicates", 1997). The magnitude is the determinant's, rounded.
#pragma once

namespace VOQ {
namespace detail {

double Orient3D(const double* a, const double* b, const double* c, const double* d);

} // namespace detail
} // namespace VOQ
