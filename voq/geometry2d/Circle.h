// Circle CCircle<T> (int, float, double): a centre and a radius.
//
// Rotate follows CPt2D::Rotate (int truncates toward zero, float rounds).
// Containment is exact, without tolerance: an int point is on the circle only
// when its distance is exactly the radius, as (3, 4) on radius 5 about (0, 0).
// Sums and differences are taken in T; for int they are 32-bit and
// unguarded, so coordinates must stay well inside that range.
#pragma once

#include "voq/geometry2d/Pt2D.h"
#include "voq/geometry2d/Rect.h"

namespace VOQ {

template <class T> class CCircle {
public:
    CCircle() : m_c(), m_r(0) {}
    CCircle(const CPt2D<T>& c, T r) : m_c(c), m_r(r) {}
    CCircle(T x, T y, T r) : m_c(x, y), m_r(r) {}
    CCircle(const CCircle&) = default;
    CCircle& operator=(const CCircle&) = default;

    CPt2D<T> Center() const { return m_c; }
    T Radius() const { return m_r; }
    void SetCenter(T x, T y)
    {
        m_c.x = x;
        m_c.y = y;
    }
    void SetCenter(const CPt2D<T>& c) { m_c = c; }
    void SetRadius(T r) { m_r = r; }

    // (x - r, y - r, x + r, y + r); for int no +1 is added.
    CRect<T> BoundingRect() const { return CRect<T>(m_c.x - m_r, m_c.y - m_r, m_c.x + m_r, m_c.y + m_r); }

    void Offset(T dx, T dy)
    {
        m_c.x += dx;
        m_c.y += dy;
    }
    void Offset(const CPt2D<T>& d) { Offset(d.x, d.y); }

    // Turns the centre about c; the radius stays.
    void Rotate(double a, const CPt2D<T>& c) { m_c.Rotate(a, c); }

    // 0 outside, 1 inside, 2 on the circle. The offset from the centre is
    // taken in T, the distance in double.
    int PtIn(T x, T y) const;
    int PtIn(const CPt2D<T>& p) const { return PtIn(p.x, p.y); }

private:
    CPt2D<T> m_c;
    T m_r;
};

} // namespace VOQ
