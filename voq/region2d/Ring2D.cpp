/*
 * Implements a region as one outer rim m_orim and a list of inner rims m_irim, each a vertex
 * vector. It covers editing that replaces, appends or removes rims, measures over all rims,
 * in-place transforms of every vertex, and a point test. Editors that take a rim or rim list copy
 * or swap it before the vectors grow, since the argument may alias the region's own storage.
 */
#include "voq/region2d/Ring2D.h"

#include <cmath>
#include <type_traits>

#include "voq/geometry2d/Distance.h"
#include "voq/geometry2d/RectRot.h"
#include "voq/region2d/Area2.h"

namespace VOQ {

template <class T> int CRing2D<T>::CountVtx() const
{
    // Counts in size_t and casts once at the end.
    size_t n = m_orim.size();
    for (const Rim& r : m_irim) n += r.size();
    return static_cast<int>(n);
}

// ---------------------------------------------------------------- editing

template <class T> void CRing2D<T>::SetRing(const Rim& v)
{
    // Self-assignment is skipped, but the holes are always dropped, even when v is the current
    // outer rim.
    if (&v != &m_orim) m_orim = v;
    m_irim.clear();
}

template <class T> void CRing2D<T>::SetRing(Rim* v)
{
    // Swapping hands the old outer rim back through v.
    m_orim.swap(*v);
    m_irim.clear();
}

template <class T> void CRing2D<T>::SetRing(const CPt2D<T>* pts, int n)
{
    m_orim.assign(pts, pts + (n > 0 ? n : 0));
    m_irim.clear();
}

template <class T> void CRing2D<T>::SetORim(const Rim& v)
{
    // Unlike SetRing, the inner rims are kept.
    if (&v != &m_orim) m_orim = v;
}

template <class T> void CRing2D<T>::SetORim(Rim* v) { m_orim.swap(*v); }

template <class T> void CRing2D<T>::SetORim(const CPt2D<T>* pts, int n)
{
    m_orim.assign(pts, pts + (n > 0 ? n : 0));
}

template <class T> void CRing2D<T>::SetIRim(const std::vector<Rim>& w)
{
    if (&w != &m_irim) m_irim = w;
}

template <class T> void CRing2D<T>::SetIRim(std::vector<Rim>* w) { m_irim.swap(*w); }

template <class T> void CRing2D<T>::AddIRim(const std::vector<Rim>& w)
{
    // w may be this region's own inner-rim vector, whose growth would move the
    // elements being copied.
    const size_t n = w.size();
    if (&w == &m_irim) {
        // Reserving 2n before appending keeps m_irim[i] in place while its copy is pushed. For
        // example, 3 rims become 6, with the first 3 repeated.
        m_irim.reserve(2 * n);
        for (size_t i = 0; i < n; ++i) m_irim.push_back(m_irim[i]);
        return;
    }
    m_irim.insert(m_irim.end(), w.begin(), w.end());
}

template <class T> void CRing2D<T>::AddIRim(std::vector<Rim>* w)
{
    const size_t n = w->size();
    if (w == &m_irim) return; // exchanging rims with themselves appends nothing new
    m_irim.reserve(m_irim.size() + n);
    // Each rim is swapped into a fresh slot, so *w keeps its size but holds empty rims afterwards.
    for (size_t i = 0; i < n; ++i) {
        m_irim.emplace_back();
        m_irim.back().swap((*w)[i]);
    }
}

template <class T> void CRing2D<T>::AddIRim(const Rim& v)
{
    // v may be one of this region's inner rims.
    Rim copy(v);
    // The copy is made before emplace_back, which may reallocate m_irim and leave v dangling.
    m_irim.emplace_back();
    m_irim.back().swap(copy);
}

template <class T> void CRing2D<T>::AddIRim(Rim* v)
{
    // Taking v's points before the slot is added keeps them valid if v lives in m_irim; v is left
    // empty.
    Rim taken;
    taken.swap(*v);
    m_irim.emplace_back();
    m_irim.back().swap(taken);
}

template <class T> void CRing2D<T>::AddIRim(const CPt2D<T>* pts, int n)
{
    Rim copy(pts, pts + (n > 0 ? n : 0));
    m_irim.emplace_back();
    m_irim.back().swap(copy);
}

template <class T> void CRing2D<T>::RemoveIRim(int i)
{
    // A negative index removes every inner rim; an index past the end does nothing.
    if (i < 0)
        m_irim.clear();
    else if (i < CountIRim())
        m_irim.erase(m_irim.begin() + i);
}

template <class T> void CRing2D<T>::Clear()
{
    m_orim.clear();
    m_irim.clear();
}

template <class T> void CRing2D<T>::Swap(CRing2D& other)
{
    m_orim.swap(other.m_orim);
    m_irim.swap(other.m_irim);
}

// ---------------------------------------------------------------- measures

template <class T> double CRing2D<T>::Area() const
{
    // Area2 gives twice the signed area, and absolute values make orientation irrelevant. For
    // example, a 10 by 10 outer rim (200) with a 2 by 2 hole (8) gives 0.5 * 192 = 96.
    double a = std::fabs(Area2(m_orim.data(), static_cast<int>(m_orim.size())));
    for (const Rim& r : m_irim) a -= std::fabs(Area2(r.data(), static_cast<int>(r.size())));
    return 0.5 * a;
}

template <class T> CPt2D<T> CRing2D<T>::Center() const
{
    // Returns the mean of the outer rim's vertices, not the area centroid. Holes do not move it,
    // and an empty outer rim gives the default point.
    if (m_orim.empty()) return CPt2D<T>();
    double sx = 0.0, sy = 0.0;
    for (const CPt2D<T>& p : m_orim) {
        sx += static_cast<double>(p.x);
        sy += static_cast<double>(p.y);
    }
    const double n = static_cast<double>(m_orim.size());
    return CPt2D<T>(CoordCast<T>(sx / n), CoordCast<T>(sy / n));
}

namespace {

template <class T> bool AllZero(const CRect<T>& rc)
{
    return rc.left == 0 && rc.top == 0 && rc.right == 0 && rc.bottom == 0;
}

} // namespace

template <class T> CRect<T> CRing2D<T>::BoundingRect() const
{
    CRect<T> rc;
    if (!m_orim.empty()) rc = VOQ::BoundingRect(m_orim.data(), static_cast<int>(m_orim.size()));
    for (const Rim& r : m_irim) {
        if (r.empty()) continue;
        const CRect<T> h = VOQ::BoundingRect(r.data(), static_cast<int>(r.size()));
        // An all-zero rectangle marks that no box is set yet, so the first non-empty hole's box
        // replaces it rather than merging with it.
        if (AllZero(rc)) {
            rc = h;
            continue;
        }
        if (h.left < rc.left) rc.left = h.left;
        if (h.top < rc.top) rc.top = h.top;
        if (h.right > rc.right) rc.right = h.right;
        if (h.bottom > rc.bottom) rc.bottom = h.bottom;
    }
    return rc;
}

template <class T> double CRing2D<T>::Perimeter() const
{
    // Every rim counts as closed, including its edge back to vertex 0.
    double s = Length(m_orim.data(), static_cast<int>(m_orim.size()), true);
    for (const Rim& r : m_irim) s += Length(r.data(), static_cast<int>(r.size()), true);
    return s;
}

// ---------------------------------------------------------------- transforms

namespace {

// A sum in T; int sums wrap around in 32 bits instead of overflowing.
template <class T> T Add(T a, T b)
{
    // For example, 2147483647 + 1 wraps to -2147483648 through unsigned arithmetic.
    if constexpr (std::is_same_v<T, int>)
        return static_cast<int>(static_cast<unsigned>(a) + static_cast<unsigned>(b));
    else
        return a + b;
}

} // namespace

template <class T> void CRing2D<T>::Offset(T dx, T dy)
{
    auto shift = [dx, dy](Rim& r) {
        for (CPt2D<T>& p : r) {
            p.x = Add(p.x, dx);
            p.y = Add(p.y, dy);
        }
    };
    shift(m_orim);
    for (Rim& r : m_irim) shift(r);
}

template <class T> void CRing2D<T>::Offset(const CPt2D<T>& d)
{
    // d may be a vertex of this region.
    const T dx = d.x, dy = d.y;
    Offset(dx, dy);
}

namespace {

// c + s * (v - c) with the difference in T and the product in double; int
// truncates the scaled offset before adding c, float rounds it to float and
// adds c in single precision.
template <class T> T ScaleCoord(T v, T c, double s)
{
    // Example for int: v = 7, c = 2, s = 0.5 gives d = 2.5. That value is cast to int before c is
    // added back, so the cast acts on the offset from c.
    double d;
    if constexpr (std::is_same_v<T, int>)
        d = static_cast<double>(static_cast<long long>(v) - c) * s;
    else
        d = static_cast<double>(static_cast<T>(v - c)) * s;
    if constexpr (std::is_same_v<T, int>)
        return CoordCast<int>(static_cast<double>(c) + static_cast<double>(CoordCast<int>(d)));
    else if constexpr (std::is_same_v<T, float>)
        return static_cast<float>(d) + c;
    else
        return d + c;
}

} // namespace

template <class T> void CRing2D<T>::Rescale(double sx, double sy, const CPt2D<T>& c)
{
    // The centre is copied first, since c may be a vertex that the loop moves.
    const T cx = c.x, cy = c.y;
    auto scale = [&](Rim& r) {
        for (CPt2D<T>& p : r) {
            p.x = ScaleCoord(p.x, cx, sx);
            p.y = ScaleCoord(p.y, cy, sy);
        }
    };
    scale(m_orim);
    for (Rim& r : m_irim) scale(r);
}

template <class T> void CRing2D<T>::Rotate(double a, const CPt2D<T>& c)
{
    const CPt2D<T> centre = c; // c may be a vertex of this region
    for (CPt2D<T>& p : m_orim) p.Rotate(a, centre);
    for (Rim& r : m_irim)
        for (CPt2D<T>& p : r) p.Rotate(a, centre);
}

// ---------------------------------------------------------------- point test

template <class T> int CRing2D<T>::PtIn(const CPt2D<T>& p) const
{
    bool inside = false;
    if (!m_orim.empty()) {
        const int r = PointInPolygon<T, T>(p, m_orim.data(), static_cast<int>(m_orim.size()));
        // Codes 2 and 3 from PointInPolygon end the test at once, whichever rim gives them.
        if (r == 2 || r == 3) return r;
        inside = (r == 1);
    }
    for (const Rim& h : m_irim) {
        if (h.empty()) continue;
        const int r = PointInPolygon<T, T>(p, h.data(), static_cast<int>(h.size()));
        if (r == 2 || r == 3) return r;
        // Each hole containing p flips the answer, so a point inside a hole counts as outside.
        if (r == 1) inside = !inside;
    }
    return inside ? 1 : 0;
}

template class CRing2D<int>;
template class CRing2D<float>;
template class CRing2D<double>;

} // namespace VOQ
