/*
 * Implements the point and size members that need more than plain arithmetic in T. Rotations,
 * norms and normalisation compute in double from the current coordinates and cast each result back
 * to T. The extent queries and the volume stay in T. The explicit instantiations at the end
 * provide the int, float and double forms.
 */
#include "voq/geometry3d/Pt3D.h"

#include <cmath>

namespace VOQ {

template <class T> void CPt3D<T>::Rotate(const double m[9], const CPt3D& c)
{
    // The offset from c is formed in T, so for int it is an exact integer difference before the
    // matrix product in double.
    const CPt3D d = *this - c;
    double r[3];
    for (int i = 0; i < 3; ++i) {
        double s = 0.0;
        s += m[3 * i] * d.x;
        s += m[3 * i + 1] * d.y;
        s += m[3 * i + 2] * d.z;
        r[i] = s;
    }
    // Example: m = 0,-1,0, 1,0,0, 0,0,1 with c = (1,1,0) and p = (2,1,0) gives d = (1,0,0), r =
    // (0,1,0) and the result (1,2,0).
    x = static_cast<T>(c.x + r[0]);
    y = static_cast<T>(c.y + r[1]);
    z = static_cast<T>(c.z + r[2]);
}

template <class T> void CPt3D<T>::Rotate(double angle, const CPt3D& axis, const CPt3D& pivot)
{
    const double C = std::cos(angle), S = std::sin(angle);
    const double a = pivot.x, b = pivot.y, c = pivot.z;
    const double u = axis.x, v = axis.y, w = axis.z;
    // The old coordinates are copied first, so nx, ny and nz are all computed from the unturned
    // point. At angle 0, C = 1 and S = 0 reduce each line to the old coordinate.
    const double px = x, py = y, pz = z;
    const double K = u * px + v * py + w * pz;
    const double nx = (a * (v * v + w * w) - u * (b * v + c * w - K)) * (1 - C) + px * C +
                      (-c * v + b * w - w * py + v * pz) * S;
    const double ny = (b * (u * u + w * w) - v * (a * u + c * w - K)) * (1 - C) + py * C +
                      (c * u - a * w + w * px - u * pz) * S;
    const double nz = (c * (u * u + v * v) - w * (a * u + b * v - K)) * (1 - C) + pz * C +
                      (-b * u + a * v - v * px + u * py) * S;
    x = static_cast<T>(nx);
    y = static_cast<T>(ny);
    z = static_cast<T>(nz);
}

template <class T> CPt3D<T>& CPt3D<T>::Normalize()
{
    const double n = Norm();
    if (n > 0) {
        x = static_cast<T>(x / n);
        y = static_cast<T>(y / n);
        z = static_cast<T>(z / n);
    }
    return *this;
}

template <class T> double CPt3D<T>::NormSq() const
{
    // Widening before squaring keeps large int components from overflowing in T.
    const double dx = x, dy = y, dz = z;
    return dx * dx + dy * dy + dz * dz;
}

template <class T> double CPt3D<T>::Norm() const { return std::sqrt(NormSq()); }

template <class T> T CSize3D<T>::MinDim() const
{
    T m = cx;
    if (cy < m) m = cy;
    if (cz < m) m = cz;
    return m;
}

template <class T> T CSize3D<T>::MaxDim() const
{
    T m = cx;
    if (cy > m) m = cy;
    if (cz > m) m = cz;
    return m;
}

template <class T> T CSize3D<T>::Volume() const { return cx * cy * cz; }

template class CPt3D<int>;
template class CPt3D<float>;
template class CPt3D<double>;
template class CSize3D<int>;
template class CSize3D<float>;
template class CSize3D<double>;

} // namespace VOQ
