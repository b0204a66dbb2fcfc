/*
 * Out-of-line CRegPoly members for float and double: the inscribed radius and its setter through
 * cos(pi / n), the vertex bounds computed from the vertex formula, and rescaling of centre and
 * radius.
 */
#include "voq/geometry2d/RegPoly.h"

#include <cmath>

#include "voq/geometry2d/detail/Arith.h"

namespace VOQ {

using detail::kPi;

template <class T> T CRegPoly<T>::InCirR() const
{
    if (m_n < 3) return 0;
    // Example: n 4 and r 10 give 10 * cos(pi / 4), about 7.07.
    return static_cast<T>(static_cast<double>(m_r) * std::cos(kPi / m_n));
}

template <class T> void CRegPoly<T>::SetInCirR(T r)
{
    if (!(r > 0) || m_n < 3) return;
    m_r = static_cast<T>(static_cast<double>(r) / std::cos(kPi / m_n));
}

template <class T> CRect<T> CRegPoly<T>::BoundingRect() const
{
    if (m_n <= 0) return CRect<T>();
    CRect<T> r;
    for (int k = 0; k < m_n; ++k) {
        // Each vertex offset is computed from the angle and radius in double, then cast to T
        // before the centre is added.
        const double t = m_angle + k * (2 * kPi) / m_n;
        const T ox = static_cast<T>(static_cast<double>(m_r) * std::cos(t));
        const T oy = static_cast<T>(static_cast<double>(m_r) * std::sin(t));
        const T x = m_c.x + ox, y = m_c.y + oy;
        if (k == 0) {
            r = CRect<T>(x, y, x, y);
            continue;
        }
        if (x < r.left) r.left = x;
        if (y < r.top) r.top = y;
        if (x > r.right) r.right = x;
        if (y > r.bottom) r.bottom = y;
    }
    return r;
}

template <class T> void CRegPoly<T>::Rescale(double s, const CPt2D<T>& c)
{
    // T is float or double: the float instance scales its centre in single
    // precision with the factor rounded once.
    const T sf = static_cast<T>(s);
    m_c.x = (m_c.x - c.x) * sf + c.x;
    m_c.y = (m_c.y - c.y) * sf + c.y;
    // The radius is scaled in double, so a negative s leaves a negative radius.
    m_r = static_cast<T>(static_cast<double>(m_r) * s);
}

template class CRegPoly<float>;
template class CRegPoly<double>;

} // namespace VOQ
