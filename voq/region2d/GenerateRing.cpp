#include "voq/region2d/GenerateRing.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "voq/geometry2d/Distance.h"
#include "voq/geometry2d/Intersect.h"
#include "voq/geometry2d/Rect.h"
#include "voq/geometry2d/RectGrid.h"
#include "voq/geometry2d/RectRot.h"
#include "voq/region2d/Area2.h"
#include "voq/region2d/Triangulate.h"
#include "voq/region2d/detail/PolygonIndex.h"

namespace VOQ {

namespace {

using detail::CPolygonIndex;

// Position code of q against poly (PointInPolygon), poly converted to
// double into *wide the first time it is needed for int and float.
template <class T>
int PointInWide(const CPt2D<double>& q, const std::vector<CPt2D<T>>& poly, std::vector<CPt2D<double>>* wide)
{
    if constexpr (std::is_same<T, double>::value) {
        return PointInPolygon<double, double>(q, poly.data(), static_cast<int>(poly.size()));
    } else {
        if (wide->empty())
            for (const CPt2D<T>& v : poly)
                wide->emplace_back(static_cast<double>(v.x), static_cast<double>(v.y));
        return PointInPolygon<double, double>(q, wide->data(), static_cast<int>(wide->size()));
    }
}

// The midpoint of p-q, formed in double as the sum of the halves: exact for
// int and float and unable to overflow.
template <class T> CPt2D<double> Midpoint(const CPt2D<T>& p, const CPt2D<T>& q)
{
    return CPt2D<double>(static_cast<double>(p.x) / 2 + static_cast<double>(q.x) / 2,
                         static_cast<double>(p.y) / 2 + static_cast<double>(q.y) / 2);
}

// Work space of EdgeInPolygon, kept over the edges of one polygon.
template <class T> struct SEdgeScratch {
    std::vector<CPt2D<double>> wide;   // poly in double, for the midpoints' codes
    std::vector<CPt2D<T>> cuts;        // the edge's ends and poly's vertices inside it
    std::vector<std::pair<T, T>> runs; // key ranges of poly's edges on the edge's line
    std::vector<int> near;             // poly's edges near the edge, from its index
};

// Position of the edge p-q against poly where LineInPolygon leaves it open
// (2 or -1: the edge meets the boundary): 0 when it crosses an edge of poly
// or a part of it lies outside, 1 when a part lies inside and none outside,
// -1 when all of it runs along the boundary. The edge is cut at poly's
// vertices that lie inside it; a part between two cuts either runs along an
// edge of poly on the edge's line or meets the boundary nowhere, and then
// its midpoint tells where it lies. So a run along the boundary that starts
// at an end of the edge and leaves it inside is no crossing, an edge that
// runs partly along the boundary is judged by its other parts, and a part
// along the boundary is known as such from the side tests that cut the
// edge, not from a midpoint that rounding may move off the boundary (a copy
// of a polygon started at another vertex would then seem to hold it).
// The scan of poly's edges and each midpoint test are paid for first with
// take (poly's size in vertex visits each): the pieces are as many as
// poly's vertices on the edge, so an edge that a comb of poly touches at
// every tooth costs their number times poly's size. -2 when take cannot
// pay. With poly's index, the edges near the edge and the midpoints' codes
// come from it, paid for by what it read.
template <class T, class Take>
int EdgeInPolygon(const CPt2D<T>& p, const CPt2D<T>& q, const std::vector<CPt2D<T>>& poly,
                  SEdgeScratch<T>* scratch, const Take& take, const CPolygonIndex<T>* index)
{
    if (p == q) return -1;
    const CLine2D<T> seg(p, q);
    // Points on the edge's line are ordered by their coordinate along the
    // edge's longer extent.
    const bool alongX = std::abs(static_cast<double>(q.x) - static_cast<double>(p.x)) >
                        std::abs(static_cast<double>(q.y) - static_cast<double>(p.y));
    const auto key = [alongX](const CPt2D<T>& v) { return alongX ? v.x : v.y; };
    const T lo = std::min(key(p), key(q)), hi = std::max(key(p), key(q));
    const auto byKey = [&key](const CPt2D<T>& a, const CPt2D<T>& b) { return key(a) < key(b); };
    std::vector<CPt2D<T>>& cuts = scratch->cuts;
    std::vector<std::pair<T, T>>& runs = scratch->runs;
    cuts.assign({p, q});
    runs.clear();
    // Only poly's edges whose boxes meet the edge's can cross it, have their
    // start inside it or run along it.
    const T x0 = std::min(p.x, q.x), x1 = std::max(p.x, q.x), y0 = std::min(p.y, q.y),
            y1 = std::max(p.y, q.y);
    const auto side = [&p, &q](const CPt2D<T>& v) {
        const double s = Area2(p, q, v);
        return s > 0 ? 1 : s < 0 ? -1 : s == 0 ? 0 : 2; // 2: not a number
    };
    const size_t m = poly.size();
    // Files edge j; true when it crosses the edge.
    const auto file = [&](size_t j) {
        const CPt2D<T>&u = poly[j], &w = poly[j + 1 < m ? j + 1 : 0];
        if ((u.x < x0 && w.x < x0) || (u.x > x1 && w.x > x1) || (u.y < y0 && w.y < y0) ||
            (u.y > y1 && w.y > y1))
            return false;
        const int su = side(u), sw = side(w);
        if (su == 0 && key(u) > lo && key(u) < hi) cuts.push_back(u);
        if (su == 0 && sw == 0 && !(u == w))
            runs.emplace_back(std::min(key(u), key(w)), std::max(key(u), key(w)));
        return su * sw == -1 && IntsecSegSeg(seg, CLine2D<T>(u, w)) == 1;
    };
    if (index) {
        // The same edges in the same order as the scan of all passes.
        index->EdgesNear(static_cast<double>(x0), static_cast<double>(y0), static_cast<double>(x1),
                         static_cast<double>(y1), &scratch->near);
        if (!take(index->TakeVisits())) return -2;
        for (int j : scratch->near)
            if (file(static_cast<size_t>(j))) return 0;
    } else {
        if (!take(static_cast<double>(m))) return -2;
        for (size_t j = 0; j < m; ++j)
            if (file(j)) return 0;
    }
    std::sort(cuts.begin(), cuts.end(), byKey);
    std::sort(runs.begin(), runs.end());
    bool in = false;
    size_t r = 0;
    bool reached = false; // whether a run starts at or before the piece
    T reach = lo;         // then the highest end of those runs
    for (size_t k = 0; k + 1 < cuts.size(); ++k) {
        const CPt2D<T>&a = cuts[k], &b = cuts[k + 1];
        if (!(key(a) < key(b))) continue;
        for (; r < runs.size() && runs[r].first <= key(a); ++r)
            if (!reached || runs[r].second > reach) {
                reach = runs[r].second;
                reached = true;
            }
        if (reached && reach >= key(b)) continue;
        int c;
        if (index) {
            c = index->PointIn(Midpoint(a, b));
            if (!take(index->TakeVisits())) return -2;
        } else {
            if (!take(static_cast<double>(m))) return -2;
            c = PointInWide(Midpoint(a, b), poly, &scratch->wide);
        }
        if (c == 0) return 0;
        if (c == 1) in = true;
    }
    return in ? 1 : -1;
}

// Whether b runs through a's vertices in a's order, from any of them and
// either way round: then the two are one polygon and neither holds the
// other, which the edges would take m * n to say. Tries the first few
// places where a holds b's first vertex.
template <class T> bool SameCycle(const std::vector<CPt2D<T>>& a, const std::vector<CPt2D<T>>& b)
{
    const size_t n = a.size();
    if (b.size() != n) return false;
    int tries = 0;
    for (size_t s = 0; s < n && tries < 4; ++s) {
        if (!(a[s] == b[0])) continue;
        ++tries;
        bool ahead = true, back = true;
        for (size_t k = 1; k < n && (ahead || back); ++k) {
            ahead = ahead && a[(s + k) % n] == b[k];
            back = back && a[(s + n - k) % n] == b[k];
        }
        if (ahead || back) return true;
    }
    return false;
}

// How the edges of inner lie against outer (EdgeInPolygon where
// LineInPolygon leaves an edge open): 0 when one crosses outer's boundary or
// lies partly outside, else 1 when one lies partly inside, else -1 (all run
// along the boundary); -2 when take cannot pay for a test. Each edge is
// paid for as it is tested, so an edge that crosses early ends the cost:
// read whole, outer's size; read from outer's index, what it read. The
// index comes from indexOf(&index) before each edge (null while outer has
// none; false when take cannot pay for building one), so that a long inner
// polygon can start on the whole of outer and go on with its index once
// that is worth building.
template <class T, class Take, class IndexOf>
int EdgesIn(const std::vector<CPt2D<T>>& outer, const std::vector<CPt2D<T>>& inner, SEdgeScratch<T>* scratch,
            const Take& take, const IndexOf& indexOf)
{
    const int m = static_cast<int>(outer.size());
    bool in = false;
    const size_t n = inner.size();
    // With the index, each vertex's code is asked once: an edge's end is
    // the next edge's start, and the last edge ends at the first vertex.
    int endCode = -1, firstCode = -1;
    for (size_t i = 0; i < n; ++i) {
        const CPt2D<T>&p = inner[i], &q = inner[i + 1 < n ? i + 1 : 0];
        const CPolygonIndex<T>* index = nullptr;
        if (!indexOf(&index)) return -2;
        int c;
        if (index) {
            const int a = endCode >= 0 ? endCode : index->PointIn(CPolygonIndex<T>::Wide(p));
            if (i == 0) firstCode = a;
            endCode = i + 1 == n && firstCode >= 0 ? firstCode : index->PointIn(CPolygonIndex<T>::Wide(q));
            c = index->LineIn(CLine2D<T>(p, q), a, endCode);
            if (!take(index->TakeVisits())) return -2;
        } else {
            endCode = -1;
            if (!take(static_cast<double>(m))) return -2;
            c = LineInPolygon(CLine2D<T>(p, q), outer.data(), m);
        }
        if (c == 2 || c == -1) c = EdgeInPolygon(p, q, outer, scratch, take, index);
        if (c == -2) return -2;
        if (c == 0) return 0;
        if (c == 1) in = true;
    }
    return in ? 1 : -1;
}

// Position code against outer (0 or 1) of a point strictly inside inner,
// whose edges all run along outer's boundary: the centroids of inner's
// triangles, largest first, until one lies inside inner and off outer's
// boundary; -1 when none does, -2 when take cannot pay for a test.
template <class T, class Take>
int InteriorIn(const std::vector<CPt2D<T>>& outer, const std::vector<CPt2D<T>>& inner,
               SEdgeScratch<T>* scratch, const Take& take, const CPolygonIndex<T>* index)
{
    const int n = static_cast<int>(inner.size());
    std::vector<int> tri;
    const int count = TriangulatePolygon(inner.data(), n, &tri);
    if (!take(static_cast<double>(n) + static_cast<double>(count))) return -2;
    std::vector<std::pair<double, int>> bySize;
    for (int t = 0; t < count; ++t) {
        const CPt2D<T>&a = inner[tri[3 * t]], &b = inner[tri[3 * t + 1]], &c = inner[tri[3 * t + 2]];
        const double area = std::abs(Area2(a, b, c));
        if (area > 0) bySize.emplace_back(-area, t);
    }
    std::sort(bySize.begin(), bySize.end());
    // A few tries: past them the triangles are slivers along the sides.
    constexpr size_t kTries = 8;
    std::vector<CPt2D<double>> wideInner;
    for (size_t k = 0; k < bySize.size() && k < kTries; ++k) {
        const int t = bySize[k].second;
        CPt2D<double> g(0, 0);
        for (int j = 0; j < 3; ++j) {
            g.x += static_cast<double>(inner[tri[3 * t + j]].x) / 3;
            g.y += static_cast<double>(inner[tri[3 * t + j]].y) / 3;
        }
        if (!take(static_cast<double>(n) + (index ? 0.0 : static_cast<double>(outer.size())))) return -2;
        if (PointInWide(g, inner, &wideInner) != 1) continue;
        const int c = index ? index->PointIn(g) : PointInWide(g, outer, &scratch->wide);
        if (index && !take(index->TakeVisits())) return -2;
        if (c == 0 || c == 1) return c;
    }
    return -1;
}

// Whether polygon `outer` contains polygon `inner`, whose rectangle lies within
// outer's; take(cost) pays for each test in vertex visits first, and a test it
// cannot pay for is not made (-1). Where the rectangle's sides do not settle
// it, inner's edges do: none may cross outer's boundary or lie outside, and one
// must lie inside, an edge that meets the boundary lying as its parts do
// (EdgeInPolygon); an edge along the boundary decides nothing, so equal
// polygons stay apart (copies in another order at once, SameCycle). A
// rectangle whose sides all lie outside settles it only when outer's
// rectangle is larger: outer may fill it and touch its sides from within (a
// diamond in an octagon that touches it at its tips).
// By parity (byArea), a polygon whose edges all run along outer's boundary
// lies inside it when a point inside it does, unless outer's edges all run
// along its own boundary too (the two bound one area): then the later in
// input order (innerLater) lies inside the earlier. Where outer has an index
// (indexOf, as EdgesIn takes it), the tests read it instead of all of outer,
// and take pays for what they read.
template <class T, class Take, class IndexOf>
int Contains(const std::vector<CPt2D<T>>& outer, const CRect<T>& outerRect,
             const std::vector<CPt2D<T>>& inner, const CRect<T>& innerRect, const Take& take,
             const IndexOf& indexOf, bool byArea, bool innerLater)
{
    const int m = static_cast<int>(outer.size());
    const CPolygonIndex<T>* index = nullptr;
    if (!indexOf(&index)) return -1;
    int r;
    if (index) {
        r = index->RectIn(innerRect);
        if (!take(index->TakeVisits())) return -1;
    } else {
        if (!take(static_cast<double>(m))) return -1;
        r = RectInPolygon(innerRect, outer.data(), m);
    }
    if (r == 1) return 1;
    if (r == 0 && !(innerRect == outerRect)) return 0;
    if (innerRect == outerRect && SameCycle(outer, inner)) return 0;
    SEdgeScratch<T> scratch;
    const int e = EdgesIn(outer, inner, &scratch, take, indexOf);
    if (e == -2) return -1;
    if (e != -1 || !byArea) return e == 1 ? 1 : 0;
    if (!indexOf(&index)) return -1;
    const int g = InteriorIn(outer, inner, &scratch, take, index);
    if (g != 1) return g == -2 ? -1 : 0;
    if (!(innerRect == outerRect)) return 1;
    SEdgeScratch<T> back;
    const auto whole = [](const CPolygonIndex<T>** none) {
        *none = nullptr;
        return true;
    };
    const int b = EdgesIn(inner, outer, &back, take, whole);
    if (b == -2) return -1;
    return b != -1 || innerLater ? 1 : 0;
}

// Points in the order of their x, then y.
template <class T> bool Before(const CPt2D<T>& a, const CPt2D<T>& b)
{
    return a.x < b.x || (a.x == b.x && a.y < b.y);
}

// Start of the least rotation of the cycle at(0), ..., at(n - 1) (Booth's
// algorithm; at takes any index modulo n): linear in n, however often the
// cycle repeats a point.
template <class At> size_t LeastRotation(size_t n, const At& at)
{
    std::vector<std::ptrdiff_t> f(2 * n, -1);
    std::ptrdiff_t k = 0;
    for (std::ptrdiff_t j = 1; j < static_cast<std::ptrdiff_t>(2 * n); ++j) {
        std::ptrdiff_t i = f[static_cast<size_t>(j - k - 1)];
        while (i != -1 && !(at(j) == at(k + i + 1))) {
            if (Before(at(j), at(k + i + 1))) k = j - i - 1;
            i = f[static_cast<size_t>(i)];
        }
        if (i == -1 && !(at(j) == at(k))) {
            if (Before(at(j), at(k))) k = j;
            f[static_cast<size_t>(j - k)] = -1;
        } else {
            f[static_cast<size_t>(j - k)] = i + 1;
        }
    }
    return static_cast<size_t>(k) % n;
}

// A polygon read as a cycle from a start, forwards or backwards.
struct SCycleRead {
    size_t start = 0;
    bool back = false;
};

// The polygons (by input index, none empty or with a NaN) that coincide with
// one before them in the cycles of their points, from any start and either
// way round: of each set of copies, every one but the first when they are
// odd in number, all when even. Only polygons of one size and rectangle can
// be copies; those are read from their least rotation either way round and
// sorted by what they read.
template <class T>
std::vector<int> CancelledCopies(const std::vector<std::vector<CPt2D<T>>>& P, const std::vector<int>& polys)
{
    struct SBox {
        size_t size;
        T left, top, right, bottom;
        int k;
        bool operator<(const SBox& o) const
        {
            return std::tie(size, left, top, right, bottom, k) <
                   std::tie(o.size, o.left, o.top, o.right, o.bottom, o.k);
        }
        bool Alike(const SBox& o) const
        {
            return size == o.size && left == o.left && top == o.top && right == o.right && bottom == o.bottom;
        }
    };
    std::vector<SBox> byBox;
    byBox.reserve(polys.size());
    for (int k : polys) {
        const std::vector<CPt2D<T>>& v = P[static_cast<size_t>(k)];
        const CRect<T> r = BoundingRect(v.data(), static_cast<int>(v.size()));
        byBox.push_back({v.size(), r.left, r.top, r.right, r.bottom, k});
    }
    std::sort(byBox.begin(), byBox.end());
    std::vector<SCycleRead> read(P.size());
    const auto at = [&P, &read](int k, size_t i) -> const CPt2D<T>& {
        const std::vector<CPt2D<T>>& v = P[static_cast<size_t>(k)];
        const size_t n = v.size(), s = read[static_cast<size_t>(k)].start;
        return read[static_cast<size_t>(k)].back ? v[(s + n - i % n) % n] : v[(s + i) % n];
    };
    const auto same = [&](int a, int b) {
        const size_t na = P[static_cast<size_t>(a)].size();
        for (size_t i = 0; i < na; ++i)
            if (!(at(a, i) == at(b, i))) return false;
        return true;
    };
    std::vector<int> out, group;
    for (size_t g = 0; g < byBox.size();) {
        size_t e = g + 1;
        while (e < byBox.size() && byBox[e].Alike(byBox[g])) ++e;
        group.clear();
        for (size_t k = g; k < e; ++k) group.push_back(byBox[k].k);
        g = e;
        if (group.size() < 2) continue;
        for (int k : group) {
            const std::vector<CPt2D<T>>& v = P[static_cast<size_t>(k)];
            const size_t n = v.size();
            const size_t ahead = LeastRotation(
                n, [&v, n](std::ptrdiff_t i) -> const CPt2D<T>& { return v[static_cast<size_t>(i) % n]; });
            const size_t back = LeastRotation(n, [&v, n](std::ptrdiff_t i) -> const CPt2D<T>& {
                return v[n - 1 - static_cast<size_t>(i) % n];
            });
            SCycleRead& r = read[static_cast<size_t>(k)];
            r = {ahead, false};
            // Backwards from the least rotation of the reversed points.
            const SCycleRead other{(n - 1 - back) % n, true};
            for (size_t i = 0; i < n; ++i) {
                const CPt2D<T>&a = v[(ahead + i) % n], &b = v[(other.start + n - i) % n];
                if (a == b) continue;
                if (Before(b, a)) r = other;
                break;
            }
        }
        // Equal readings sort next to each other, in input order.
        std::sort(group.begin(), group.end(), [&](int a, int b) {
            for (size_t i = 0; i < P[static_cast<size_t>(a)].size(); ++i) {
                const CPt2D<T>&p = at(a, i), &q = at(b, i);
                if (!(p == q)) return Before(p, q);
            }
            return a < b;
        });
        for (size_t c = 0; c < group.size();) {
            size_t d = c + 1;
            while (d < group.size() && same(group[c], group[d])) ++d;
            for (size_t k = (d - c) % 2 == 0 ? c : c + 1; k < d; ++k) out.push_back(group[k]);
            c = d;
        }
    }
    return out;
}

// A polygon that holds many others is tested against each. Once the tests
// against it have read kIndexCost times its size (about what its index
// costs to build; a polygon of kIndexLeast points or more), the tests read
// an index of its edges, built then and paid for with take like the tests:
// a polygon tested a few times is read whole as before, and one tested
// many times costs at most about twice what it would with the index at
// once. The indices of one nesting hold at most kIndexBytes: a polygon
// whose index could take more than what is left (CPolygonIndex::MostBytes,
// known before it is built) is read whole. False when take cannot pay.
constexpr double kIndexCost = 24;
constexpr size_t kIndexLeast = 32;
constexpr size_t kIndexBytes = size_t{64} << 20;

template <class T, class Take>
bool IndexWhenWorth(const std::vector<CPt2D<T>>& poly, double* spent,
                    std::unique_ptr<CPolygonIndex<T>>* index, size_t* bytes, const Take& take)
{
    if (*index || poly.size() < kIndexLeast || *spent < kIndexCost * static_cast<double>(poly.size()) ||
        *bytes + CPolygonIndex<T>::MostBytes(poly.size()) > kIndexBytes)
        return true;
    // Its own size first, so that the budget bounds what the index holds.
    if (!take(static_cast<double>(poly.size()))) return false;
    auto built = std::make_unique<CPolygonIndex<T>>(poly);
    if (!take(built->TakeVisits())) return false;
    if (built->Usable()) {
        *bytes += built->Bytes();
        *index = std::move(built);
    } else {
        *spent = -std::numeric_limits<double>::infinity(); // not tried again
    }
    return true;
}

// The nesting of GenerateRingBounded, or by parity (GenerateRingByParity).
template <class T>
bool Nest(std::vector<std::vector<CPt2D<T>>>* polys, std::vector<CRing2D<T>>* regions,
          std::vector<std::vector<int>>* index, double* work, bool byParity,
          std::vector<std::unique_ptr<CPolygonIndex<T>>>* indices = nullptr);

} // namespace

template <class T>
void GenerateRing(std::vector<std::vector<CPt2D<T>>>* polys, std::vector<CRing2D<T>>* regions,
                  std::vector<std::vector<int>>* index)
{
    GenerateRingBounded(polys, regions, index, nullptr);
}

template <class T>
bool GenerateRingBounded(std::vector<std::vector<CPt2D<T>>>* polys, std::vector<CRing2D<T>>* regions,
                         std::vector<std::vector<int>>* index, double* work)
{
    return Nest(polys, regions, index, work, false);
}

template <class T>
bool GenerateRingBounded(std::vector<std::vector<CPt2D<T>>>* polys, std::vector<CRing2D<T>>* regions,
                         std::vector<std::vector<int>>* index, double* work,
                         std::vector<std::unique_ptr<CPolygonIndex<T>>>* indices)
{
    return Nest(polys, regions, index, work, false, indices);
}

template <class T>
void GenerateRingByParity(std::vector<std::vector<CPt2D<T>>>* polys, std::vector<CRing2D<T>>* regions,
                          std::vector<std::vector<int>>* index)
{
    Nest(polys, regions, index, nullptr, true);
}

namespace {

template <class T>
bool Nest(std::vector<std::vector<CPt2D<T>>>* polys, std::vector<CRing2D<T>>* regions,
          std::vector<std::vector<int>>* index, double* work, bool byParity,
          std::vector<std::unique_ptr<CPolygonIndex<T>>>* indices)
{
    regions->clear();
    if (index) index->clear();
    if (indices) {
        indices->clear();
        indices->resize(polys->size());
    }
    std::vector<std::vector<CPt2D<T>>>& P = *polys;
    const int n = static_cast<int>(P.size());
    // Polygons left out of the nesting: the empty ones, and by parity the
    // copies that cancel.
    std::vector<char> out(static_cast<size_t>(n), 0);
    for (int k = 0; k < n; ++k) out[k] = P[k].empty();
    if (byParity) {
        std::vector<int> whole;
        for (int k = 0; k < n; ++k)
            if (!P[k].empty() && std::none_of(P[k].begin(), P[k].end(), [](const CPt2D<T>& p) {
                    return std::isnan(static_cast<double>(p.x)) || std::isnan(static_cast<double>(p.y));
                }))
                whole.push_back(k);
        for (int k : CancelledCopies(P, whole)) out[k] = 1;
    }

    // Whether one polygon holds another depends on their points alone, so
    // polygons with equal points are decided once, as a class: a drawing of
    // many copies of one outline (a block inserted again and again) would
    // otherwise test every pair of copies. A class is named by its first
    // polygon; a polygon with a NaN equals no other and stays alone.
    std::vector<int> cls(static_cast<size_t>(n), -1);
    std::vector<int> first; // per class, its first polygon
    std::vector<int> size;  // per class, its number of polygons
    {
        std::unordered_map<size_t, std::vector<int>> byHash;
        for (int k = 0; k < n; ++k) {
            if (out[k]) continue;
            const std::string_view bytes(reinterpret_cast<const char*>(P[k].data()),
                                         P[k].size() * sizeof(CPt2D<T>));
            std::vector<int>& bucket = byHash[std::hash<std::string_view>()(bytes)];
            for (int c : bucket)
                if (P[first[c]] == P[k]) {
                    cls[k] = c;
                    break;
                }
            if (cls[k] < 0) {
                cls[k] = static_cast<int>(first.size());
                bucket.push_back(cls[k]);
                first.push_back(k);
                size.push_back(0);
            }
            ++size[cls[k]];
        }
    }
    const int nc = static_cast<int>(first.size());
    std::vector<CRect<T>> rect(static_cast<size_t>(nc));
    for (int c = 0; c < nc; ++c)
        rect[c] = BoundingRect(P[first[c]].data(), static_cast<int>(P[first[c]].size()));

    // A container's rectangle holds the contained one's, so its left-top
    // corner; the grid gives every rectangle that may hold that corner, and
    // the exact tests below decide as a test of every pair would.
    std::vector<CRect<double>> box(static_cast<size_t>(nc));
    for (int c = 0; c < nc; ++c)
        box[c] = CRect<double>(static_cast<double>(rect[c].left), static_cast<double>(rect[c].top),
                               static_cast<double>(rect[c].right), static_cast<double>(rect[c].bottom));
    const CRectGrid grid(box, nullptr);
    std::vector<std::vector<int>> containers(static_cast<size_t>(nc)); // classes, ascending
    std::vector<size_t> depth(static_cast<size_t>(nc), 0);             // polygons holding each member
    std::vector<int> candidates;
    // Per class what the tests against it have read, and its index once built.
    std::vector<double> spent(static_cast<size_t>(nc), 0);
    std::vector<std::unique_ptr<CPolygonIndex<T>>> indexOf(static_cast<size_t>(nc));
    size_t indexBytes = 0;
    // Takes cost from the work left; false (the work spent) when it is not
    // there. Nothing has moved yet, so giving up leaves *polys as it was.
    auto take = [work](double cost) {
        if (!work) return true;
        if (!(cost <= *work)) {
            *work = 0;
            return false;
        }
        *work -= cost;
        return true;
    };
    for (int c = 0; c < nc; ++c) {
        const std::vector<CPt2D<T>>& inner = P[first[c]];
        grid.Find(CPt2D<double>(box[c].left, box[c].top), &candidates);
        if (!take(grid.FindSteps() + static_cast<double>(candidates.size()))) return false;
        for (int j : candidates) {
            // The other members of its own class hold a polygon when the
            // class's points hold themselves.
            if (j == c && size[c] < 2) continue;
            if (!(rect[c] == (rect[c] & rect[j]))) continue;
            const auto takeHere = [&](double cost) {
                spent[j] += cost;
                return take(cost);
            };
            // Asked before each test, so that one long polygon tested edge
            // by edge against j reads j's index once it is worth building.
            const auto indexHere = [&](const CPolygonIndex<T>** at) {
                if (!IndexWhenWorth(P[first[j]], &spent[j], &indexOf[j], &indexBytes, take)) return false;
                *at = indexOf[j].get();
                return true;
            };
            const int in = Contains(P[first[j]], rect[j], inner, rect[c], takeHere, indexHere, byParity,
                                    first[c] > first[j]);
            if (in < 0) return false;
            if (in == 1) {
                containers[c].push_back(j);
                depth[c] += static_cast<size_t>(j == c ? size[c] - 1 : size[j]);
            }
        }
    }

    if (indices)
        for (int c = 0; c < nc; ++c) (*indices)[static_cast<size_t>(first[c])] = std::move(indexOf[c]);

    std::vector<int> region(static_cast<size_t>(n), -1);
    for (int k = 0; k < n; ++k) {
        if (out[k] || depth[cls[k]] % 2 != 0) continue;
        region[k] = static_cast<int>(regions->size());
        regions->emplace_back();
        regions->back().SetORim(&P[k]);
        if (index) index->push_back(std::vector<int>(1, k));
    }

    // A hole joins the first region, by input index, among its containers
    // one level up: the first polygon of the first such class, as the
    // classes are numbered by their first polygons. Members of the hole's
    // own class lie at its own level, never one up.
    std::vector<int> holder(static_cast<size_t>(nc), -2); // -2: not yet looked for
    for (int f = 0; f < n; ++f) {
        if (out[f]) continue;
        const int c = cls[f];
        const size_t d = depth[c];
        if (d % 2 == 0) continue;
        if (holder[c] == -2) {
            holder[c] = -1;
            for (int j : containers[c])
                if (j != c && depth[j] == d - 1) {
                    holder[c] = first[j];
                    break;
                }
        }
        if (holder[c] < 0) continue;
        const int r = region[holder[c]];
        (*regions)[r].AddIRim(&P[f]);
        if (index) (*index)[r].push_back(f);
    }
    return true;
}

} // namespace

template <class T>
void ClipResultToPolygons(int min_points, const PathsD& paths, std::vector<std::vector<CPt2D<T>>>* polys)
{
    polys->clear();
    for (const PathD& path : paths) {
        if (static_cast<int>(path.size()) < min_points) continue;
        polys->emplace_back();
        std::vector<CPt2D<T>>& out = polys->back();
        out.reserve(path.size());
        for (const CPt2D<double>& p : path) out.emplace_back(CoordCast<T>(p.x), CoordCast<T>(p.y));
    }
}

#define VOQ_GENRING_INST(T)                                                                                  \
    template void GenerateRing<T>(std::vector<std::vector<CPt2D<T>>>*, std::vector<CRing2D<T>>*,             \
                                  std::vector<std::vector<int>>*);                                           \
    template bool GenerateRingBounded<T>(std::vector<std::vector<CPt2D<T>>>*, std::vector<CRing2D<T>>*,      \
                                         std::vector<std::vector<int>>*, double*);                           \
    template bool GenerateRingBounded<T>(std::vector<std::vector<CPt2D<T>>>*, std::vector<CRing2D<T>>*,      \
                                         std::vector<std::vector<int>>*, double*,                            \
                                         std::vector<std::unique_ptr<CPolygonIndex<T>>>*);                   \
    template void GenerateRingByParity<T>(std::vector<std::vector<CPt2D<T>>>*, std::vector<CRing2D<T>>*,     \
                                          std::vector<std::vector<int>>*);                                   \
    template void ClipResultToPolygons<T>(int, const PathsD&, std::vector<std::vector<CPt2D<T>>>*);

VOQ_GENRING_INST(int)
VOQ_GENRING_INST(float)
VOQ_GENRING_INST(double)
#undef VOQ_GENRING_INST

} // namespace VOQ
