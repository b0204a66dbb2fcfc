/*
 * Classifies a point against the circle by comparing its distance from the centre, found in
 * double, with the radius; compiled for int, float and double circles.
 */
#include "voq/geometry2d/Circle.h"

#include <cmath>

namespace VOQ {

template <class T> int CCircle<T>::PtIn(T x, T y) const
{
    const double dx = static_cast<double>(static_cast<T>(x - m_c.x));
    const double dy = static_cast<double>(static_cast<T>(y - m_c.y));
    const double d = std::sqrt(dx * dx + dy * dy);
    const double r = static_cast<double>(m_r);
    if (d > r) return 0;
    if (r > d) return 1;
    return 2;
}

template class CCircle<int>;
template class CCircle<float>;
template class CCircle<double>;

} // namespace VOQ
