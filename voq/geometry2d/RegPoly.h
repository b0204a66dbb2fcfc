// Regular polygon CRegPoly<T> (float, double): vertex count n, centre,
// circumradius and the angle of vertex 0. No vertices are stored. Vertex k
// lies at (cx + r cos(t_k), cy + r sin(t_k)) with t_k = angle + k 2 pi / n;
// note the + on y: the vertices run clockwise on the y-down screen. Nothing
// is validated: n may be below 3 and the radius 0 or negative.
#pragma once

#include "voq/geometry2d/Pt2D.h"
#include "voq/geometry2d/Rect.h"

namespace VOQ {

template <class T> class CRegPoly {
public:
    CRegPoly() : m_n(0), m_c(), m_r(0), m_angle(0) {}
    CRegPoly(int n, const CPt2D<T>& c, T r, double angle) : m_n(n), m_c(c), m_r(r), m_angle(angle) {}
    CRegPoly(const CRegPoly&) = default;
    CRegPoly& operator=(const CRegPoly&) = default;

    int NumVtx() const { return m_n; }
    CPt2D<T> Center() const { return m_c; }
    T Radius() const { return m_r; }
    double Angle() const { return m_angle; }

    void SetNumVtx(int n) { m_n = n; }
    void SetCenter(const CPt2D<T>& c) { m_c = c; }
    void SetRadius(T r) { m_r = r; }
    void SetAngle(double a) { m_angle = a; }

    // Inscribed-circle radius r cos(pi / n); 0 when n < 3.
    T InCirR() const;
    // Sets the circumradius to r / cos(pi / n); nothing when r <= 0 or n < 3.
    void SetInCirR(T r);

    // Bounds of the n vertices; (0, 0, 0, 0) when n <= 0.
    CRect<T> BoundingRect() const;

    void Offset(T dx, T dy)
    {
        m_c.x += dx;
        m_c.y += dy;
    }
    void Offset(const CPt2D<T>& d) { Offset(d.x, d.y); }

    // Centre c + (centre - c) s, radius r s; count and angle stay.
    void Rescale(double s, const CPt2D<T>& c);

    // Turns the centre about c as CPt2D::Rotate does, then adds a (unreduced)
    // to the angle.
    void Rotate(double a, const CPt2D<T>& c)
    {
        m_c.Rotate(a, c);
        m_angle += a;
    }

private:
    int m_n;
    CPt2D<T> m_c;
    T m_r;
    double m_angle;
};

} // namespace VOQ
