/*
 * Performs bounds-checked vertex replacement and insertion, and reverses the vertex order in
 * place. Any index outside 0..Count-1 is silently ignored.
 */
#include "voq/geometry3d/Poly3D.h"

#include <algorithm>

namespace VOQ {

template <class T> void CPoly3D<T>::SetVertex(int i, const CPt3D<T>& p)
{
    if (i >= 0 && i < Count()) m_vtx[i] = p;
}

template <class T> void CPoly3D<T>::InsertVertex(int i, const CPt3D<T>& p)
{
    if (i >= 0 && i < Count()) m_vtx.insert(m_vtx.begin() + i, p);
}

template <class T> void CPoly3D<T>::Reverse() { std::reverse(m_vtx.begin(), m_vtx.end()); }

template class CPoly3D<int>;
template class CPoly3D<float>;

} // namespace VOQ
