// Directed segment CLine2D<T> (int, float, double) from start to end. It also
// carries the infinite line through its ends: LineEqu, GetY and
// PerpendicularFoot work on that line and GetPointAt walks along it beyond the
// ends. A segment whose ends are equal is degenerate (IsValid false).
//
// Below dx = end.x - start.x and dy = end.y - start.y, taken in T. Results
// computed in double are stored with CoordCast (int: truncation toward zero;
// float: rounding). Angles follow the library's convention: radians,
// counter-clockwise on the y-down plane, direction angle atan2(-dy, dx).
#pragma once

#include "voq/geometry2d/Pt2D.h"
#include "voq/geometry2d/Rect.h"

namespace VOQ {

template <class T> class CLine2D {
public:
    CPt2D<T> start;
    CPt2D<T> end;

    CLine2D() : start(), end() {}
    CLine2D(const CPt2D<T>& s, const CPt2D<T>& e) : start(s), end(e) {}
    CLine2D(T x1, T y1, T x2, T y2) : start(x1, y1), end(x2, y2) {}
    CLine2D(const CLine2D&) = default;
    CLine2D& operator=(const CLine2D&) = default;

    bool operator==(const CLine2D& l) const { return start == l.start && end == l.end; }
    bool operator!=(const CLine2D& l) const { return !(*this == l); }

    // True when the ends differ in x or in y.
    bool IsValid() const { return start.x != end.x || start.y != end.y; }

    CPt2D<T> Start() const { return start; }
    CPt2D<T> End() const { return end; }

    // Midpoint: int truncates (start + end) * 0.5 toward zero, so the midpoint
    // of (0, 0)-(-5, -5) is (-2, -2); float and double compute it in T.
    CPt2D<T> Center() const;

    // (smaller x, smaller y, larger x, larger y) of the ends; an axis-parallel
    // segment gives an empty rectangle.
    CRect<T> BoundingRect() const
    {
        return CRect<T>(start.x < end.x ? start.x : end.x, start.y < end.y ? start.y : end.y,
                        start.x < end.x ? end.x : start.x, start.y < end.y ? end.y : start.y);
    }

    // atan2(-dy, dx) in [-pi, pi]; a segment along -x gives -pi, a degenerate
    // one 0.
    double Angle() const;

    double Length() const
    {
        const double dx = static_cast<double>(end.x - start.x);
        const double dy = static_cast<double>(end.y - start.y);
        return std::sqrt(dx * dx + dy * dy);
    }

    void SetLine(T x1, T y1, T x2, T y2)
    {
        start.x = x1;
        start.y = y1;
        end.x = x2;
        end.y = y2;
    }
    void SetLine(const CPt2D<T>& s, const CPt2D<T>& e)
    {
        start = s;
        end = e;
    }
    void SetStart(T x, T y)
    {
        start.x = x;
        start.y = y;
    }
    void SetStart(const CPt2D<T>& p) { start = p; }
    void SetEnd(T x, T y)
    {
        end.x = x;
        end.y = y;
    }
    void SetEnd(const CPt2D<T>& p) { end = p; }

    // Moves both ends by c - Center() (for int from the truncated midpoint).
    void SetCenter(const CPt2D<T>& c);

    void Offset(T dx, T dy)
    {
        start.x += dx;
        start.y += dy;
        end.x += dx;
        end.y += dy;
    }
    void Offset(const CPt2D<T>& d) { Offset(d.x, d.y); }

    // Turns both ends about pivot as CPt2D::Rotate does.
    void Rotate(double a, const CPt2D<T>& pivot);

    // Turns the segment about pivot so that its direction angle becomes a.
    void SetAngle(double a, const CPt2D<T>& pivot);

    // Changes the length to len (below 0 counts as 0). mode (clamped to 0..2):
    // 0 keeps the start, 1 the centre, 2 the end. A degenerate segment is
    // stretched along x (mode 1 leaves it pointing along -x).
    void SetLength(double len, int mode);

    // The point at distance s from the start along the line (s may be negative
    // or beyond the end). False for a degenerate segment, *pt untouched.
    bool GetPointAt(double s, CPt2D<T>* pt) const;

    // y of the infinite line at x. False for a vertical segment, *y untouched.
    bool GetY(T x, T* y) const;

    // The line's equation a*x + b*y = c, not normalised: with
    // k = start.x * end.y - end.x * start.y, (a, b, c) = (dy, -dx, k) when
    // k != 0; for a line through the origin (a, b, c) = (-end.y, end.x, 0), or
    // (-start.y, start.x, 0) when end is the origin. False for a degenerate
    // segment, nothing written.
    bool LineEqu(double* a, double* b, double* c) const;

    // Foot of the perpendicular from p on the infinite line; start for a
    // degenerate segment.
    CPt2D<T> PerpendicularFoot(const CPt2D<T>& p) const;
};

} // namespace VOQ
