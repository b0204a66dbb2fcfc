#include "voq/region2d/detail/CoveredHoles.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <type_traits>

#include "voq/geometry2d/Distance.h"
#include "voq/geometry2d/Intersect.h"
#include "voq/geometry2d/Line2D.h"
#include "voq/region2d/Area2.h"
#include "voq/region2d/detail/CellGrid.h"
#include "voq/region2d/detail/PolygonIndex.h"
#include "voq/region2d/detail/SideSum.h"

namespace VOQ::detail {

namespace {

struct SHole {
    int h = 0, n = 0;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0, area = 0;
    // The least reading of the points: from `start`, forward or backward.
    int start = 0;
    bool back = false;
};

template <class T> const CPt2D<T>& At(const std::vector<CPt2D<T>>& rim, const SHole& s, int k)
{
    const int n = s.n;
    const int i = s.back ? (s.start - k % n + n) % n : (s.start + k) % n;
    return rim[static_cast<size_t>(i)];
}

// -1, 0, 1 as rim a read as sa runs before, as, or after rim b read as sb
// (both of the same point count).
template <class T>
int CompareReadings(const std::vector<CPt2D<T>>& a, const SHole& sa, const std::vector<CPt2D<T>>& b,
                    const SHole& sb)
{
    for (int k = 0; k < sa.n; ++k) {
        const CPt2D<T>&p = At(a, sa, k), &q = At(b, sb, k);
        if (PtLess(p, q)) return -1;
        if (PtLess(q, p)) return 1;
    }
    return 0;
}

// Start of the least rotation of the rim read one way (the two-pointer
// method: a start that loses a comparison after k equal points cannot
// start the least rotation, nor can the k starts after it).
template <class T> int LeastStart(const std::vector<CPt2D<T>>& rim, bool back)
{
    const int n = static_cast<int>(rim.size());
    const auto pt = [&](int i) -> const CPt2D<T>& {
        i %= n;
        return rim[static_cast<size_t>(back ? (n - i) % n : i)];
    };
    int i = 0, j = 1, k = 0;
    while (i < n && j < n && k < n) {
        const CPt2D<T>&a = pt(i + k), &b = pt(j + k);
        if (!PtLess(a, b) && !PtLess(b, a)) {
            ++k;
            continue;
        }
        if (PtLess(b, a))
            i += k + 1;
        else
            j += k + 1;
        if (i == j) ++j;
        k = 0;
    }
    const int s = std::min(i, j);
    return back ? (n - s) % n : s;
}

// Marks in *gone the holes that repeat an earlier one as a cycle.
template <class T> void MarkCopies(const CRing2D<T>& rg, std::vector<SHole>* holes, std::vector<char>* gone)
{
    std::vector<SHole>& hs = *holes;
    const auto keyLess = [](const SHole& u, const SHole& v) {
        if (u.n != v.n) return u.n < v.n;
        if (u.x0 != v.x0) return u.x0 < v.x0;
        if (u.y0 != v.y0) return u.y0 < v.y0;
        if (u.x1 != v.x1) return u.x1 < v.x1;
        if (u.y1 != v.y1) return u.y1 < v.y1;
        return u.h < v.h;
    };
    const auto sameKey = [](const SHole& u, const SHole& v) {
        return u.n == v.n && u.x0 == v.x0 && u.y0 == v.y0 && u.x1 == v.x1 && u.y1 == v.y1;
    };
    std::vector<SHole> byKey = hs;
    std::sort(byKey.begin(), byKey.end(), keyLess);
    for (size_t a = 0; a < byKey.size();) {
        size_t b = a + 1;
        while (b < byKey.size() && sameKey(byKey[a], byKey[b])) ++b;
        if (b - a > 1) {
            // Only holes alike in count and box pay for their least reading.
            for (size_t k = a; k < b; ++k) {
                SHole& s = byKey[k];
                const auto& rim = rg.IRim(s.h);
                SHole fwd = s, bwd = s;
                fwd.start = LeastStart(rim, false);
                bwd.start = LeastStart(rim, true);
                bwd.back = true;
                s = CompareReadings(rim, bwd, rim, fwd) < 0 ? bwd : fwd;
            }
            std::sort(byKey.begin() + static_cast<std::ptrdiff_t>(a),
                      byKey.begin() + static_cast<std::ptrdiff_t>(b), [&](const SHole& u, const SHole& v) {
                          const int c = CompareReadings(rg.IRim(u.h), u, rg.IRim(v.h), v);
                          return c != 0 ? c < 0 : u.h < v.h;
                      });
            for (size_t k = a + 1; k < b; ++k)
                if (CompareReadings(rg.IRim(byKey[k - 1].h), byKey[k - 1], rg.IRim(byKey[k].h), byKey[k]) ==
                    0)
                    (*gone)[static_cast<size_t>(byKey[k].h)] = 1;
        }
        a = b;
    }
}

// Squared distance from p to the segment a-b, in double.
template <class T> double SegDist2(const CPt2D<double>& p, const CPt2D<T>& a, const CPt2D<T>& b)
{
    const double ax = static_cast<double>(a.x), ay = static_cast<double>(a.y);
    const double dx = static_cast<double>(b.x) - ax, dy = static_cast<double>(b.y) - ay;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((p.x - ax) * dx + (p.y - ay) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    const double ex = p.x - (ax + t * dx), ey = p.y - (ay + t * dy);
    return ex * ex + ey * ey;
}

// The holes inside others, as the grid of boxes offers them; false where
// the search would read more than `budget`.
template <class T>
bool MarkInside(const CRing2D<T>& rg, const std::vector<SHole>& hs, double clear, double budget,
                std::vector<char>* gone)
{
    // Grid over the boxes' middles; every box filed in the cells it meets.
    std::vector<CPt2D<double>> mids;
    mids.reserve(hs.size());
    for (const SHole& s : hs) mids.emplace_back(0.5 * s.x0 + 0.5 * s.x1, 0.5 * s.y0 + 0.5 * s.y1);
    CCellGrid grid;
    grid.Init(mids.data(), static_cast<int>(mids.size()), static_cast<int>(hs.size()));
    double entries = 0;
    for (const SHole& s : hs)
        entries += (grid.Col(s.x1) - grid.Col(s.x0) + 1.0) * (grid.Row(s.y1) - grid.Row(s.y0) + 1.0);
    // Boxes that overlap a great many others (rings of holes one inside the
    // next): every hole compared with every other would cost their square.
    if (entries > 16.0 * static_cast<double>(hs.size()) + 1024) return false;
    std::vector<uint32_t> first(grid.Count() + 1, 0);
    for (const SHole& s : hs)
        for (int r = grid.Row(s.y0); r <= grid.Row(s.y1); ++r)
            for (int c = grid.Col(s.x0); c <= grid.Col(s.x1); ++c) ++first[grid.Cell(c, r) + 1];
    for (size_t k = 1; k < first.size(); ++k) first[k] += first[k - 1];
    std::vector<uint32_t> fill(first.begin(), first.end() - 1);
    std::vector<uint32_t> cell(first.back());
    // Larger holes first in each cell: the usual holder is met at once.
    std::vector<uint32_t> order(hs.size());
    for (size_t k = 0; k < hs.size(); ++k) order[k] = static_cast<uint32_t>(k);
    std::sort(order.begin(), order.end(), [&](uint32_t u, uint32_t v) {
        return hs[u].area != hs[v].area ? hs[u].area > hs[v].area : u < v;
    });
    for (uint32_t k : order) {
        const SHole& s = hs[k];
        for (int r = grid.Row(s.y0); r <= grid.Row(s.y1); ++r)
            for (int c = grid.Col(s.x0); c <= grid.Col(s.x1); ++c) cell[fill[grid.Cell(c, r)]++] = k;
    }
    std::vector<std::unique_ptr<CPolygonIndex<T>>> index(hs.size());
    std::vector<int> near;
    double work = 0;
    const double clear2 = clear * clear;
    // Whether hole b lies inside hole a, clear of its sides.
    const auto inside = [&](const SHole& b, uint32_t ia) {
        const SHole& a = hs[ia];
        const std::vector<CPt2D<T>>&pb = rg.IRim(b.h), &pa = rg.IRim(a.h);
        CPolygonIndex<T>* ix = nullptr;
        if (a.n > 32) {
            if (!index[ia]) {
                index[ia] = std::make_unique<CPolygonIndex<T>>(pa);
                work += 8.0 * a.n;
            }
            if (index[ia]->Usable()) ix = index[ia].get();
        }
        for (int k = 0; k < b.n; ++k) {
            const CPt2D<T>& p = pb[static_cast<size_t>(k)];
            const CPt2D<double> q = CPolygonIndex<T>::Wide(p);
            const int code = ix ? ix->PointIn(q) : PointInPolygon<T, T>(p, pa.data(), a.n);
            work += ix ? 4 : a.n;
            if (code != 1) return false;
            // Clear of a's sides: near ones from the index, else all.
            const auto tooNear = [&](int e) {
                return SegDist2(q, pa[static_cast<size_t>(e)], pa[static_cast<size_t>((e + 1) % a.n)]) <=
                       clear2;
            };
            if (ix) {
                ix->EdgesNear(q.x - clear, q.y - clear, q.x + clear, q.y + clear, &near);
                work += static_cast<double>(near.size());
                if (std::any_of(near.begin(), near.end(), tooNear)) return false;
            } else {
                work += a.n;
                for (int e = 0; e < a.n; ++e)
                    if (tooNear(e)) return false;
            }
        }
        for (int k = 0; k < b.n; ++k) {
            const CLine2D<T> seg(pb[static_cast<size_t>(k)], pb[static_cast<size_t>((k + 1) % b.n)]);
            const int code =
                ix ? ix->LineIn(seg, 1, 1) : (IntsecLnPyNear(seg, pa.data(), a.n, true, nullptr, 0) ? 2 : 1);
            work += ix ? 4 : a.n;
            if (code != 1) return false;
        }
        if (ix) work += ix->TakeVisits();
        return true;
    };
    for (size_t kb = 0; kb < hs.size(); ++kb) {
        const SHole& b = hs[kb];
        const size_t at = grid.Cell(grid.Col(mids[kb].x), grid.Row(mids[kb].y));
        for (uint32_t e = first[at]; e < first[at + 1]; ++e) {
            const uint32_t ia = cell[e];
            const SHole& a = hs[ia];
            work += 1;
            if (work > budget) return false;
            // A holder is larger and its box holds the other's.
            if (ia == kb || !(a.area > b.area) || a.x0 > b.x0 || a.y0 > b.y0 || a.x1 < b.x1 || a.y1 < b.y1)
                continue;
            if (inside(b, ia)) {
                (*gone)[static_cast<size_t>(b.h)] = 1;
                break;
            }
        }
    }
    return true;
}

} // namespace

template <class T> bool FindCoveredHoles(const CRing2D<T>& rg, std::vector<int>* keep)
{
    keep->clear();
    const int count = rg.CountIRim();
    if (count < 2) return false;
    std::vector<SHole> hs;
    hs.reserve(static_cast<size_t>(count));
    double points = 0, most = 0;
    for (int h = 0; h < count; ++h) {
        const std::vector<CPt2D<T>>& rim = rg.IRim(h);
        SHole s;
        s.h = h;
        s.n = static_cast<int>(rim.size());
        points += s.n;
        if (s.n < 3) continue;
        bool finite = true;
        s.x0 = s.x1 = static_cast<double>(rim[0].x);
        s.y0 = s.y1 = static_cast<double>(rim[0].y);
        for (const CPt2D<T>& p : rim) {
            const double x = static_cast<double>(p.x), y = static_cast<double>(p.y);
            finite = finite && std::isfinite(x) && std::isfinite(y);
            s.x0 = std::min(s.x0, x);
            s.x1 = std::max(s.x1, x);
            s.y0 = std::min(s.y0, y);
            s.y1 = std::max(s.y1, y);
        }
        if (!finite) continue;
        s.area = std::fabs(Area2(rim.data(), s.n));
        if (!(s.area > 0)) continue;
        most = std::max({most, std::fabs(s.x0), std::fabs(s.x1), std::fabs(s.y0), std::fabs(s.y1)});
        hs.push_back(s);
    }
    if (hs.size() < 2) return false;
    std::vector<char> gone(static_cast<size_t>(count), 0);
    MarkCopies(rg, &hs, &gone);
    std::vector<SHole> left;
    left.reserve(hs.size());
    for (const SHole& s : hs)
        if (!gone[static_cast<size_t>(s.h)]) left.push_back(s);
    // A point within the rounding of a side may be found on either side of
    // it (also in int, whose products pass 2^53 far from the origin); only
    // points clear of it are taken as inside.
    const double eps = std::is_floating_point<T>::value ? std::numeric_limits<T>::epsilon()
                                                        : std::numeric_limits<double>::epsilon();
    const double clear = 32 * eps * most;
    if (left.size() >= 2) MarkInside(rg, left, clear, 64 * points + 4096, &gone);
    bool any = false;
    for (int h = 0; h < count; ++h) {
        if (gone[static_cast<size_t>(h)])
            any = true;
        else
            keep->push_back(h);
    }
    if (!any) keep->clear();
    return any;
}

template <class T> bool WithoutCoveredHoles(const CRing2D<T>& rg, CRing2D<T>* fewer, std::vector<int>* keep)
{
    if (!FindCoveredHoles(rg, keep)) return false;
    *fewer = CRing2D<T>(rg.ORim());
    for (int h : *keep) fewer->AddIRim(rg.IRim(h).data(), static_cast<int>(rg.IRim(h).size()));
    return true;
}

template bool FindCoveredHoles<int>(const CRing2D<int>&, std::vector<int>*);
template bool FindCoveredHoles<float>(const CRing2D<float>&, std::vector<int>*);
template bool FindCoveredHoles<double>(const CRing2D<double>&, std::vector<int>*);
template bool WithoutCoveredHoles<int>(const CRing2D<int>&, CRing2D<int>*, std::vector<int>*);
template bool WithoutCoveredHoles<float>(const CRing2D<float>&, CRing2D<float>*, std::vector<int>*);
template bool WithoutCoveredHoles<double>(const CRing2D<double>&, CRing2D<double>*, std::vector<int>*);

} // namespace VOQ::detail
