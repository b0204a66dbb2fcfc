// CRing2D<T>::Split: the region clipped against a quadrilateral that stands
// for one half-plane, once as a difference and once as an intersection.
#include <algorithm>
#include <cmath>
#include <exception>
#include <iostream>
#include <type_traits>

#include "voq/region2d/Area2.h"
#include "voq/region2d/Clipper.h"
#include "voq/region2d/GenerateRing.h"
#include "voq/region2d/Ring2D.h"

namespace VOQ {

namespace {

template <class T> double RimArea2(const std::vector<CPt2D<T>>& rim)
{
    // Twice the signed area of a rim. Its sign gives the rim's turning direction and is compared
    // with the outer rim's below.
    return Area2<T>(rim.data(), static_cast<int>(rim.size()));
}

template <class T> PathD ToPath(const std::vector<CPt2D<T>>& rim)
{
    PathD p;
    p.reserve(rim.size());
    for (const CPt2D<T>& q : rim) p.emplace_back(static_cast<double>(q.x), static_cast<double>(q.y));
    return p;
}

} // namespace

template <class T> int CRing2D<T>::Split(double a, double b, double c, std::vector<CRing2D>* out) const
{
    out->clear();
    if ((a == 0.0 && b == 0.0) || m_orim.empty()) return 0;

    // The bounding rectangle of the outer rim, enlarged by its own size on
    // every side, holds the region wherever the line runs.
    const CRect<T> rc = BoundingRect();
    const T w = rc.right - rc.left, h = rc.bottom - rc.top;
    // Enlarged in T (ints in double, which is the same wherever int holds it).
    auto add = [](T u, T v) {
        // Int sums are taken in double so that, for example, rc.right + w near the int maximum
        // cannot overflow. Float sums are rounded to T first.
        if constexpr (std::is_integral_v<T>)
            return static_cast<double>(u) + static_cast<double>(v);
        else
            return static_cast<double>(static_cast<T>(u + v));
    };
    PathD q;
    // The quadrilateral has one side on the line and reaches toward larger x, or larger y when |b|
    // >= |a|. For example, a = 1, b = 0, c = 5 on a box 0..10 by 0..4 gives (5, -4), (5, 8), (20,
    // 8), (20, -4). The difference then keeps x < 5 and the intersection x > 5.
    if (std::fabs(a) > std::fabs(b)) {
        const double y0 = add(rc.top, -h);
        const double y1 = add(rc.bottom, h);
        const double xr = add(rc.right, w);
        q = {{(c - b * y0) / a, y0}, {(c - b * y1) / a, y1}, {xr, y1}, {xr, y0}};
    } else {
        const double x0 = add(rc.left, -w);
        const double xr = add(rc.right, w);
        const double yb = add(rc.bottom, h);
        q = {{x0, (c - a * x0) / b}, {xr, (c - a * xr) / b}, {xr, yb}, {x0, yb}};
    }
    double m = 0.0;
    // m is the largest absolute coordinate of the quadrilateral and sets the clipper's precision
    // through ClipPrecision.
    for (const CPt2D<double>& p : q) m = std::max(m, std::max(std::fabs(p.x), std::fabs(p.y)));

    const double a0 = RimArea2(m_orim);
    PathsD subj;
    subj.push_back(ToPath(m_orim));
    for (const Rim& r : m_irim) {
        if (r.empty()) continue;
        subj.push_back(ToPath(r));
        // Holes running the same way as the outer rim are reversed. Under the non-zero fill rule
        // their winding then cancels the outer rim's instead of adding to it.
        if (RimArea2(r) * a0 > 0.0) std::reverse(subj.back().begin(), subj.back().end());
    }

    std::vector<CRing2D> first, second;
    try {
        ClipperD clip(ClipPrecision(m));
        clip.AddClip(PathsD(1, q));
        clip.AddSubject(subj);
        PathsD sol;
        std::vector<Rim> polys;
        if (!clip.Execute(ClipType::Difference, FillRule::NonZero, sol)) {
            std::cerr << "[CRing2D::Split] Clipping failed.\n";
            return -1;
        }
        // An empty difference or intersection means the line leaves the region whole on one side,
        // so 0 is returned with *out still empty.
        if (sol.empty()) return 0;
        ClipResultToPolygons<T>(3, sol, &polys);
        GenerateRing<T>(&polys, &first);
        if (!clip.Execute(ClipType::Intersection, FillRule::NonZero, sol)) {
            std::cerr << "[CRing2D::Split] Clipping failed.\n";
            return -1;
        }
        if (sol.empty()) return 0;
        ClipResultToPolygons<T>(3, sol, &polys);
        GenerateRing<T>(&polys, &second);
    } catch (const std::exception& e) {
        std::cerr << "[CRing2D::Split] " << e.what() << '\n';
        return -1;
    }
    // Pieces come difference first, then intersection. Each outer rim is turned to match the input
    // outer rim's direction and each hole the opposite way.
    out->swap(first);
    out->insert(out->end(), second.begin(), second.end());
    for (CRing2D& rg : *out) {
        if (RimArea2(rg.m_orim) * a0 < 0.0) std::reverse(rg.m_orim.begin(), rg.m_orim.end());
        for (Rim& r : rg.m_irim)
            if (RimArea2(r) * a0 > 0.0) std::reverse(r.begin(), r.end());
    }
    return static_cast<int>(out->size());
}

template int CRing2D<int>::Split(double, double, double, std::vector<CRing2D<int>>*) const;
template int CRing2D<float>::Split(double, double, double, std::vector<CRing2D<float>>*) const;
template int CRing2D<double>::Split(double, double, double, std::vector<CRing2D<double>>*) const;

} // namespace VOQ
