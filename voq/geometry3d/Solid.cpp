/*
 * Implements the setters and transforms of the float solids declared in Solid.h. Each Set* builds
 * a new object from its arguments and assigns it, so the result is exactly what that constructor
 * gives, including the torus normal being made unit length. Every Rescale goes through ScaleSolid,
 * which moves the centre line or centre and scales the radii together. The torus also adjusts its
 * normal under scaling and rotation, because a direction does not follow the centre.
 */
#include "voq/geometry3d/Solid.h"

#include <cmath>

namespace VOQ {

namespace {

template <class T> void ScaleAbout(CPt3D<T>* p, double sx, double sy, double sz, const CPt3D<T>& c)
{
    // A point is scaled as a zero-length line from itself to itself. This gives it exactly the
    // arithmetic that CLine3D::Rescale applies to line ends, and the start is read back.
    CLine3D<T> line(*p, *p);
    line.Rescale(sx, sy, sz, c);
    *p = line.start;
}

template <class T> void ScaleAbout(CLine3D<T>* line, double sx, double sy, double sz, const CPt3D<T>& c)
{
    line->Rescale(sx, sy, sz, c);
}

// Scales a solid's centre line or centre about c and every given radius.
// Radii follow the mean absolute factor, so a mirror or a non-uniform scale
// keeps every radius positive and every cross-section circular.
template <class Where, class T, class... R>
void ScaleSolid(Where* where, double sx, double sy, double sz, const CPt3D<T>& c, R*... radii)
{
    ScaleAbout(where, sx, sy, sz, c);
    // For example, sx = 2, sy = -2 and sz = 0.5 give f = 4.5 / 3 = 1.5, so a radius of 4 becomes
    // 6. The fold expression below multiplies each radius pointer it is given, in order.
    const double f = (std::abs(sx) + std::abs(sy) + std::abs(sz)) / 3;
    ((*radii = static_cast<T>(*radii * f)), ...);
}

// A zero factor gives 0, so a scale that flattens an axis also zeroes that component of the torus
// normal.
template <class T> T Sign(double s) { return s < 0 ? T(-1) : (s > 0 ? T(1) : T(0)); }

// n / |n| with the length in double; a zero vector stays zero.
template <class T> CPt3D<T> Unit(const CPt3D<T>& n)
{
    const double len = n.Norm();
    // !(len > 0) also catches a NaN length, and then the vector is returned unchanged.
    if (!(len > 0)) return n;
    return CPt3D<T>(static_cast<T>(n.x / len), static_cast<T>(n.y / len), static_cast<T>(n.z / len));
}

} // namespace

template <class T> void CPrism<T>::SetPrism(int n, const CLine3D<T>& line, T r)
{
    *this = CPrism(n, line, r);
}

template <class T> void CPrism<T>::Rescale(double sx, double sy, double sz, const CPt3D<T>& c)
{
    ScaleSolid(&this->m_line, sx, sy, sz, c, &m_r);
}

template <class T> void CPipe<T>::SetPipe(int n, const CLine3D<T>& line, T outer, T inner)
{
    *this = CPipe(n, line, outer, inner);
}

template <class T> void CPipe<T>::Rescale(double sx, double sy, double sz, const CPt3D<T>& c)
{
    ScaleSolid(&this->m_line, sx, sy, sz, c, &m_rOuter, &m_rInner);
}

template <class T> void CPyramid<T>::SetPyramid(int n, const CLine3D<T>& line, T r)
{
    *this = CPyramid(n, line, r);
}

template <class T> void CPyramid<T>::Rescale(double sx, double sy, double sz, const CPt3D<T>& c)
{
    ScaleSolid(&this->m_line, sx, sy, sz, c, &m_r);
}

template <class T> void CFrustum<T>::SetFrustum(int n, const CLine3D<T>& line, T rStart, T rEnd)
{
    *this = CFrustum(n, line, rStart, rEnd);
}

template <class T> void CFrustum<T>::Rescale(double sx, double sy, double sz, const CPt3D<T>& c)
{
    ScaleSolid(&this->m_line, sx, sy, sz, c, &m_rStart, &m_rEnd);
}

template <class T> void CCylinder<T>::SetCylinder(const CLine3D<T>& line, T r) { *this = CCylinder(line, r); }

template <class T> void CCylinder<T>::Rescale(double sx, double sy, double sz, const CPt3D<T>& c)
{
    ScaleSolid(&this->m_line, sx, sy, sz, c, &m_r);
}

template <class T> void CSphere<T>::SetSphere(const CPt3D<T>& centre, T r) { *this = CSphere(centre, r); }

template <class T> void CSphere<T>::Rescale(double sx, double sy, double sz, const CPt3D<T>& c)
{
    ScaleSolid(&this->m_centre, sx, sy, sz, c, &m_r);
}

template <class T> bool CSphere<T>::IsOverlapped(const CSphere& o) const
{
    // The radii are summed and squared in T (float), while the distance below is squared and
    // summed in double.
    const T r = m_r + o.m_r;
    const T rr = r * r;
    const CPt3D<T>& a = this->m_centre;
    const CPt3D<T>& b = o.m_centre;
    // For example, centres 3 apart with radii 1 and 2 give rr = 9 and a squared distance of 9,
    // which counts as overlapping.
    const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return rr >= dx * dx + dy * dy + dz * dz;
}

template <class T>
CTorus<T>::CTorus(const CPt3D<T>& centre, const CPt3D<T>& normal, T major, T minor)
    : CCentredSolid<T>(centre), m_normal(Unit(normal)), m_rMajor(major), m_rMinor(minor)
{}

template <class T> void CTorus<T>::SetTorus(const CPt3D<T>& centre, const CPt3D<T>& normal, T major, T minor)
{
    *this = CTorus(centre, normal, major, minor);
}

template <class T> void CTorus<T>::Rescale(double sx, double sy, double sz, const CPt3D<T>& c)
{
    ScaleSolid(&this->m_centre, sx, sy, sz, c, &m_rMajor, &m_rMinor);
    // A normal of (0, 0, 1) scaled by (1, 1, -1) becomes (0, 0, -1). A zero factor shortens the
    // normal, and it is not normalised again.
    m_normal = CPt3D<T>(m_normal.x * Sign<T>(sx), m_normal.y * Sign<T>(sy), m_normal.z * Sign<T>(sz));
}

template <class T> void CTorus<T>::Rotate(const double m[9], const CPt3D<T>& c)
{
    this->m_centre.Rotate(m, c);
    const CPt3D<T> n = m_normal;
    double r[3];
    // The normal is a direction, so each row i of the row-major m is dotted with it and no centre
    // is subtracted.
    for (int i = 0; i < 3; ++i) r[i] = m[3 * i] * n.x + m[3 * i + 1] * n.y + m[3 * i + 2] * n.z;
    // The product is rounded to float and then scaled back to unit length, unless it is zero.
    m_normal = Unit(CPt3D<T>(static_cast<T>(r[0]), static_cast<T>(r[1]), static_cast<T>(r[2])));
}

// Only float is instantiated, so any other T has no definitions to link against.
template class CPrism<float>;
template class CPipe<float>;
template class CPyramid<float>;
template class CFrustum<float>;
template class CCylinder<float>;
template class CSphere<float>;
template class CTorus<float>;

} // namespace VOQ
