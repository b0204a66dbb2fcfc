// CLine3D<T>: a segment from start to end, instantiated for int and float.
//
// A segment whose two points coincide is degenerate but legal. Lengths are
// measured by summing the squared coordinate differences in T (32-bit int for
// int segments) and taking the square root in double. Results that involve a
// double factor are computed in double and converted to T (int truncates
// toward zero). Nothing reports failure except GetPointAt.
#pragma once

#include "voq/geometry3d/Cube.h"
#include "voq/geometry3d/Pt3D.h"

namespace VOQ {

template <class T> class CLine3D {
public:
    CPt3D<T> start;
    CPt3D<T> end;

    CLine3D() {}
    CLine3D(T x0, T y0, T z0, T x1, T y1, T z1) : start(x0, y0, z0), end(x1, y1, z1) {}
    CLine3D(const CPt3D<T>& s, const CPt3D<T>& e) : start(s), end(e) {}
    CLine3D(const CLine3D&) = default;
    CLine3D& operator=(const CLine3D&) = default;

    bool operator==(const CLine3D& o) const { return start == o.start && end == o.end; }
    bool operator!=(const CLine3D& o) const { return !(*this == o); }

    // True when start and end differ in at least one coordinate.
    bool IsValid() const { return start != end; }
    CPt3D<T> Start() const { return start; }
    CPt3D<T> End() const { return end; }

    // Midpoint: float (start + end) * 0.5 in float; int the truncated half of
    // the int sums.
    CPt3D<T> Center() const;
    // Box of the least and greatest coordinates of the two points.
    CCube<T> BoundingCube() const;
    double Length() const;

    void SetLine(T x0, T y0, T z0, T x1, T y1, T z1)
    {
        start.SetPoint(x0, y0, z0);
        end.SetPoint(x1, y1, z1);
    }
    void SetLine(const CPt3D<T>& s, const CPt3D<T>& e)
    {
        start = s;
        end = e;
    }
    void SetStart(T x, T y, T z) { start.SetPoint(x, y, z); }
    void SetStart(const CPt3D<T>& s) { start = s; }
    void SetEnd(T x, T y, T z) { end.SetPoint(x, y, z); }
    void SetEnd(const CPt3D<T>& e) { end = e; }

    // Moves both points so that Center() becomes c.
    void SetCenter(const CPt3D<T>& c);
    void Offset(T dx, T dy, T dz);
    void Offset(const CPt3D<T>& p) { Offset(p.x, p.y, p.z); }

    // Sets the length (a negative one counts as 0) keeping the start (mode 0),
    // the midpoint (mode 1) or the end (mode 2); other modes are clamped to
    // 0..2. A degenerate segment is laid out along the x axis.
    void SetLength(double length, int mode);

    // Writes the point at distance dist from the start toward the end (not
    // clamped: negative or beyond the end is allowed). False, out untouched,
    // for a degenerate segment.
    bool GetPointAt(double dist, CPt3D<T>* out) const;

    // Scales both points about c per axis; negative factors mirror.
    void Rescale(double sx, double sy, double sz, const CPt3D<T>& c);
    // Rotates both points as CPt3D<T>::Rotate (m, c) does.
    void Rotate(const double m[9], const CPt3D<T>& c);

    // Foot of the perpendicular from p on the infinite line through the
    // segment; the start for a degenerate segment.
    CPt3D<T> PerpendicularFoot(const CPt3D<T>& p) const;
};

} // namespace VOQ
