// Rotated ellipse CEllipse<double>: a centre, the full length of the axis
// along the angle (width), the full length of the perpendicular axis (height)
// and the angle of the width axis (radians, counter-clockwise on the y-down
// plane, stored unreduced). Either axis may be the longer one. Rotations
// follow CPt2D::Rotate.
//
// Instances: double only.
#pragma once

#include "voq/geometry2d/Pt2D.h"
#include "voq/geometry2d/Rect.h"

namespace VOQ {

template <class T> class CEllipse {
public:
    CEllipse() : m_cx(0), m_cy(0), m_w(0), m_h(0), m_angle(0) {}
    CEllipse(T x, T y, T w, T h, double a) : m_cx(x), m_cy(y), m_w(w), m_h(h), m_angle(a) {}
    CEllipse(const CPt2D<T>& c, T w, T h, double a) : m_cx(c.x), m_cy(c.y), m_w(w), m_h(h), m_angle(a) {}
    // Width s.cx, height s.cy.
    CEllipse(const CPt2D<T>& c, const CSize2D<T>& s, double a)
        : m_cx(c.x), m_cy(c.y), m_w(s.cx), m_h(s.cy), m_angle(a)
    {}
    // v runs from the centre to the end of the width axis: width 2 |v|,
    // angle atan2(-v.y, v.x), height width * ratio.
    CEllipse(const CPt2D<T>& c, const CPt2D<T>& v, double ratio);
    CEllipse(const CEllipse&) = default;
    CEllipse& operator=(const CEllipse&) = default;

    CPt2D<T> Center() const { return CPt2D<T>(m_cx, m_cy); }
    T Width() const { return m_w; }
    T Height() const { return m_h; }
    double Angle() const { return m_angle; }

    void SetCenter(T x, T y)
    {
        m_cx = x;
        m_cy = y;
    }
    void SetCenter(const CPt2D<T>& c)
    {
        m_cx = c.x;
        m_cy = c.y;
    }
    void SetWidth(T w) { m_w = w; }
    void SetHeight(T h) { m_h = h; }
    void SetAngle(double a) { m_angle = a; }

    // Sum of the distances from p to the two foci (which lie on the longer
    // axis; both at the centre for a circle).
    double DistToFoci(const CPt2D<T>& p) const;

    // 0 outside, 1 inside, 2 on the ellipse: DistToFoci compared exactly with
    // the longer axis.
    int PtIn(T x, T y) const { return PtIn(CPt2D<T>(x, y)); }
    int PtIn(const CPt2D<T>& p) const;

    // Axis-aligned bounds of the rotated width-by-height box; tight only at
    // quarter-turn angles.
    CRect<T> BoundingRect() const;

    void Offset(T dx, T dy)
    {
        m_cx += dx;
        m_cy += dy;
    }
    void Offset(const CPt2D<T>& d) { Offset(d.x, d.y); }

    // Turns the centre about c by a, then adds a (unreduced) to the angle.
    void Rotate(double a, const CPt2D<T>& c);

    // Takes the ellipse of the conic A x^2 + B xy + C y^2 + D x + E y = 1 from
    // coef[0..4] = A, B, C, D, E; the width found is the longer axis. False,
    // with the ellipse unchanged, when 4AC - B^2 <= 0 or the conic has no real
    // ellipse (an axis length that is not a finite number).
    bool SetEqu(const double* coef);

private:
    T m_cx;
    T m_cy;
    T m_w;
    T m_h;
    double m_angle;
};

} // namespace VOQ
