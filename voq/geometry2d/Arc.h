// Circular arc CArc<double> and circular sector CFan<double>.
//
// An arc is a centre, a radius and two angles (radians, counter-clockwise on
// the y-down plane; the direction of p seen from c is atan2(-(p.y - c.y),
// p.x - c.x)). It runs from the start angle counter-clockwise to the end
// angle. The angles are stored as given; every computation reduces them into
// [0, 2*pi), so a reduced start equal to the reduced end is a sweep of 0 (a
// full turn cannot be expressed). Rotations follow CPt2D::Rotate.
//
// A sector (CFan) is the region bounded by the arc and its two radii. It has
// no fields of its own.
//
// Instances: double only.
#pragma once

#include "voq/geometry2d/Pt2D.h"
#include "voq/geometry2d/Rect.h"

namespace VOQ {

template <class T> class CArc {
public:
    CArc() : m_cx(0), m_cy(0), m_r(0), m_start(0), m_end(0) {}
    CArc(const CPt2D<T>& c, T r, double start, double end)
        : m_cx(c.x), m_cy(c.y), m_r(r), m_start(start), m_end(end)
    {}
    CArc(T x, T y, T r, double start, double end) : m_cx(x), m_cy(y), m_r(r), m_start(start), m_end(end) {}
    CArc(const CArc&) = default;
    CArc& operator=(const CArc&) = default;

    CPt2D<T> Center() const { return CPt2D<T>(m_cx, m_cy); }
    T Radius() const { return m_r; }
    double StartAngle() const { return m_start; }
    double EndAngle() const { return m_end; }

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
    void SetRadius(T r) { m_r = r; }
    void SetStartAngle(double a) { m_start = a; }
    void SetEndAngle(double a) { m_end = a; }

    // The sweep from start to end, in [0, 2*pi).
    double ArcAngle() const;
    // ArcAngle() * radius.
    double ArcLength() const { return ArcAngle() * m_r; }

    // (centre x + radius, centre y) turned about the centre by the start (end)
    // angle.
    CPt2D<T> StartPoint() const;
    CPt2D<T> EndPoint() const;

    // The radius becomes the distance from the centre to p and the start
    // (end) angle p's direction, in [-pi, pi]; the other angle and the centre
    // stay, so the other end point moves with the radius.
    void SetStartPoint(const CPt2D<T>& p);
    void SetEndPoint(const CPt2D<T>& p);

    // Bounds of the end points and of the axis extremes (top, left, bottom,
    // right) that lie strictly inside the sweep. A sweep of 0 gives the single
    // start point.
    CRect<T> BoundingRect() const;

    void Offset(T dx, T dy)
    {
        m_cx += dx;
        m_cy += dy;
    }
    void Offset(const CPt2D<T>& d) { Offset(d.x, d.y); }

    // Turns the centre about c by a, then adds a (unreduced) to both angles.
    void Rotate(double a, const CPt2D<T>& c);

private:
    T m_cx;
    T m_cy;
    T m_r;
    double m_start;
    double m_end;
};

template <class T> class CFan : public CArc<T> {
public:
    CFan() = default;
    CFan(const CPt2D<T>& c, T r, double start, double end) : CArc<T>(c, r, start, end) {}
    CFan(T x, T y, T r, double start, double end) : CArc<T>(x, y, r, start, end) {}
    CFan(const CFan&) = default;
    CFan& operator=(const CFan&) = default;

    // The arc's bounds widened to include the centre.
    CRect<T> BoundingRect() const;

    // Position of a point against the sector, exact comparisons:
    //   0 outside (farther than the radius, or outside the sweep)
    //   1 inside (nearer than the radius, strictly inside the sweep)
    //   2 on the arc, strictly inside the sweep
    //   3 on the start radius, nearer than the radius
    //   4 on the end radius, nearer than the radius
    //   5 at the arc's start point
    //   6 at the arc's end point
    //   7 at the centre
    // A sector of sweep 0 has no interior: only 0, 3, 5 and 7 occur.
    int PtIn(T x, T y) const;
    int PtIn(const CPt2D<T>& p) const { return PtIn(p.x, p.y); }
};

} // namespace VOQ
