/*
 * Implements CTri3D's out-of-line members: coordinate export, the double-summed centre, offset,
 * winding flip, and an equality that ignores which corner comes first and which way the corners
 * wind.
 */
#include "voq/geometry3d/Tri3D.h"

#include <utility>

namespace VOQ {

template <class T> void CTri3D<T>::GetCoord(T* out) const
{
    for (int i = 0; i < 3; ++i) m_vtx[i].GetCoord(out + 3 * i);
}

template <class T> CPt3D<T> CTri3D<T>::Center() const
{
    double sx = 0, sy = 0, sz = 0;
    for (const CPt3D<T>& p : m_vtx) {
        sx += p.x;
        sy += p.y;
        sz += p.z;
    }
    // Summing in double before dividing by 3 avoids float rounding in the running totals.
    return CPt3D<T>(static_cast<T>(sx / 3), static_cast<T>(sy / 3), static_cast<T>(sz / 3));
}

template <class T> void CTri3D<T>::Offset(const CPt3D<T>& d)
{
    for (CPt3D<T>& p : m_vtx) p += d;
}

template <class T> void CTri3D<T>::Reverse() { std::swap(m_vtx[0], m_vtx[2]); }

template <class T> bool CTri3D<T>::operator==(const CTri3D& o) const
{
    for (int k = 0; k < 3; ++k) {
        const int k1 = (k + 1) % 3, k2 = (k + 2) % 3;
        // This matches the same winding starting at o's vertex k. The next line matches the
        // reversed winding, so all six orderings are tried across k.
        if (m_vtx[0] == o.m_vtx[k] && m_vtx[1] == o.m_vtx[k1] && m_vtx[2] == o.m_vtx[k2]) return true;
        if (m_vtx[2] == o.m_vtx[k] && m_vtx[1] == o.m_vtx[k1] && m_vtx[0] == o.m_vtx[k2]) return true;
    }
    return false;
}

template class CTri3D<float>;

} // namespace VOQ
