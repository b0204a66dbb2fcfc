// CPoly3D<T>: a 3D polygon or polyline held as one vector of vertices, in
// order (instantiated for int and float). Whether it is closed is the user's
// reading; nothing in the type marks it.
//
// Vertex does not check its index; SetVertex and InsertVertex ignore an index
// outside 0..Count-1.
#pragma once

#include <cstddef>
#include <vector>

#include "voq/geometry3d/Pt3D.h"

namespace VOQ {

template <class T> class CPoly3D {
public:
    CPoly3D() {}
    CPoly3D(const CPoly3D&) = default;
    CPoly3D& operator=(const CPoly3D&) = default;
    explicit CPoly3D(const std::vector<CPt3D<T>>& v) : m_vtx(v) {}
    // n copies of p; n must not be negative.
    CPoly3D(int n, const CPt3D<T>& p) : m_vtx(static_cast<std::size_t>(n), p) {}

    int Count() const { return static_cast<int>(m_vtx.size()); }
    const CPt3D<T>& Vertex(int i) const { return m_vtx[i]; }
    const std::vector<CPt3D<T>>& VtxVec() const { return m_vtx; }
    std::vector<CPt3D<T>>& VtxVec() { return m_vtx; }

    void AddVertex(const CPt3D<T>& p) { m_vtx.push_back(p); }
    // Vertex i becomes p when 0 <= i < Count.
    void SetVertex(int i, const CPt3D<T>& p);
    // Inserts p before vertex i when 0 <= i < Count (so appending goes
    // through AddVertex).
    void InsertVertex(int i, const CPt3D<T>& p);
    // Exchanges the vertex vector with v without copying.
    void Swap(std::vector<CPt3D<T>>& v) { m_vtx.swap(v); }
    void Clear() { m_vtx.clear(); }
    void Reverse();

private:
    std::vector<CPt3D<T>> m_vtx;
};

} // namespace VOQ
