/*
 * Offsets polygons through the clipper's inflate and builds region rims from the result.
 * InflatePolygon grows or shrinks one polygon, keeps pieces in descending area and drops slivers.
 * GenORim wraps a region's holes in a new outer rim. Inflate grows the outer rim and shrinks each
 * hole. Deflate shrinks the outer rim, grows the holes, and subtracts the holes to form new
 * regions. Inflate and Deflate reuse a scratch CRing2D whose rims they set and read directly.
 */
#include "voq/region2d/RgOffset.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <utility>

#include "voq/geometry2d/Distance.h"
#include "voq/geometry2d/Hull.h"
#include "voq/region2d/Area2.h"
#include "voq/region2d/Clipper.h"
#include "voq/region2d/PylnCross.h"
#include "voq/region2d/RgBoolean.h"
#include "voq/region2d/Ring2D.h"

namespace VOQ {

namespace {

template <class T> using Polys = std::vector<std::vector<CPt2D<T>>>;

template <class T> double RimArea2(const std::vector<CPt2D<T>>& rim)
{
    return Area2<T>(rim.data(), static_cast<int>(rim.size()));
}

// The simplification tolerance |delta| / 100, formed in the coordinate type
// for float.
template <class T> double Tolerance(T delta)
{
    if constexpr (std::is_same_v<T, float>)
        return static_cast<double>(std::fabs(delta) / 100.0f);
    else
        return std::fabs(static_cast<double>(delta)) / 100.0;
}

} // namespace

template <class T>
int InflatePolygon(const CPt2D<T>* pts, int n, T delta, std::vector<std::vector<CPt2D<T>>>* out)
{
    out->clear();
    if (n <= 0) return 0;
    PathsD in(1);
    double m = 0.0;
    in[0].reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double x = static_cast<double>(pts[i].x), y = static_cast<double>(pts[i].y);
        m = std::max(m, std::max(std::fabs(x), std::fabs(y)));
        in[0].emplace_back(x, y);
    }
    const double dd = static_cast<double>(delta);
    // The precision covers the coordinates plus the offset; input whose coordinates are all zero
    // uses 2.
    const int prec = m > 0.0 ? ClipPrecision(m + std::fabs(dd)) : 2;
    PathsD res = InflatePaths(in, dd, JoinType::Square, EndType::Polygon, 2.0, prec, 0.0);
    res = SimplifyPaths(res, Tolerance(delta), true);

    std::vector<double> area;
    for (const PathD& path : res) {
        if (path.size() < 3) continue;
        std::vector<CPt2D<T>> q;
        q.reserve(path.size());
        for (const CPt2D<double>& p : path) {
            const CPt2D<T> c(CoordCast<T>(p.x), CoordCast<T>(p.y));
            // Points on the input's boundary belong to neither side.
            if (delta != 0) {
                const int pos = PointInPolygon<T, T>(c, pts, n);
                // A point is kept only when PointInPolygon returns 0 for growing, or 1 for
                // shrinking.
                if (delta > 0 ? pos != 0 : pos != 1) continue;
            }
            q.push_back(c);
        }
        if (q.size() < 3) continue;
        area.push_back(std::fabs(RimArea2(q)));
        out->push_back(std::move(q));
    }
    const size_t k = out->size();
    // Exchange sort into descending area, moving the areas and the pieces together.
    for (size_t i = 0; i + 1 < k; ++i)
        for (size_t j = i + 1; j < k; ++j)
            if (area[j] > area[i]) {
                std::swap(area[i], area[j]);
                (*out)[i].swap((*out)[j]);
            }
    // Slivers below a thousandth of the input are noise of the offset.
    const double a = n >= 3 ? std::fabs(Area2<T>(pts, n)) : 0.0;
    for (size_t i = 0; i < k; ++i)
        if (a > 1000.0 * area[i]) {
            out->erase(out->begin() + static_cast<std::ptrdiff_t>(i), out->end());
            break;
        }
    return static_cast<int>(out->size());
}

