/*
 * Implements the angle geometry of CArc and CFan. Every query reduces the stored angles into [0,
 * 2*pi) and builds points by turning the centre-plus-radius point with CPt2D::Rotate, so PointAt,
 * BoundingRect and PtIn all follow one angle convention.
 */
#include "voq/geometry2d/Arc.h"

#include <cmath>

#include "voq/geometry2d/RectRot.h"
#include "voq/geometry2d/detail/Arith.h"

namespace VOQ {

namespace {

using detail::kHalfPi;
using detail::kPi;
using detail::kThreeHalfPi;
using detail::kTwoPi;

using detail::ReduceAngle;

template <class T> CPt2D<T> PointAt(T cx, T cy, T r, double angle)
{
    CPt2D<T> p(cx + r, cy);
    p.Rotate(angle, CPt2D<T>(cx, cy));
    return p;
}

// Strictly inside the counter-clockwise sweep from s to e (both reduced).
bool InSweep(double t, double s, double e) { return (t - e) * ((t - s) * (e - s)) < 0; }

} // namespace

template <class T> double CArc<T>::ArcAngle() const { return ReduceAngle(m_end - m_start); }

template <class T> CPt2D<T> CArc<T>::StartPoint() const { return PointAt(m_cx, m_cy, m_r, m_start); }

template <class T> CPt2D<T> CArc<T>::EndPoint() const { return PointAt(m_cx, m_cy, m_r, m_end); }

template <class T> void CArc<T>::SetStartPoint(const CPt2D<T>& p)
{
    const double dx = p.x - m_cx, dy = p.y - m_cy;
    m_r = std::sqrt(dx * dx + dy * dy);
    // The direction uses atan2(-dy, dx) because y grows downward; the angle is stored unreduced,
    // in [-pi, pi].
    m_start = std::atan2(-dy, dx);
}

template <class T> void CArc<T>::SetEndPoint(const CPt2D<T>& p)
{
    const double dx = p.x - m_cx, dy = p.y - m_cy;
    m_r = std::sqrt(dx * dx + dy * dy);
    m_end = std::atan2(-dy, dx);
}

template <class T> CRect<T> CArc<T>::BoundingRect() const
{
    const double s = ReduceAngle(m_start), e = ReduceAngle(m_end);
    CPt2D<T> pts[6];
    int n = 0;
    pts[n++] = PointAt(m_cx, m_cy, m_r, s);
    pts[n++] = PointAt(m_cx, m_cy, m_r, e);
    const double dirs[4] = {kHalfPi, kPi, kThreeHalfPi, kTwoPi};
    const CPt2D<T> extremes[4] = {CPt2D<T>(m_cx + 0, m_cy - m_r), CPt2D<T>(m_cx - m_r, m_cy + 0),
                                  CPt2D<T>(m_cx + 0, m_cy + m_r), CPt2D<T>(m_cx + m_r, m_cy)};
    // InSweep's product is negative for t strictly between s and e when s < e, and for t above s
    // or below e when s > e (a sweep across 0). Direction 0 is tested as 2*pi, so with s = 3*pi/2
    // and e = pi/2 the right extreme counts.
    for (int i = 0; i < 4; ++i)
        if (InSweep(dirs[i], s, e)) pts[n++] = extremes[i];
    return VOQ::BoundingRect<T>(pts, n);
}

template <class T> void CArc<T>::Rotate(double a, const CPt2D<T>& c)
{
    CPt2D<T> ctr(m_cx, m_cy);
    ctr.Rotate(a, c);
    m_cx = ctr.x;
    m_cy = ctr.y;
    m_start += a;
    m_end += a;
}

template <class T> CRect<T> CFan<T>::BoundingRect() const
{
    CRect<T> r = CArc<T>::BoundingRect();
    const CPt2D<T> c = this->Center();
    if (c.x < r.left) r.left = c.x;
    if (c.x > r.right) r.right = c.x;
    if (c.y < r.top) r.top = c.y;
    if (c.y > r.bottom) r.bottom = c.y;
    return r;
}

template <class T> int CFan<T>::PtIn(T x, T y) const
{
    const CPt2D<T> c = this->Center();
    // The centre is tested first, so atan2 is never asked for the direction of a zero vector.
    if (x == c.x && y == c.y) return 7;
    const double dx = x - c.x, dy = y - c.y;
    const double d = std::sqrt(dx * dx + dy * dy);
    const double r = this->Radius();
    if (d > r) return 0;
    double phi = std::atan2(-dy, dx);
    // A negative phi is raised by a turn to meet the range of the reduced angles, so the exact
    // comparisons below can match.
    if (phi < 0) phi += kTwoPi;
    const double s = ReduceAngle(this->StartAngle()), e = ReduceAngle(this->EndAngle());
    const bool on = (d == r);
    // The radius cases are decided by exact equality with the reduced angles; a point off by
    // rounding falls to the sweep test or to 0.
    if (phi == s) return on ? 5 : 3;
    if (phi == e) return on ? 6 : 4;
    if (InSweep(phi, s, e)) return on ? 2 : 1;
    return 0;
}

template class CArc<double>;
template class CFan<double>;

} // namespace VOQ
