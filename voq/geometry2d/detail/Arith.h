// Private arithmetic shared by the geometry2d sources; not part of the
// public interface.

#pragma once

#include <cmath>
#include <type_traits>

#include "voq/geometry2d/Pt2D.h"

namespace VOQ {
namespace detail {

constexpr double kPi = 3.141592653589793;
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kThreeHalfPi = 4.71238898038469;
constexpr double kTwoPi = 6.283185307179586;

// Angle reduced into [0, 2 pi).
inline double ReduceAngle(double a)
{
    double r = std::fmod(a, kTwoPi);
    if (r < 0) r += kTwoPi;
    return r;
}

// Half away from zero, then truncation toward zero (clamped to the int range).
inline int RoundHalfAway(double v) { return CoordCast<int>(v > 0 ? v + 0.5 : v - 0.5); }

// Half of a coordinate: integer division for integer types.
template <class T> inline T Half(T v)
{
    if constexpr (std::is_integral_v<T>)
        return v / 2;
    else
        return v * static_cast<T>(0.5);
}

// Coordinate difference, widened to double. Integer differences are formed
// in 64 bits so they stay exact where 32 bits would overflow; floating-point
// ones in the coordinate type, as the callers' results are defined that way.
template <class T> inline double Dif(T a, T b)
{
    if constexpr (std::is_integral_v<T>)
        return static_cast<double>(static_cast<long long>(a) - static_cast<long long>(b));
    else
        return static_cast<double>(a - b);
}

// Squared distance of two points, from the widened differences.
template <class T> inline double Sq2(const CPt2D<T>& p, const CPt2D<T>& q)
{
    double dx = Dif(p.x, q.x), dy = Dif(p.y, q.y);
    return dx * dx + dy * dy;
}

} // namespace detail
} // namespace VOQ