template <class T> bool CRing2D<T>::GenORim(T d)
{
    m_orim.clear();
    if (d < 0) return false;
    Polys<T> l;
    if (d == 0) {
        // With d == 0 the holes themselves are united unchanged.
        l = m_irim;
    } else {
        for (const Rim& h : m_irim) {
            if (h.empty()) continue;
            Polys<T> pcs;
            // Any hole whose offset gives nothing makes the call fail, and only the largest piece
            // of each hole is used.
            if (InflatePolygon<T>(h.data(), static_cast<int>(h.size()), d, &pcs) == 0) return false;
            l.push_back(std::move(pcs[0]));
        }
    }
    if (UnionPolygon<T>(&l) <= 0) return false;
    if (l.size() == 1) {
        m_orim.swap(l[0]);
    } else {
        // When the union leaves several outlines, the convex hull of all their vertices becomes
        // the outer rim.
        Rim all;
        for (const Rim& p : l) all.insert(all.end(), p.begin(), p.end());
        ConvexHull<T>(all.data(), static_cast<int>(all.size()), &m_orim);
    }
    // When the signs differ, the outer rim is reversed to run the same way as the first hole.
    if (!m_irim.empty() && !m_irim[0].empty() && RimArea2(m_irim[0]) * RimArea2(m_orim) < 0.0)
        std::reverse(m_orim.begin(), m_orim.end());
    return !m_orim.empty();
}

template <class T> bool CRing2D<T>::Inflate(T d)
{
    if (d <= 0) return false;
    CRing2D<T> w;
    // The scratch region holds the current outer rim as its only hole, so GenORim grows that rim
    // by d.
    w.m_irim.push_back(m_orim);
    if (!w.GenORim(d)) return false;
    m_orim.swap(w.m_orim);
    for (int k = static_cast<int>(m_irim.size()) - 1; k >= 0; --k) {
        // Each hole is shrunk by d. Its pieces replace it only when they lie wholly inside the new
        // outer rim, and holes are handled from last to first.
        w.m_orim = m_irim[static_cast<size_t>(k)];
        w.m_irim.clear();
        m_irim.erase(m_irim.begin() + k);
        w.GenIRim(d, true, nullptr);
        for (Rim& piece : w.m_irim)
            if (PolyInPolygon<T>(piece.data(), static_cast<int>(piece.size()), true, m_orim.data(),
                                 static_cast<int>(m_orim.size())) == 1)
                m_irim.push_back(std::move(piece));
    }
    return true;
}

template <class T> int CRing2D<T>::Deflate(T d, std::vector<CRing2D>* out) const
{
    out->clear();
    if (d <= 0) return 0;
    CRing2D<T> w(m_orim);
    // Shrinking the outer rim into pieces yields the candidate areas; no piece gives 0 regions.
    if (w.GenIRim(d, true, nullptr) <= 0) return 0;
    Polys<T> grown;
    for (const Rim& h : m_irim) {
        if (h.empty()) continue;
        Polys<T> pcs;
        // Each hole is grown by d, and only its largest piece is kept.
        if (InflatePolygon<T>(h.data(), static_cast<int>(h.size()), d, &pcs) != 0)
            grown.push_back(std::move(pcs[0]));
    }
    // A clipper failure clears *out and returns 0.
    if (InP1_NotInP2<T>(w.m_irim, grown, out) < 0) {
        out->clear();
        return 0;
    }
    // Holes run against their own outer rims, as in every other region.
    for (CRing2D& rg : *out) {
        const double a = RimArea2(rg.m_orim);
        for (Rim& h : rg.m_irim)
            if (RimArea2(h) * a > 0.0) std::reverse(h.begin(), h.end());
    }
    return static_cast<int>(out->size());
}

#define VOQ_OFFSET(T)                                                                                        \
    template int InflatePolygon<T>(const CPt2D<T>*, int, T, std::vector<std::vector<CPt2D<T>>>*);            \
    template bool CRing2D<T>::GenORim(T);                                                                    \
    template bool CRing2D<T>::Inflate(T);                                                                    \
    template int CRing2D<T>::Deflate(T, std::vector<CRing2D<T>>*) const;

VOQ_OFFSET(int)
VOQ_OFFSET(float)
VOQ_OFFSET(double)

#undef VOQ_OFFSET

} // namespace VOQ
