/*
 * Implements CLine3D's midpoint, bounds, length, moves, resizing, point at a distance, scaling,
 * rotation and perpendicular foot. The helpers Lerp, AddLength and ScaleAbout do their arithmetic
 * in double and convert back to T. SetLength and GetPointAt both place a point by interpolating
 * with the ratio of a target distance to Length(), so they require a non-degenerate segment and
 * fall back otherwise.
 */
#include "voq/geometry3d/Line3D.h"

#include <cmath>
#include <type_traits>

#include "voq/geometry2d/detail/Arith.h"

namespace VOQ {

namespace {

using detail::Half;

// start (1 - t) + end t per coordinate in double, converted to T.
template <class T> CPt3D<T> Lerp(const CPt3D<T>& s, const CPt3D<T>& e, double t)
{
    return CPt3D<T>(static_cast<T>(s.x * (1 - t) + e.x * t), static_cast<T>(s.y * (1 - t) + e.y * t),
                    static_cast<T>(s.z * (1 - t) + e.z * t));
}

// q + L on one coordinate: for int the amount is truncated before the add.
template <class T> T AddLength(T q, double L)
{
    // For int the amount is truncated first: q=3, L=2.7 gives 5, whereas float gives 5.7.
    if constexpr (std::is_integral<T>::value)
        return q + static_cast<T>(L);
    else
        return static_cast<T>(q + L);
}

// The offset from c is taken in T and scaled in double. For example, v=5, c=1, s=-1 gives d=4 and
// the result -3, a mirror of v about c.
template <class T> T ScaleAbout(T v, T c, double s)
{
    const T d = v - c;
    return static_cast<T>(c + d * s);
}

} // namespace

template <class T> CPt3D<T> CLine3D<T>::Center() const
{
    // The int sum is halved in double, then truncated toward zero: 1 and -4 give -1.5, so -1.
    if constexpr (std::is_integral<T>::value)
        return CPt3D<T>(static_cast<T>((start.x + end.x) * 0.5), static_cast<T>((start.y + end.y) * 0.5),
                        static_cast<T>((start.z + end.z) * 0.5));
    else
        return CPt3D<T>((start.x + end.x) * static_cast<T>(0.5), (start.y + end.y) * static_cast<T>(0.5),
                        (start.z + end.z) * static_cast<T>(0.5));
}

template <class T> CCube<T> CLine3D<T>::BoundingCube() const
{
    CCube<T> c(start, end);
    c.Regularize();
    return c;
}

template <class T> double CLine3D<T>::Length() const
{
    const T dx = end.x - start.x, dy = end.y - start.y, dz = end.z - start.z;
    const T sum = dx * dx + dy * dy + dz * dz;
    return std::sqrt(static_cast<double>(sum));
}

template <class T> void CLine3D<T>::SetCenter(const CPt3D<T>& c) { Offset(c - Center()); }

template <class T> void CLine3D<T>::Offset(T dx, T dy, T dz)
{
    const CPt3D<T> d(dx, dy, dz);
    start += d;
    end += d;
}

template <class T> void CLine3D<T>::SetLength(double length, int mode)
{
    const double L = length < 0 ? 0.0 : length;
    if (mode < 0) mode = 0;
    if (mode > 2) mode = 2;

    // With no direction to follow, the length is laid along x from start.x. In mode 1, from x=10
    // with L=4, start becomes 12 and end 8.
    if (!IsValid()) {
        const T qx = start.x;
        if (mode == 0) {
            end.x = AddLength(qx, L);
        } else if (mode == 1) {
            start.x = AddLength(qx, L * 0.5);
            end.x = AddLength(qx, -(L * 0.5));
        } else {
            start.x = AddLength(qx, -L);
        }
        return;
    }

    // P lies at distance L from the start along the segment. For example, 0 to 10 on x with L=4
    // gives P=4, so mode 0 yields 0..4 and mode 2 moves the start by 6 to give 6..10.
    const CPt3D<T> P = Lerp(start, end, L / Length());
    if (mode == 0) {
        end = P;
    } else if (mode == 1) {
        // h is the excess beyond the new length, and each end moves inward by Half of it, keeping
        // the midpoint.
        const CPt3D<T> h = end - P;
        const CPt3D<T> H(Half(h.x), Half(h.y), Half(h.z));
        start += H;
        end -= H;
    } else {
        start += end - P;
    }
}

template <class T> bool CLine3D<T>::GetPointAt(double dist, CPt3D<T>* out) const
{
    if (!IsValid()) return false;
    *out = Lerp(start, end, dist / Length());
    return true;
}

template <class T> void CLine3D<T>::Rescale(double sx, double sy, double sz, const CPt3D<T>& c)
{
    for (CPt3D<T>* p : {&start, &end}) {
        p->x = ScaleAbout(p->x, c.x, sx);
        p->y = ScaleAbout(p->y, c.y, sy);
        p->z = ScaleAbout(p->z, c.z, sz);
    }
}

template <class T> void CLine3D<T>::Rotate(const double m[9], const CPt3D<T>& c)
{
    start.Rotate(m, c);
    end.Rotate(m, c);
}

template <class T> CPt3D<T> CLine3D<T>::PerpendicularFoot(const CPt3D<T>& p) const
{
    if (!IsValid()) return start;
    const CPt3D<T> Dt = end - start, Pt = p - start;
    const double Dx = Dt.x, Dy = Dt.y, Dz = Dt.z;
    // f is the projection ratio (Pt·D)/(D·D). For example, from (0,0,0) to (4,0,0) with p=(1,3,0),
    // f=0.25 and the foot is (1,0,0).
    const double f =
        (static_cast<double>(Pt.x) * Dx + static_cast<double>(Pt.y) * Dy + static_cast<double>(Pt.z) * Dz) /
        (Dx * Dx + Dy * Dy + Dz * Dz);
    // For int, each offset is truncated before it is added to start.
    return CPt3D<T>(start.x + static_cast<T>(Dx * f), start.y + static_cast<T>(Dy * f),
                    start.z + static_cast<T>(Dz * f));
}

template class CLine3D<int>;
template class CLine3D<float>;

} // namespace VOQ
