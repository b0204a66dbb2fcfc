// Private orientation test of four points with an exact sign, shared by the
// geometry3d sources; not part of the public interface.
//
// Orient3D(a, b, c, d) is the determinant of the rows a - d, b - d, c - d,
// that is (a - d) . ((b - d) x (c - d)): six times the signed volume of the
// tetrahedron, positive when d lies on the side of the plane a, b, c from
// which the three turn clockwise (below a counter-clockwise triangle), and 0
// only when the four points are coplanar.
//
// The sign is exact for finite input whose nonzero coordinates lie between
// 2^-300 and 2^300 in size (float points always do; a caller keeps double
// points there by scaling them by a power of two and taking coordinates far
// below the largest as 0). The exact stages also form products of the
// rounding errors of the coordinate differences, which a coordinate far
// smaller than the others pushes below the range of double, and the sign
// may then be wrong.
// The determinant is evaluated in double with a bound on its rounding
// error, and only where the bound leaves the sign open, in stages up to
// exact sums of non-overlapping doubles (Shewchuk, "Adaptive precision
// floating-point arithmetic and fast robust geometric predicates", 1997).
// The magnitude is the determinant's, rounded.
#pragma once

#include <cmath>

#include "voq/geometry3d/Pt3D.h"

namespace VOQ {
namespace detail {

// The determinant of the rows a - a0, b - b0, c - c0 in stages, with an
// exact sign over the same range; Orient3D(a, b, c, d) is Det3(a, d, b, d,
// c, d). With other pairs it compares volumes exactly
// (Orient3D(a, b, c, p) - Orient3D(a, b, c, q) is Det3(b, a, c, a, q, p))
// or gives a component of a cross product (rows u, v and a unit axis).
// Float points are taken as their exact doubles. A caller that knows a bound
// on the rounding error for all its points (StaticBound) passes it as sure.
// The plain determinant, inline, settles nearly every call: against sure,
// else against the bound from its own products (on nearly flat sets most
// volumes are far below a bound from the whole set's span, but not below
// their own); only the rest goes on to the exact stages (Det3Adaptive).
template <class T>
double Det3Adaptive(const CPt3D<T>& a, const CPt3D<T>& a0, const CPt3D<T>& b, const CPt3D<T>& b0,
                    const CPt3D<T>& c, const CPt3D<T>& c0);

template <class T>
inline double Det3(const CPt3D<T>& a, const CPt3D<T>& a0, const CPt3D<T>& b, const CPt3D<T>& b0,
                   const CPt3D<T>& c, const CPt3D<T>& c0, double sure = 0)
{
    const double adx = static_cast<double>(a.x) - a0.x, ady = static_cast<double>(a.y) - a0.y,
                 adz = static_cast<double>(a.z) - a0.z;
    const double bdx = static_cast<double>(b.x) - b0.x, bdy = static_cast<double>(b.y) - b0.y,
                 bdz = static_cast<double>(b.z) - b0.z;
    const double cdx = static_cast<double>(c.x) - c0.x, cdy = static_cast<double>(c.y) - c0.y,
                 cdz = static_cast<double>(c.z) - c0.z;
    const double bc = bdx * cdy, cb = cdx * bdy, ca = cdx * ady, ac = adx * cdy, ab = adx * bdy,
                 ba = bdx * ady;
    const double det = adz * (bc - cb) + bdz * (ca - ac) + cdz * (ab - ba);
    if (sure > 0 && (det > sure || -det > sure)) return det;
    // Each of the six products of three differences passes through at most
    // eight roundings of relative size 2^-53 (three differences, two
    // products, the minor's difference, two sums), so the error is below
    // 8 * 2^-53 of the permanent to first order; the margin of 2^-40 of that
    // covers the second-order terms and the rounding of the permanent and the
    // bound, and the absolute term the three last products, which alone may
    // fall below the normal range for coordinates in the range above.
    const double permanent = std::abs(adz) * (std::abs(bc) + std::abs(cb)) +
                             std::abs(bdz) * (std::abs(ca) + std::abs(ac)) +
                             std::abs(cdz) * (std::abs(ab) + std::abs(ba));
    if (std::abs(det) > 0x1.0000000001p-50 * permanent + 0x1p-1060) return det;
    // In that range a difference is 0 only when exact, and no product of
    // nonzero ones falls to 0: each of the six terms has a factor 0 (points
    // of a plane parallel to a coordinate plane, say).
    if (permanent == 0) return 0;
    return Det3Adaptive(a, a0, b, b0, c, c0);
}

template <class T>
inline double Orient3D(const CPt3D<T>& a, const CPt3D<T>& b, const CPt3D<T>& c, const CPt3D<T>& d,
                       double sure = 0)
{
    return Det3(a, d, b, d, c, d, sure);
}

// A bound on the rounding error of Orient3D's plain evaluation for points
// whose coordinates differ by at most span (in every axis): its permanent
// is at most 6 span^3.
inline double StaticBound(double span) { return 0x1.01p-50 * 6 * span * span * span; }

} // namespace detail
} // namespace VOQ
