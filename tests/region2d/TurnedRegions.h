// Regions whose holes touch the outline or each other, drawn on a lattice
// and then turned by any angle, mirrored and moved, as a plate rotated in
// a drawing or a section loop cut at an angle from a mesh comes: the
// touches hold only up to the rounding of the turned coordinates. The
// answer (which points lie in the region) comes from the lattice drawing,
// not from the code under test.
//
// Families: holes along the outline's sides (notches, a side or part of
// one on the outline), holes touching the outline or each other in a
// point, holes sharing sides with the outline and with each other (the
// shared-side lattice regions), and holes touching at corners
// (checkerboards, filling their outline or inside a margin, and boards of
// random cells that meet only at corners).
#pragma once

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "SharedSideRegions.h"
#include "voq/geometry2d/Pt2D.h"
#include "voq/region2d/Ring2D.h"

namespace turned {

using P = VOQ::CPt2D<double>;
using Loops = std::vector<std::vector<P>>; // the outline first, then the holes

enum EFamily { kAlongSide, kAtPoint, kSharedSides, kCorners, kFamilies };
inline const char* FamilyName(int f)
{
    static const char* const name[kFamilies] = {"along the side", "at a point", "sharing sides",
                                                "at corners"};
    return name[f];
}

inline std::vector<P> Rect(double x0, double y0, double x1, double y1)
{
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// An outline w x h whose bottom and top sides carry notches (rectangles
// or triangles standing on the side), some of them meeting end to end;
// the outline has points at some of the notches' ends, not at others.
inline Loops AlongSide(lattice::SRng& r)
{
    const int w = 4 + r.Below(7), h = 4 + r.Below(5);
    const int depth = 1 + r.Below((h - 1) / 2);
    Loops l(1);
    std::vector<P> bottom, top;
    for (int side = 0; side < 2; ++side) {
        const double y = side == 0 ? 0 : h, in = side == 0 ? depth : h - depth;
        for (int x = r.Below(2); x < w;) {
            const int len = 1 + r.Below(3);
            if (x + len > w) break;
            if (r.Below(3) != 0) {
                std::vector<P> hole;
                if (r.Below(3) == 0)
                    hole = {{double(x), y}, {double(x + len), y}, {x + 0.5 * len, in}};
                else
                    hole = {{double(x), y}, {double(x + len), y}, {double(x + len), in}, {double(x), in}};
                if (r.Below(2)) std::reverse(hole.begin(), hole.end());
                l.push_back(hole);
                auto& on = side == 0 ? bottom : top;
                if (r.Below(2)) on.emplace_back(double(x), y);
                if (r.Below(2)) on.emplace_back(double(x + len), y);
            }
            x += len + (r.Below(3) == 0 ? 0 : 1);
        }
    }
    std::vector<P>& o = l[0];
    o.emplace_back(0, 0);
    for (const P& p : bottom)
        if (p.x > 0 && p.x < w && (o.back().x != p.x)) o.push_back(p);
    o.emplace_back(w, 0);
    o.emplace_back(w, h);
    for (auto it = top.rbegin(); it != top.rend(); ++it)
        if (it->x > 0 && it->x < w && o.back().x != it->x) o.push_back(*it);
    o.emplace_back(0, h);
    return l;
}

// Triangles and diamonds with a corner on the outline (inside a side, or
// at one of its points) or on each other: a row along the bottom whose
// neighbours may meet at the corners of their bases, and one diamond
// touching the row from above.
inline Loops AtPoint(lattice::SRng& r)
{
    const int w = 2 * (3 + r.Below(4)), h = 8 + r.Below(2);
    Loops l(1);
    std::vector<P> o;
    o.emplace_back(0, 0);
    int last = -1;
    for (int x = 1; x + 1 <= w; x += 2) {
        if (r.Below(4) == 0) continue;
        if (r.Below(3) == 0) o.emplace_back(double(x), 0);
        std::vector<P> hole = {{double(x), 0}, {x + 1.0, 2}, {x - 1.0, 2}};
        if (r.Below(2)) std::reverse(hole.begin(), hole.end());
        l.push_back(hole);
        last = x;
    }
    o.emplace_back(double(w), 0);
    o.emplace_back(double(w), double(h));
    o.emplace_back(0, double(h));
    l[0] = o;
    if (last > 0 && last + 2 < w)
        l.push_back({{last + 1.0, 2}, {last + 2.0, 3}, {last + 1.0, 4}, {double(last), 3}});
    // Diamonds touching the right side and the top.
    l.push_back({{w - 2.0, h - 1.0}, {double(w), h - 2.0}, {w - 2.0, h - 3.0}, {w - 4.0, h - 2.0}});
    l.push_back({{2.0, double(h)}, {3.0, h - 1.0}, {2.0, h - 2.0}, {1.0, h - 1.0}});
    return l;
}

// A k x k board of unit cells with the cells of one colour taken out, its
// outline the board itself (margin 0: holes along its sides) or a margin
// of one cell round it; or (random) cells taken out at random as long as
// no two share a side.
inline Loops Corners(lattice::SRng& r)
{
    const int k = 2 + r.Below(5), margin = r.Below(2), kind = r.Below(3);
    Loops l(1);
    l[0] = Rect(-margin, -margin, k + margin, k + margin);
    const int parity = r.Below(2);
    std::vector<char> out(static_cast<size_t>(k * k), 0);
    for (int y = 0; y < k; ++y)
        for (int x = 0; x < k; ++x) {
            bool take = (x + y) % 2 == parity;
            if (kind == 2) {
                take = r.Below(2) == 0 && !(x > 0 && out[static_cast<size_t>(y * k + x - 1)]) &&
                       !(y > 0 && out[static_cast<size_t>((y - 1) * k + x)]);
            }
            if (!take) continue;
            out[static_cast<size_t>(y * k + x)] = 1;
            std::vector<P> hole = Rect(x, y, x + 1, y + 1);
            if (r.Below(2)) std::reverse(hole.begin(), hole.end());
            std::rotate(hole.begin(), hole.begin() + r.Below(4), hole.end());
            l.push_back(hole);
        }
    if (l.size() == 1) l.push_back(Rect(0, 0, 1, 1));
    return l;
}

inline Loops SharedSides(lattice::SRng& r)
{
    lattice::SSharedOptions o = lattice::SweepOptions(r.Below(8));
    lattice::SSharedRegion g;
    while (!lattice::SharedSideRegion(r, o, &g)) {}
    const auto conv = [](const lattice::Loop& lp) {
        std::vector<P> v;
        for (const lattice::SPt& p : lp) v.emplace_back(double(p.x), double(p.y));
        return v;
    };
    Loops l;
    l.push_back(conv(g.outline));
    for (const lattice::Loop& h : g.holes) l.push_back(conv(h));
    return l;
}

inline Loops Make(int family, lattice::SRng& r)
{
    switch (family) {
    case kAlongSide: return AlongSide(r);
    case kAtPoint: return AtPoint(r);
    case kSharedSides: return SharedSides(r);
    default: return Corners(r);
    }
}

// Mirror (x negated first), turn by angle, scale, then move by (ox, oy).
struct SPlace {
    bool mirror = false;
    double angle = 0, scale = 1, ox = 0, oy = 0;
    P Apply(const P& p) const
    {
        const double x = mirror ? -p.x : p.x, c = std::cos(angle), s = std::sin(angle);
        return {ox + scale * (c * x - s * p.y), oy + scale * (s * x + c * p.y)};
    }
};

template <class T> T Round(double v)
{
    if constexpr (std::is_integral<T>::value)
        return static_cast<T>(std::lround(v));
    else
        return static_cast<T>(v);
}

template <class T> VOQ::CRing2D<T> Place(const Loops& l, const SPlace& at)
{
    const auto rim = [&](const std::vector<P>& lp) {
        std::vector<VOQ::CPt2D<T>> v;
        for (const P& p : lp) {
            const P q = at.Apply(p);
            v.emplace_back(Round<T>(q.x), Round<T>(q.y));
        }
        return v;
    };
    VOQ::CRing2D<T> rg(rim(l[0]));
    for (size_t h = 1; h < l.size(); ++h) rg.AddIRim(rim(l[h]));
    return rg;
}

// Triangles of the region as corner points, through Triangulate (idx
// false) or through TriangulateIdx's origin entries.
template <class T> std::vector<VOQ::CPt2D<T>> Cut(const VOQ::CRing2D<T>& rg, bool idx, int* count)
{
    std::vector<VOQ::CPt2D<T>> tri;
    if (!idx) {
        *count = rg.Triangulate(&tri);
        return tri;
    }
    std::vector<VOQ::CPt2D<int>> org;
    *count = rg.TriangulateIdx(&org) / 3;
    for (const VOQ::CPt2D<int>& o : org)
        tri.push_back(o.x == 0 ? rg.ORim()[static_cast<size_t>(o.y)]
                               : rg.IRim(o.x - 1)[static_cast<size_t>(o.y)]);
    return tri;
}

// Winding number of a loop round (x, y).
inline int Winding(const std::vector<P>& lp, double x, double y)
{
    int w = 0;
    for (size_t i = 0; i < lp.size(); ++i) {
        const P a = lp[i], b = lp[(i + 1) % lp.size()];
        const double o = (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
        if (a.y <= y && b.y > y && o > 0) ++w;
        if (b.y <= y && a.y > y && o < 0) --w;
    }
    return w;
}

inline double SideDistance(const std::vector<P>& lp, double x, double y)
{
    double best = HUGE_VAL;
    for (size_t i = 0; i < lp.size(); ++i) {
        const P a = lp[i], b = lp[(i + 1) % lp.size()];
        const double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
        const double t = l2 > 0 ? std::clamp(((x - a.x) * dx + (y - a.y) * dy) / l2, 0.0, 1.0) : 0.0;
        best = std::min(best, std::hypot(x - a.x - t * dx, y - a.y - t * dy));
    }
    return best;
}

// Whether triangles (three corners each, in the placed coordinates) cover
// the drawn region once: their areas add up to the placed rims' (the
// outline less the holes, up to the distance the rounding moved the points
// along the rims' length), none turns against the outline (but slivers
// within rounding of a line), and sample
// points of the drawing, a tenth of a cell or more from every side, lie in
// as many triangles as the drawing says (1 inside, 0 outside).
template <class T>
::testing::AssertionResult CoverOnce(const Loops& l, const SPlace& at, const VOQ::CRing2D<T>& rg,
                                     const std::vector<VOQ::CPt2D<T>>& tri, lattice::SRng& r)
{
    if (tri.empty()) return ::testing::AssertionFailure() << "no triangles";
    // Taken about the outline's first point: far from the origin, products
    // of whole coordinates would lose the area to rounding.
    const double cx = static_cast<double>(rg.ORim()[0].x), cy = static_cast<double>(rg.ORim()[0].y);
    const auto area2 = [cx, cy](const std::vector<VOQ::CPt2D<T>>& v) {
        double s = 0;
        for (size_t i = 0; i < v.size(); ++i) {
            const auto &a = v[i], &b = v[(i + 1) % v.size()];
            s += (double(a.x) - cx) * (double(b.y) - cy) - (double(b.x) - cx) * (double(a.y) - cy);
        }
        return s;
    };
    const double outer = area2(rg.ORim());
    double want = std::fabs(outer), mag = 0, length = 0;
    for (int k = -1; k < rg.CountIRim(); ++k) {
        const auto& rim = k < 0 ? rg.ORim() : rg.IRim(k);
        if (k >= 0) want -= std::fabs(area2(rim));
        for (size_t i = 0; i < rim.size(); ++i) {
            const auto &a = rim[i], &b = rim[(i + 1) % rim.size()];
            mag = std::max({mag, std::fabs(double(a.x)), std::fabs(double(a.y))});
            length += std::hypot(double(b.x) - a.x, double(b.y) - a.y);
        }
    }
    const double eps = std::is_integral<T>::value ? 0.5 : std::numeric_limits<T>::epsilon() * mag;
    double sum = 0;
    for (size_t k = 0; k + 2 < tri.size(); k += 3) {
        const auto &a = tri[k], &b = tri[k + 1], &c = tri[k + 2];
        const double t =
            (double(b.x) - a.x) * (double(c.y) - a.y) - (double(b.y) - a.y) * (double(c.x) - a.x);
        // A sliver of three points in line up to rounding may turn either way.
        const double span = std::hypot(double(b.x) - a.x, double(b.y) - a.y) +
                            std::hypot(double(c.x) - a.x, double(c.y) - a.y);
        if (t * outer < 0 && std::fabs(t) > 16 * eps * span)
            return ::testing::AssertionFailure() << "triangle " << k / 3 << " turns against";
        sum += std::fabs(t);
    }
    const double tol = 1e-9 * want + 16 * eps * length;
    if (std::fabs(sum - want) > tol)
        return ::testing::AssertionFailure() << "triangles of area " << sum / 2 << " for " << want / 2;
    double x0 = HUGE_VAL, y0 = HUGE_VAL, x1 = -HUGE_VAL, y1 = -HUGE_VAL;
    for (const P& p : l[0]) {
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    const int samples = static_cast<int>(2 * (x1 - x0 + 2) * (y1 - y0 + 2));
    for (int n = 0; n < samples; ++n) {
        const double x = x0 - 1 + (x1 - x0 + 2) * r.Unit(), y = y0 - 1 + (y1 - y0 + 2) * r.Unit();
        bool near = false;
        for (const auto& lp : l) near = near || SideDistance(lp, x, y) < 0.1;
        if (near) continue;
        bool inside = Winding(l[0], x, y) != 0;
        for (size_t h = 1; h < l.size() && inside; ++h) inside = Winding(l[h], x, y) == 0;
        const P q = at.Apply({x, y});
        int cover = 0;
        for (size_t k = 0; k + 2 < tri.size(); k += 3) {
            double d[3];
            for (int e = 0; e < 3; ++e) {
                const auto &a = tri[k + e], &b = tri[k + (e + 1) % 3];
                d[e] = (double(b.x) - a.x) * (q.y - a.y) - (double(b.y) - a.y) * (q.x - a.x);
            }
            if ((d[0] > 0 && d[1] > 0 && d[2] > 0) || (d[0] < 0 && d[1] < 0 && d[2] < 0)) ++cover;
        }
        if (cover != (inside ? 1 : 0))
            return ::testing::AssertionFailure() << "drawn point (" << x << ", " << y << ") covered " << cover
                                                 << " times, expected " << (inside ? 1 : 0);
    }
    return ::testing::AssertionSuccess();
}

} // namespace turned
