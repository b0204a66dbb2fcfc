// CPoly2D<T>: a plain polygon or open polyline, an ordered vector of vertices
// with editing, simple measures, transforms and a point-in-polygon query. No
// closed flag is stored: PtIn reads the vertices as a closed polygon, every
// other operation as a plain sequence. Duplicates, collinear runs and
// self-crossings are allowed. Indices are int from 0.
// Results computed in double are stored into int by truncation toward zero
// and into float by rounding. Instances: int, float, double.
// Also Centroid<T>, the mean of a point array.
#pragma once

#include <vector>

#include "voq/geometry2d/Pt2D.h"
#include "voq/geometry2d/Rect.h"

namespace VOQ {

template <class T> class CPoly2D {
public:
    CPoly2D() = default;
    CPoly2D(const CPoly2D&) = default;
    CPoly2D& operator=(const CPoly2D&) = default;
    explicit CPoly2D(const std::vector<CPt2D<T>>& v) : m_vtx(v) {}
    // n copies of p (n >= 0).
    CPoly2D(int n, const CPt2D<T>& p) : m_vtx(n > 0 ? static_cast<size_t>(n) : 0, p) {}
    // A copy of the first n points of pts (n >= 0).
    CPoly2D(const CPt2D<T>* pts, int n) : m_vtx(pts, pts + (n > 0 ? n : 0)) {}

    int Count() const { return static_cast<int>(m_vtx.size()); }
    // No range check: 0 <= i < Count() is the caller's duty.
    const CPt2D<T>& Vertex(int i) const { return m_vtx[i]; }
    const std::vector<CPt2D<T>>& VtxVec() const { return m_vtx; }
    std::vector<CPt2D<T>>& VtxVec() { return m_vtx; }

    // Editing; an index outside the valid range makes the call do nothing.
    void SetPolygon(const std::vector<CPt2D<T>>& v) { m_vtx = v; }
    // Exchanges the vertices with *v.
    void SetPolygon(std::vector<CPt2D<T>>* v) { m_vtx.swap(*v); }
    void AddVertex(const CPt2D<T>& p) { m_vtx.push_back(p); }
    void SetVertex(int i, const CPt2D<T>& p);
    // p becomes vertex i; 0 <= i <= Count() (Count() appends).
    void InsertVertex(int i, const CPt2D<T>& p);
    void RemoveVertex(int i);
    // Removes near-duplicate vertices (squared distance strictly below
    // tol * tol): first trailing vertices near vertex 0, then, walking
    // backward, every vertex near its current successor, so a run of near
    // vertices collapses onto its last one. Vertex 0 always stays.
    void RemoveVertexNearby(double tol);
    void Clear() { m_vtx.clear(); }

    // Mean of the vertices (not the area centroid); (0, 0) when empty.
    CPt2D<T> Center() const;
    // (smallest x, smallest y, largest x, largest y); the largest values are
    // the coordinates themselves, also for int. All 0 when empty.
    CRect<T> BoundingRect() const;

    void Offset(T dx, T dy);
    void Offset(const CPt2D<T>& d) { Offset(d.x, d.y); }
    // Scales about c: x by sx, y by sy.
    void Rescale(double sx, double sy, const CPt2D<T>& c);
    // Turns every vertex about c by a (radians, counter-clockwise on the
    // y-down plane), with the rotation rule of CPt2D::Rotate.
    void Rotate(double a, const CPt2D<T>& c);

    // Position code of (x, y) against the vertices read as a closed polygon:
    // 0 outside (also for an empty polygon), 1 inside, 2 on an edge, 3 on a
    // vertex.
    int PtIn(T x, T y) const { return PtIn(CPt2D<T>(x, y)); }
    int PtIn(const CPt2D<T>& p) const;

private:
    std::vector<CPt2D<T>> m_vtx;
};

// Mean of the n points, rounded into T as CPoly2D::Center does; (0, 0) for
// n <= 0. Instances: int, float, double.
template <class T> CPt2D<T> Centroid(const CPt2D<T>* pts, int n);

} // namespace VOQ
