/*
 * Keeps the knots of a natural cubic spline as parallel x and y vectors, and the second derivative
 * at each knot in m_d2x and m_d2y. The knot index is the curve parameter, so segment i runs from
 * knot i at t = 0 to knot i + 1 at t = 1. Edits call Invalidate. GetPointAt and EstLength rerun
 * CalcNCSpl whenever m_d2x is empty, which is why they are not const.
 */
#include "voq/geometry2d/NCSpl.h"

#include <cmath>
#include <cstddef>
#include <type_traits>

namespace VOQ {

template <class T> void CNCSpl<T>::AddKnot(const CPt2D<T>& p)
{
    m_x.push_back(p.x);
    m_y.push_back(p.y);
    Invalidate();
}

template <class T> void CNCSpl<T>::SetKnot(int i, const CPt2D<T>& p)
{
    if (i < 0 || i >= Count()) return;
    m_x[i] = p.x;
    m_y[i] = p.y;
    Invalidate();
}

template <class T> void CNCSpl<T>::InsertKnot(int i, const CPt2D<T>& p)
{
    if (i < 0 || i > Count()) return;
    m_x.insert(m_x.begin() + i, p.x);
    m_y.insert(m_y.begin() + i, p.y);
    Invalidate();
}

template <class T> void CNCSpl<T>::RemoveKnot(int i)
{
    if (i < 0 || i >= Count()) return;
    m_x.erase(m_x.begin() + i);
    m_y.erase(m_y.begin() + i);
    Invalidate();
}

template <class T> void CNCSpl<T>::Clear()
{
    m_x.clear();
    m_y.clear();
    m_d2x.clear();
    m_d2y.clear();
}

template <class T> CPt2D<T> CNCSpl<T>::Center() const
{
    const int n = Count();
    if (n == 0) return CPt2D<T>();
    double sx = 0, sy = 0;
    for (int i = 0; i < n; ++i) {
        sx += static_cast<double>(m_x[i]);
        sy += static_cast<double>(m_y[i]);
    }
    return CPt2D<T>(CoordCast<T>(sx / n), CoordCast<T>(sy / n));
}

template <class T> void CNCSpl<T>::Offset(T dx, T dy)
{
    // No Invalidate here: a shift leaves every second difference, and so the second derivatives,
    // unchanged.
    for (auto& v : m_x) v += dx;
    for (auto& v : m_y) v += dy;
}

template <class T> void CNCSpl<T>::Rescale(double sx, double sy, const CPt2D<T>& c)
{
    for (std::size_t i = 0; i < m_x.size(); ++i) {
        const double ox = static_cast<double>(static_cast<T>(m_x[i] - c.x)) * sx;
        const double oy = static_cast<double>(static_cast<T>(m_y[i] - c.y)) * sy;
        if constexpr (std::is_same_v<T, double>) {
            m_x[i] = ox + c.x;
            m_y[i] = oy + c.y;
        } else {
            m_x[i] = c.x + CoordCast<T>(ox);
            m_y[i] = c.y + CoordCast<T>(oy);
        }
    }
    Invalidate();
}

template <class T> void CNCSpl<T>::Rotate(double a, const CPt2D<T>& c)
{
    for (std::size_t i = 0; i < m_x.size(); ++i) {
        CPt2D<T> p(m_x[i], m_y[i]);
        p.Rotate(a, c);
        m_x[i] = p.x;
        m_y[i] = p.y;
    }
    Invalidate();
}

template <class T> bool CNCSpl<T>::CalcNCSpl()
{
    const int n = Count();
    if (n < 2) return false;
    m_d2x.assign(n, 0.0);
    m_d2y.assign(n, 0.0);
    // With two knots both second derivatives stay 0, so the curve is the straight segment.
    if (n == 2) return true;

    // Tridiagonal system 1-4-1 over the n - 2 interior knots, eliminated
    // without pivoting (it is diagonally dominant).
    const int m = n - 2;
    // p holds the elimination pivots of M[j-1] + 4M[j] + M[j+1] = 6(v[j+1] - 2v[j] + v[j-1]), with
    // M fixed at 0 at both end knots.
    std::vector<double> p(m), d(m);
    p[0] = 4;
    for (int k = 1; k < m; ++k) p[k] = 4 - 1 / p[k - 1];

    auto solve = [&](const std::vector<T>& v, std::vector<double>& M) {
        for (int k = 0; k < m; ++k) {
            const T r = static_cast<T>(6 * static_cast<T>(v[k + 2] - 2 * v[k + 1] + v[k]));
            d[k] = static_cast<double>(r);
            if (k > 0) d[k] -= d[k - 1] / p[k - 1];
        }
        // Back substitution starts from M[n - 1] = 0. Example: x = 0, 1, 4 gives d[0] = 12 and
        // p[0] = 4, so M[1] = 3.
        for (int j = n - 2; j >= 1; --j) M[j] = (d[j - 1] - M[j + 1]) / p[j - 1];
    };
    solve(m_x, m_d2x);
    solve(m_y, m_d2y);
    return true;
}

template <class T> bool CNCSpl<T>::GetPointAt(int i, double t, CPt2D<T>* out)
{
    if (i < 0 || i >= Count()) return false;
    if (m_d2x.empty() && !CalcNCSpl()) return false;
    // The last knot starts no segment, so it is returned as is.
    if (i + 1 == Count()) {
        *out = Knot(i);
        return true;
    }
    const double u = 1 - t;
    // Unit-spacing cubic form: the linear blend plus ((u³ - u)M[i] + (t³ - t)M[i+1]) / 6. For x =
    // 0, 1, 4 at i = 0, t = 0.5 this gives 0.3125.
    const double a = u * u * u - u;
    const double b = t * t * t - t;
    const double x = (m_d2x[i] * a + m_d2x[i + 1] * b) / 6 +
                     (static_cast<double>(m_x[i]) * u + static_cast<double>(m_x[i + 1]) * t);
    const double y = (m_d2y[i] * a + m_d2y[i + 1] * b) / 6 +
                     (static_cast<double>(m_y[i]) * u + static_cast<double>(m_y[i + 1]) * t);
    out->x = CoordCast<T>(x);
    out->y = CoordCast<T>(y);
    return true;
}

template <class T> double CNCSpl<T>::EstLength()
{
    if (m_d2x.empty() && !CalcNCSpl()) return 0;
    const int n = Count();
    CPt2D<T> prev = Knot(0), q;
    double len = 0;
    for (int i = 0; i + 1 < n; ++i) {
        // Each segment gives ten chords, sampled at t = 0, 0.1, …, 0.9. Segment 0 skips t = 0
        // because prev already holds knot 0.
        for (int k = (i == 0 ? 1 : 0); k < 10; ++k) {
            if (!GetPointAt(i, k / 10.0, &q)) return 0;
            len += Distance(prev, q);
            prev = q;
        }
    }
    len += Distance(prev, Knot(n - 1));
    return len;
}

template class CNCSpl<int>;
template class CNCSpl<float>;
template class CNCSpl<double>;

} // namespace VOQ
