/*
 * Implements the out-of-line CPt2D members Rotate and Normalize and the free Angle, instanced for
 * the coordinate types. Rotate reduces the angle through detail::ReduceAngle, turns the offset
 * from the centre in double, and stores the result with CoordCast.
 */
#include "voq/geometry2d/Pt2D.h"

#include <cmath>

#include "voq/geometry2d/detail/Arith.h"

namespace VOQ {

using detail::kHalfPi;
using detail::kPi;
using detail::kThreeHalfPi;

template <class T> void CPt2D<T>::Rotate(double angle, const CPt2D& centre)
{
    const double r = detail::ReduceAngle(angle);
    // A reduced angle of zero returns before any conversion, so the point keeps its exact value.
    if (r == 0) return;

    // Quarter turns are exact so that repeated right-angle turns of integer
    // geometry never drift.
    double s, c;
    if (r == kHalfPi) {
        s = 1;
        c = 0;
    } else if (r == kPi) {
        s = 0;
        c = -1;
    } else if (r == kThreeHalfPi) {
        s = -1;
        c = 0;
    } else {
        s = std::sin(r);
        c = std::cos(r);
    }

    // Read the centre completely first: it may alias this point.
    const T cx = centre.x, cy = centre.y;
    // The offset is formed in T and then widened. With s = 1 and c = 0, the offset (1, 0) gives nx
    // = cx and ny = cy - 1, so (1, 0) becomes (0, -1) as on the y-down plane.
    const double dx = static_cast<double>(static_cast<T>(x - cx));
    const double dy = static_cast<double>(static_cast<T>(y - cy));
    const double nx = static_cast<double>(cx) + (c * dx + s * dy);
    const double ny = static_cast<double>(cy) + (c * dy - s * dx);
    x = CoordCast<T>(nx);
    y = CoordCast<T>(ny);
}

template <class T> CPt2D<T>& CPt2D<T>::Normalize()
{
    const double len = Norm();
    // A zero length would divide by zero, and a NaN length fails the test, so both leave the point
    // as it is.
    if (len > 0) {
        x = CoordCast<T>(static_cast<double>(x) / len);
        y = CoordCast<T>(static_cast<double>(y) / len);
    }
    return *this;
}

template <class T> double Angle(const CPt2D<T>& p1, const CPt2D<T>& p2, const CPt2D<T>& p3)
{
    const double ax = static_cast<double>(p1.x - p2.x), ay = static_cast<double>(p1.y - p2.y);
    const double bx = static_cast<double>(p3.x - p2.x), by = static_cast<double>(p3.y - p2.y);
    // For example, p1 = (1, 0), p2 = (0, 0), p3 = (0, 1) give cross 1 and dot 0, so the angle is
    // pi/2.
    return std::atan2(ax * by - ay * bx, ax * bx + ay * by);
}

template class CPt2D<int>;
template class CPt2D<float>;
template class CPt2D<double>;

template class CSize2D<int>;
template class CSize2D<float>;
template class CSize2D<double>;

template double Angle<float>(const CPt2D<float>&, const CPt2D<float>&, const CPt2D<float>&);
template double Angle<double>(const CPt2D<double>&, const CPt2D<double>&, const CPt2D<double>&);

} // namespace VOQ
