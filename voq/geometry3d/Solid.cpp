#include "voq/geometry3d/Solid.h"

#include <cmath>

namespace VOQ {

namespace {

// Radii follow the mean absolute factor, so a mirror or a non-uniform scale
// keeps every radius positive and every cross-section circular.
template <class T> T ScaleRadius(T r, double sx, double sy, double sz)
{
    const double f = (std::abs(sx) + std::abs(sy) + std::abs(sz)) / 3;
    return static_cast<T>(r * f);
}

template <class T> void ScalePoint(CPt3D<T>* p, double sx, double sy, double sz, const CPt3D<T>& c)
{
    CLine3D<T> line(*p, *p);
    line.Rescale(sx, sy, sz, c);
    *p = line.start;
}

template <class T> T Sign(double s) { return s < 0 ? T(-1) : (s > 0 ? T(1) : T(0)); }

// n / |n| with the length in double; a zero vector stays zero.
template <class T> CPt3D<T> Unit(const CPt3D<T>& n)
{
    const double len = n.Norm();
    if (!(len > 0)) return n;
    return CPt3D<T>(static_cast<T>(n.x / len), static_cast<T>(n.y / len), static_cast<T>(n.z / len));
}

} // namespace

template <class T> void CPrism<T>::SetPrism(int n, const CLine3D<T>& line, T r)
{
    m_nSide = n;
    m_line = line;
    m_r = r;
}

template <class T> void CPrism<T>::Rescale(double sx, double sy, double sz, const CPt3D<T>& c)
{
    m_line.Rescale(sx, sy, sz, c);
    m_r = ScaleRadius(m_r, sx, sy, sz);
}

template <class T> void CPipe<T>::SetPipe(int n, const CLine3D<T>& line, T outer, T inner)
{
    m_nSide = n;
    m_line = line;
    m_rOuter = outer;
    m_rInner = inner;
}

template <class T> void CPipe<T>::Rescale(double sx, double sy, double sz, const CPt3D<T>& c)
{
    m_line.Rescale(sx, sy, sz, c);
    m_rOuter = ScaleRadius(m_rOuter, sx, sy, sz);
    m_rInner = ScaleRadius(m_rInner, sx, sy, sz);
}

template <class T> void CPyramid<T>::SetPyramid(int n, const CLine3D<T>& line, T r)
{
    m_nSide = n;
    m_line = line;
    m_r = r;
}

template <class T> void CPyramid<T>::Rescale(double sx, double sy, double sz, const CPt3D<T>& c)
{
    m_line.Rescale(sx, sy, sz, c);
    m_r = ScaleRadius(m_r, sx, sy, sz);
}

template <class T> void CFrustum<T>::SetFrustum(int n, const CLine3D<T>& line, T rStart, T rEnd)
{
    m_nSide = n;
    m_line = line;
    m_rStart = rStart;
    m_rEnd = rEnd;
}

template <class T> void CFrustum<T>::Rescale(double sx, double sy, double sz, const CPt3D<T>& c)
{
    m_line.Rescale(sx, sy, sz, c);
    m_rStart = ScaleRadius(m_rStart, sx, sy, sz);
    m_rEnd = ScaleRadius(m_rEnd, sx, sy, sz);
}

template <class T> void CCylinder<T>::SetCylinder(const CLine3D<T>& line, T r)
{
    m_line = line;
    m_r = r;
}

template <class T> void CCylinder<T>::Rescale(double sx, double sy, double sz, const CPt3D<T>& c)
{
    m_line.Rescale(sx, sy, sz, c);
    m_r = ScaleRadius(m_r, sx, sy, sz);
}

template <class T> void CSphere<T>::SetSphere(const CPt3D<T>& centre, T r)
{
    m_centre = centre;
    m_r = r;
}

template <class T> void CSphere<T>::Rescale(double sx, double sy, double sz, const CPt3D<T>& c)
{
    ScalePoint(&m_centre, sx, sy, sz, c);
    m_r = ScaleRadius(m_r, sx, sy, sz);
}

template <class T> bool CSphere<T>::IsOverlapped(const CSphere& o) const
{
    const T r = m_r + o.m_r;
    const T rr = r * r;
    const double dx = m_centre.x - o.m_centre.x, dy = m_centre.y - o.m_centre.y,
                 dz = m_centre.z - o.m_centre.z;
    return rr >= dx * dx + dy * dy + dz * dz;
}

template <class T>
CTorus<T>::CTorus(const CPt3D<T>& centre, const CPt3D<T>& normal, T major, T minor)
    : m_centre(centre), m_normal(Unit(normal)), m_rMajor(major), m_rMinor(minor)
{}

template <class T> void CTorus<T>::SetTorus(const CPt3D<T>& centre, const CPt3D<T>& normal, T major, T minor)
{
    m_centre = centre;
    m_normal = Unit(normal);
    m_rMajor = major;
    m_rMinor = minor;
}

template <class T> void CTorus<T>::Rescale(double sx, double sy, double sz, const CPt3D<T>& c)
{
    ScalePoint(&m_centre, sx, sy, sz, c);
    m_rMajor = ScaleRadius(m_rMajor, sx, sy, sz);
    m_rMinor = ScaleRadius(m_rMinor, sx, sy, sz);
    m_normal = CPt3D<T>(m_normal.x * Sign<T>(sx), m_normal.y * Sign<T>(sy), m_normal.z * Sign<T>(sz));
}

template <class T> void CTorus<T>::Rotate(const double m[9], const CPt3D<T>& c)
{
    m_centre.Rotate(m, c);
    const CPt3D<T> n = m_normal;
    double r[3];
    for (int i = 0; i < 3; ++i) r[i] = m[3 * i] * n.x + m[3 * i + 1] * n.y + m[3 * i + 2] * n.z;
    m_normal = Unit(CPt3D<T>(static_cast<T>(r[0]), static_cast<T>(r[1]), static_cast<T>(r[2])));
}

template class CPrism<float>;
template class CPipe<float>;
template class CPyramid<float>;
template class CFrustum<float>;
template class CCylinder<float>;
template class CSphere<float>;
template class CTorus<float>;

} // namespace VOQ
