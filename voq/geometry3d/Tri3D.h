// CTri3D<T>: a triangle of three 3D points (instantiated for float). The
// winding is the vertex order; there is no other state.
//
// The indexing operators and Vertex do not check the index (0..2). The mean
// of a point array is Centroid in Vector3D.h.
#pragma once

#include "voq/geometry3d/Pt3D.h"

namespace VOQ {

template <class T> class CTri3D {
public:
    CTri3D() {}
    CTri3D(const CTri3D&) = default;
    CTri3D& operator=(const CTri3D&) = default;

    CPt3D<T> operator[](int i) const { return m_vtx[i]; }
    CPt3D<T>& operator[](int i) { return m_vtx[i]; }
    const CPt3D<T>& Vertex(int i) const { return m_vtx[i]; }

    // Writes x0, y0, z0, x1, y1, z1, x2, y2, z2.
    void GetCoord(T* out) const;
    // Vertex i becomes p when 0 <= i <= 2; any other i changes nothing.
    void SetVertex(int i, const CPt3D<T>& p)
    {
        if (i >= 0 && i <= 2) m_vtx[i] = p;
    }

    // Mean of the three vertices, each coordinate summed in double.
    CPt3D<T> Center() const;
    void Offset(T dx, T dy, T dz) { Offset(CPt3D<T>(dx, dy, dz)); }
    void Offset(const CPt3D<T>& d);
    // Exchanges vertex 0 and vertex 2, flipping the winding.
    void Reverse();

    // True when both triangles have the same corners in the same cyclic
    // order, in either winding; corners compare exactly (NaN matches nothing).
    bool operator==(const CTri3D& o) const;

private:
    CPt3D<T> m_vtx[3];
};

} // namespace VOQ
