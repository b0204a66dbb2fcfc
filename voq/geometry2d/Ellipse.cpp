/*
 * Implements the rotated ellipse: the vector constructor, the focal-distance containment test, the
 * box bounds, rotation, and setting the ellipse from a conic's coefficients, compiled only for
 * double. PtIn relies on DistToFoci, and SetEqu writes all five fields together once every value
 * is finite.
 */
#include "voq/geometry2d/Ellipse.h"

#include <cmath>

#include "voq/geometry2d/RectRot.h"

namespace VOQ {

// Negating v.y measures the angle counter-clockwise on the y-down plane.
template <class T>
CEllipse<T>::CEllipse(const CPt2D<T>& c, const CPt2D<T>& v, double ratio)
    : m_cx(c.x), m_cy(c.y), m_w(0), m_h(0), m_angle(std::atan2(-v.y, v.x))
{
    m_w = 2 * std::sqrt(v.x * v.x + v.y * v.y);
    m_h = m_w * ratio;
}

template <class T> double CEllipse<T>::DistToFoci(const CPt2D<T>& p) const
{
    const CPt2D<T> c(m_cx, m_cy);
    CPt2D<T> f1;
    // Each focus lies half of sqrt(w^2 - h^2) from the centre on the longer axis; for w = 10 and h
    // = 6 that is 4.
    if (m_w > m_h)
        f1 = CPt2D<T>(m_cx + std::sqrt(m_w * m_w - m_h * m_h) * 0.5, m_cy);
    else
        f1 = CPt2D<T>(m_cx, m_cy + std::sqrt(m_h * m_h - m_w * m_w) * 0.5);
    f1.Rotate(m_angle, c);
    // The second focus mirrors the first through the centre.
    const CPt2D<T> f2(2 * m_cx - f1.x, 2 * m_cy - f1.y);
    return Distance(p, f1) + Distance(p, f2);
}

template <class T> int CEllipse<T>::PtIn(const CPt2D<T>& p) const
{
    // Inside means the focal sum is below the length of the longer axis.
    const double m = m_w > m_h ? m_w : m_h;
    const double s = DistToFoci(p);
    if (m < s) return 0;
    if (m > s) return 1;
    return 2;
}

template <class T> CRect<T> CEllipse<T>::BoundingRect() const
{
    const CPt2D<T> c(m_cx, m_cy);
    CPt2D<T> p[4];
    p[0] = CPt2D<T>(m_cx + m_w / 2, m_cy + m_h / 2);
    p[1] = CPt2D<T>(m_cx - m_w / 2, m_cy + m_h / 2);
    p[0].Rotate(m_angle, c);
    p[1].Rotate(m_angle, c);
    // The other two corners mirror the first two through the centre.
    p[2] = CPt2D<T>(2 * m_cx - p[0].x, 2 * m_cy - p[0].y);
    p[3] = CPt2D<T>(2 * m_cx - p[1].x, 2 * m_cy - p[1].y);
    return VOQ::BoundingRect<T>(p, 4);
}

template <class T> void CEllipse<T>::Rotate(double a, const CPt2D<T>& c)
{
    CPt2D<T> ctr(m_cx, m_cy);
    ctr.Rotate(a, c);
    m_cx = ctr.x;
    m_cy = ctr.y;
    m_angle += a;
}

template <class T> bool CEllipse<T>::SetEqu(const double* coef)
{
    const double A = coef[0], B = coef[1], C = coef[2], D = coef[3], E = coef[4];
    // Written as a negated test, so a NaN discriminant is rejected too.
    if (!(4 * A * C - B * B > 0)) return false;

    double a, b, c, d, e, k;
    // Flips the signs so that a > 0; moving the 1 across gives the constant k, which is -1, or +1
    // after the flip.
    if (A > 0) {
        a = A;
        b = B;
        c = C;
        d = D;
        e = E;
        k = -1;
    } else {
        a = -A;
        b = -B;
        c = -C;
        d = -D;
        e = -E;
        k = 1;
    }
    const double q = a * c - 0.25 * b * b;
    // x0 and y0 make the conic's gradient zero: the centre solves 2ax + by + d = 0 and bx + 2cy +
    // e = 0.
    const double x0 = (0.25 * b * e - 0.5 * c * d) / q;
    const double y0 = (0.25 * b * d - 0.5 * a * e) / q;
    const double angle = 0.5 * std::atan2(b, c - a);
    // m is the right-hand side once the conic is written about its centre.
    const double m = a * x0 * x0 + b * x0 * y0 + c * y0 * y0 - k;
    const double cs = std::cos(angle), sn = std::sin(angle);
    // Each axis length comes from the quadratic form evaluated along that axis's unit direction.
    const double w = 2 * std::sqrt(m / (a * cs * cs - b * cs * sn + c * sn * sn));
    const double h = 2 * std::sqrt(m / (a * sn * sn + b * cs * sn + c * cs * cs));
    // An imaginary ellipse (m <= 0) passes the discriminant test but has no
    // real axes; keep the ellipse rather than store NaN or infinite values.
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(w) || !std::isfinite(h)) return false;

    m_cx = x0;
    m_cy = y0;
    m_w = w;
    m_h = h;
    m_angle = angle;
    return true;
}

template class CEllipse<double>;

} // namespace VOQ
