// 2D point (also a 2D vector) CPt2D<T> and 2D extent CSize2D<T>, with the
// free point functions Distance, Dist2, the three-point Angle and scalar
// multiplication.
//
// Conventions shared by every 2D type of the library:
// - The y axis points down (image rows). Angles are radians and turn
//   counter-clockwise as seen on that plane: a turn by +pi/2 carries the
//   direction (1, 0) into (0, -1); a vector's direction angle is
//   atan2(-v.y, v.x).
// - Arithmetic "in T" means integer arithmetic for int and single precision
//   for float. Results computed in double are stored into int by truncation
//   toward zero and into float by rounding to the nearest float (CoordCast).
// - Instances: int, float and double (Dist2 float only; Angle and
//   operator* float and double).
#pragma once

#include <cmath>
#include <limits>
#include <type_traits>

namespace VOQ {

// Stores a value computed in double into the coordinate type T: truncation
// toward zero for int, rounding to nearest for float, unchanged for double.
// For int a NaN gives 0 and values beyond the 32-bit range are clamped, so
// the conversion is always defined.
template <class T> inline T CoordCast(double v)
{
    if constexpr (std::is_integral_v<T>) {
        if (std::isnan(v)) return 0;
        if (v >= static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
        if (v <= static_cast<double>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
        return static_cast<T>(v);
    } else {
        return static_cast<T>(v);
    }
}

// A plain pair (x, y); an array of points is a contiguous run of x, y pairs.
template <class T> class CPt2D {
public:
    T x;
    T y;

    CPt2D() : x(0), y(0) {}
    CPt2D(T x_, T y_) : x(x_), y(y_) {}
    CPt2D(const CPt2D&) = default;
    CPt2D& operator=(const CPt2D&) = default;

    CPt2D& operator+=(const CPt2D& p)
    {
        x += p.x;
        y += p.y;
        return *this;
    }
    CPt2D& operator-=(const CPt2D& p)
    {
        x -= p.x;
        y -= p.y;
        return *this;
    }
    CPt2D operator+(const CPt2D& p) const { return CPt2D(x + p.x, y + p.y); }
    CPt2D operator-(const CPt2D& p) const { return CPt2D(x - p.x, y - p.y); }

    // Exact comparison: a NaN member never compares equal.
    bool operator==(const CPt2D& p) const { return x == p.x && y == p.y; }
    bool operator!=(const CPt2D& p) const { return !(*this == p); }

    // Row-major order: y first, then x. A NaN in a compared member gives false.
    bool operator<(const CPt2D& p) const { return y < p.y || (y == p.y && x < p.x); }

    // Writes x to c[0] and y to c[1].
    void GetCoord(T* c) const
    {
        c[0] = x;
        c[1] = y;
    }
    void SetPoint(T x_, T y_)
    {
        x = x_;
        y = y_;
    }

    // Turns the point about centre by angle (radians, counter-clockwise on the
    // y-down plane). The angle is reduced into [0, 2*pi); a reduced angle of 0
    // leaves the point untouched; quarter turns use exact sines and cosines.
    // Offsets from the centre are taken in T; the result is stored with
    // CoordCast. Rotating about the point itself leaves it unchanged.
    void Rotate(double angle, const CPt2D& centre);

    // Scales the vector to length 1 (computed in double, stored with
    // CoordCast). A zero (or NaN) length leaves the point unchanged. For int
    // only axis-parallel vectors stay non-zero.
    CPt2D& Normalize();

    // Length and squared length, both members widened to double first.
    double Norm() const { return std::sqrt(NormSq()); }
    double NormSq() const
    {
        const double dx = static_cast<double>(x), dy = static_cast<double>(y);
        return dx * dx + dy * dy;
    }
};

// A plain pair (cx, cy). Any values are legal, negative ones included.
template <class T> class CSize2D {
public:
    T cx;
    T cy;

    CSize2D() : cx(0), cy(0) {}
    CSize2D(T cx_, T cy_) : cx(cx_), cy(cy_) {}
    CSize2D(const CSize2D&) = default;
    CSize2D& operator=(const CSize2D&) = default;

    CSize2D& operator+=(const CSize2D& s)
    {
        cx += s.cx;
        cy += s.cy;
        return *this;
    }
    CSize2D& operator-=(const CSize2D& s)
    {
        cx -= s.cx;
        cy -= s.cy;
        return *this;
    }
    CSize2D operator+(const CSize2D& s) const { return CSize2D(cx + s.cx, cy + s.cy); }
    CSize2D operator-(const CSize2D& s) const { return CSize2D(cx - s.cx, cy - s.cy); }

    bool operator==(const CSize2D& s) const { return cx == s.cx && cy == s.cy; }
    bool operator!=(const CSize2D& s) const { return !(*this == s); }

    void SetSize(T cx_, T cy_)
    {
        cx = cx_;
        cy = cy_;
    }
};

// Euclidean distance; the differences are taken in T, then widened to double.
template <class T> inline double Distance(const CPt2D<T>& p, const CPt2D<T>& q)
{
    const double dx = static_cast<double>(p.x - q.x);
    const double dy = static_cast<double>(p.y - q.y);
    return std::sqrt(dx * dx + dy * dy);
}

// Squared distance (float only): single-precision differences, widened to
// double before squaring.
template <class T> inline double Dist2(const CPt2D<T>& p, const CPt2D<T>& q)
{
    static_assert(std::is_same_v<T, float>, "Dist2 exists for float points only");
    const double dx = static_cast<double>(p.x - q.x);
    const double dy = static_cast<double>(p.y - q.y);
    return dx * dx + dy * dy;
}

// Signed angle at p2 from the arm p1 - p2 to the arm p3 - p2, in [-pi, pi]:
// atan2(cross, dot) of the arms (taken in T, widened to double). It equals the
// direction angle of p1 - p2 minus that of p3 - p2. float and double.
template <class T> double Angle(const CPt2D<T>& p1, const CPt2D<T>& p2, const CPt2D<T>& p3);

namespace detail {
// Keeps the scalar out of template deduction, so 2 * CPt2D<double> works.
template <class T> struct NonDeduced {
    using type = T;
};
} // namespace detail

// Scalar multiplication in T (float and double).
template <class T> inline CPt2D<T> operator*(typename detail::NonDeduced<T>::type s, const CPt2D<T>& p)
{
    return CPt2D<T>(p.x * s, p.y * s);
}
template <class T> inline CPt2D<T> operator*(const CPt2D<T>& p, typename detail::NonDeduced<T>::type s)
{
    return CPt2D<T>(p.x * s, p.y * s);
}

} // namespace VOQ
