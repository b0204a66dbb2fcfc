/*
 * Implements the non-inline members of CLine2D. Lerp blends the two ends in double by a parameter
 * t (0 at start, 1 at end) and stores the result through CoordCast. SetLength and GetPointAt turn
 * a distance into t by dividing by Length(), so both first reject a degenerate segment. SetAngle
 * turns the segment by the difference between the wanted angle and Angle().
 */
#include "voq/geometry2d/Line2D.h"

#include <cmath>
#include <cstdint>
#include <type_traits>

namespace VOQ {

namespace {

// Products of int coordinates are formed in 64 bits so that large coordinates
// give the true value instead of overflowing; float and double stay in T.
template <class T> using WideT = std::conditional_t<std::is_integral_v<T>, std::int64_t, T>;

// For int the sum a + b is taken in T, then halved in double and truncated by CoordCast.
template <class T> T MidCoord(T a, T b)
{
    if constexpr (std::is_integral_v<T>)
        return CoordCast<T>(static_cast<double>(a + b) * 0.5);
    else
        return (a + b) * static_cast<T>(0.5);
}

// start * (1 - t) + end * t per coordinate, in double.
template <class T> CPt2D<T> Lerp(const CPt2D<T>& s, const CPt2D<T>& e, double t)
{
    const double u = 1 - t;
    return CPt2D<T>(CoordCast<T>(static_cast<double>(s.x) * u + static_cast<double>(e.x) * t),
                    CoordCast<T>(static_cast<double>(s.y) * u + static_cast<double>(e.y) * t));
}

} // namespace

template <class T> CPt2D<T> CLine2D<T>::Center() const
{
    return CPt2D<T>(MidCoord(start.x, end.x), MidCoord(start.y, end.y));
}

template <class T> double CLine2D<T>::Angle() const
{
    const double dx = static_cast<double>(end.x - start.x);
    const double dy = static_cast<double>(end.y - start.y);
    return std::atan2(-dy, dx);
}

template <class T> void CLine2D<T>::SetCenter(const CPt2D<T>& c)
{
    const CPt2D<T> d = c - Center();
    start += d;
    end += d;
}

template <class T> void CLine2D<T>::Rotate(double a, const CPt2D<T>& pivot)
{
    // The pivot may be one of the ends; turning that end about itself leaves
    // it in place, so the other end still sees the original pivot.
    start.Rotate(a, pivot);
    end.Rotate(a, pivot);
}

template <class T> void CLine2D<T>::SetAngle(double a, const CPt2D<T>& pivot) { Rotate(a - Angle(), pivot); }

template <class T> void CLine2D<T>::SetLength(double len, int mode)
{
    if (len < 0) len = 0;
    if (mode < 0) mode = 0;
    if (mode > 2) mode = 2;

    // A degenerate segment has no direction to scale, so len is laid out along x from whichever
    // end the mode keeps.
    if (!IsValid()) {
        const T l = CoordCast<T>(len);
        if (mode == 0) {
            end.x = start.x + l;
        } else if (mode == 1) {
            const T h = CoordCast<T>(len * 0.5);
            start.x = start.x + h;
            end.x = end.x - h;
        } else {
            start.x = start.x - l;
        }
        return;
    }

    // t is the fraction of the current length, so f is the point at distance len from start.
    // Example: (0,0)-(10,0) with len 4 gives t = 0.4 and f = (4,0).
    const double t = len / Length();
    const CPt2D<T> f = Lerp(start, end, t);
    if (mode == 0) {
        end = f;
    } else if (mode == 1) {
        // Each end moves inward by half the excess end - f. In the example h = (3,0), which gives
        // (3,0)-(7,0) with the centre still at 5. For int the halving truncates, so an odd excess
        // leaves the length one unit off.
        CPt2D<T> h = end - f;
        if constexpr (std::is_integral_v<T>) {
            h.x /= 2;
            h.y /= 2;
        } else {
            h.x *= static_cast<T>(0.5);
            h.y *= static_cast<T>(0.5);
        }
        start += h;
        end -= h;
    } else {
        // Shifting start by end - f keeps end fixed: the example gives (6,0)-(10,0).
        start += end - f;
    }
}

template <class T> bool CLine2D<T>::GetPointAt(double s, CPt2D<T>* pt) const
{
    if (!IsValid()) return false;
    *pt = Lerp(start, end, s / Length());
    return true;
}

template <class T> bool CLine2D<T>::GetY(T x, T* y) const
{
    if (start.x == end.x) return false;
    // Example: (0,0)-(4,2) at x = 2 gives 0 + 2 * 2 / 4 = 1.
    const double ox = static_cast<double>(x - start.x);
    const double dy = static_cast<double>(end.y - start.y);
    const double dx = static_cast<double>(end.x - start.x);
    *y = CoordCast<T>(static_cast<double>(start.y) + (ox * dy) / dx);
    return true;
}

template <class T> bool CLine2D<T>::LineEqu(double* a, double* b, double* c) const
{
    if (!IsValid()) return false;
    using W = WideT<T>;
    // k is the cross product of the ends, taken in 64 bits for int. Substituting start into dy*x -
    // dx*y reduces to k, and end does likewise. k = 0 means the line passes through the origin.
    const W k =
        static_cast<W>(start.x) * static_cast<W>(end.y) - static_cast<W>(end.x) * static_cast<W>(start.y);
    if (k != 0) {
        *a = static_cast<double>(end.y - start.y);
        *b = static_cast<double>(start.x - end.x);
        *c = static_cast<double>(k);
    } else {
        // A valid segment has at least one end off the origin. Its normal (-y, x) gives a line
        // through it and the origin: (0,0)-(2,1) gives -x + 2y = 0.
        if (end.x != 0 || end.y != 0) {
            *a = -static_cast<double>(end.y);
            *b = static_cast<double>(end.x);
        } else {
            *a = -static_cast<double>(start.y);
            *b = static_cast<double>(start.x);
        }
        *c = 0;
    }
    return true;
}

template <class T> CPt2D<T> CLine2D<T>::PerpendicularFoot(const CPt2D<T>& p) const
{
    if (!IsValid()) return start;
    const T dx = end.x - start.x, dy = end.y - start.y;
    if constexpr (std::is_integral_v<T>) {
        using W = std::int64_t;
        // t is the projection (p - start)·d / |d|², where den > 0 because the segment is valid.
        // Example: (0,0)-(10,0) with p = (3,5) gives t = 0.3 and the foot (3,0).
        const W num = static_cast<W>(p.x - start.x) * dx + static_cast<W>(p.y - start.y) * dy;
        const W den = static_cast<W>(dx) * dx + static_cast<W>(dy) * dy;
        const double t = static_cast<double>(num) / static_cast<double>(den);
        return CPt2D<T>(start.x + CoordCast<T>(dx * t), start.y + CoordCast<T>(dy * t));
    } else {
        const T t = ((p.x - start.x) * dx + (p.y - start.y) * dy) / (dx * dx + dy * dy);
        return CPt2D<T>(start.x + t * dx, start.y + t * dy);
    }
}

template class CLine2D<int>;
template class CLine2D<float>;
template class CLine2D<double>;

} // namespace VOQ
