/*
 * Implements the out-of-line members of CPoly2D for int, float and double, and the free Centroid
 * that Center delegates to. Index-taking edits check their index and otherwise do nothing.
 * Transforms rewrite the vertex vector in place and store double results with CoordCast. PtIn
 * hands the raw vertex array to PointInPolygon, which reads it as a closed ring.
 */
#include "voq/geometry2d/Poly2D.h"

#include "voq/geometry2d/Distance.h"

namespace VOQ {

template <class T> void CPoly2D<T>::SetVertex(int i, const CPt2D<T>& p)
{
    if (i >= 0 && i < Count()) m_vtx[i] = p;
}

template <class T> void CPoly2D<T>::InsertVertex(int i, const CPt2D<T>& p)
{
    if (i >= 0 && i <= Count()) m_vtx.insert(m_vtx.begin() + i, p);
}

template <class T> void CPoly2D<T>::RemoveVertex(int i)
{
    if (i >= 0 && i < Count()) m_vtx.erase(m_vtx.begin() + i);
}

template <class T> void CPoly2D<T>::RemoveVertexNearby(double tol)
{
    // Squared distances are compared so no root is taken. A tol of 0 removes nothing, because the
    // test is strictly below.
    const double t2 = tol * tol;
    auto near = [t2](const CPt2D<T>& a, const CPt2D<T>& b) {
        const double dx = static_cast<double>(a.x - b.x), dy = static_cast<double>(a.y - b.y);
        return dx * dx + dy * dy < t2;
    };
    // The trimming loop below stops once 2 vertices remain, so it can pop down to a single vertex
    // but never removes vertex 0.
    if (m_vtx.size() < 2) return;
    while (m_vtx.size() >= 2 && near(m_vtx.back(), m_vtx.front())) m_vtx.pop_back();
    if (m_vtx.size() < 3) return;
    // Walking backward means an erase only shifts vertices already visited. For example, with A,
    // B, C where B is near C, i = 1 erases B and leaves A, C. The loop stops at 1, so vertex 0 is
    // never erased.
    for (int i = Count() - 2; i >= 1; --i)
        if (near(m_vtx[i], m_vtx[i + 1])) m_vtx.erase(m_vtx.begin() + i);
}

template <class T> CPt2D<T> CPoly2D<T>::Center() const { return Centroid(m_vtx.data(), Count()); }

template <class T> CRect<T> CPoly2D<T>::BoundingRect() const
{
    if (m_vtx.empty()) return CRect<T>(0, 0, 0, 0);
    // Seeding with the first vertex, not with fixed extremes, makes negative and large coordinates
    // work for every T.
    CRect<T> r(m_vtx[0].x, m_vtx[0].y, m_vtx[0].x, m_vtx[0].y);
    for (const CPt2D<T>& p : m_vtx) {
        if (p.x < r.left) r.left = p.x;
        if (p.y < r.top) r.top = p.y;
        if (p.x > r.right) r.right = p.x;
        if (p.y > r.bottom) r.bottom = p.y;
    }
    return r;
}

template <class T> void CPoly2D<T>::Offset(T dx, T dy)
{
    for (CPt2D<T>& p : m_vtx) {
        p.x += dx;
        p.y += dy;
    }
}

template <class T> void CPoly2D<T>::Rescale(double sx, double sy, const CPt2D<T>& c)
{
    const CPt2D<T> centre = c; // c may be one of the vertices
    for (CPt2D<T>& p : m_vtx) {
        // Only the scaled offset is rounded into T, then the centre is added.
        p.x = CoordCast<T>(static_cast<double>(p.x - centre.x) * sx) + centre.x;
        p.y = CoordCast<T>(static_cast<double>(p.y - centre.y) * sy) + centre.y;
    }
}

template <class T> void CPoly2D<T>::Rotate(double a, const CPt2D<T>& c)
{
    const CPt2D<T> centre = c; // c may be one of the vertices
    for (CPt2D<T>& p : m_vtx) p.Rotate(a, centre);
}

template <class T> int CPoly2D<T>::PtIn(const CPt2D<T>& p) const
{
    if (m_vtx.empty()) return 0;
    return PointInPolygon<T, T>(p, m_vtx.data(), Count());
}

template <class T> CPt2D<T> Centroid(const CPt2D<T>* pts, int n)
{
    // Returning early for n <= 0 avoids dividing by zero.
    if (n <= 0) return CPt2D<T>(0, 0);
    double sx = 0, sy = 0;
    for (int i = 0; i < n; ++i) {
        sx += static_cast<double>(pts[i].x);
        sy += static_cast<double>(pts[i].y);
    }
    // For int the mean truncates toward zero: x values 1 and 2 give 1, while -1 and -2 give -1.
    return CPt2D<T>(CoordCast<T>(sx / n), CoordCast<T>(sy / n));
}

template class CPoly2D<int>;
template class CPoly2D<float>;
template class CPoly2D<double>;
template CPt2D<int> Centroid<int>(const CPt2D<int>*, int);
template CPt2D<float> Centroid<float>(const CPt2D<float>*, int);
template CPt2D<double> Centroid<double>(const CPt2D<double>*, int);

} // namespace VOQ
