#include "voq/region2d/detail/HoleJoiner.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "voq/geometry2d/detail/Arith.h"
#include "voq/region2d/Area2.h"
#include "voq/region2d/detail/CellGrid.h"

namespace VOQ::detail {

namespace {

using Pt = CPt2D<float>;

// The places (distinct points) of a joining, known from the rims before it
// starts, in a tree of boxes: each place keeps the nodes made there (in
// the order they were made), and a box counts the places with a node, so
// that a search passes over boxes with none. A point many bridges end at
// is one place however many copies it has.
class CPlaceTree {
public:
    void Init(std::vector<Pt> pts)
    {
        const auto less = [](const Pt& a, const Pt& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); };
        std::sort(pts.begin(), pts.end(), less);
        pts.erase(std::unique(pts.begin(), pts.end()), pts.end());
        m_sorted = pts;
        m_first.assign(pts.size(), -1);
        m_last.assign(pts.size(), -1);
        m_count.assign(pts.size(), 0);
        m_link.clear();
        std::vector<SItem> items(pts.size());
        for (size_t i = 0; i < pts.size(); ++i) items[i] = {pts[i], static_cast<int>(i)};
        m_box.assign(2, {});
        if (!pts.empty()) Build(&items, 1, 0, static_cast<int>(pts.size()));
        m_order.resize(pts.size());
        for (size_t k = 0; k < items.size(); ++k) m_order[k] = items[k].place;
        m_slot.assign(pts.size(), 0);
        m_live.assign(m_box.size(), 0);
        for (size_t k = 0; k < m_order.size(); ++k)
            m_slot[static_cast<size_t>(m_order[k])] = static_cast<int>(k);
    }
    // The place of point p; -1 when it is none of the rims' points.
    int Place(const Pt& p) const
    {
        const auto it = std::lower_bound(m_sorted.begin(), m_sorted.end(), p, [](const Pt& a, const Pt& b) {
            return a.x < b.x || (a.x == b.x && a.y < b.y);
        });
        return it != m_sorted.end() && *it == p ? static_cast<int>(it - m_sorted.begin()) : -1;
    }
    void Add(int v, const Pt& p)
    {
        const int at = Place(p);
        if (at < 0) return;
        const size_t i = static_cast<size_t>(at);
        if (m_link.size() <= static_cast<size_t>(v)) m_link.resize(static_cast<size_t>(v) + 1, -1);
        m_link[static_cast<size_t>(v)] = -1;
        if (m_last[i] >= 0) m_link[static_cast<size_t>(m_last[i])] = v;
        m_last[i] = v;
        if (m_count[i]++ > 0) return;
        m_first[i] = v;
        // Down to the place's leaf, counting it in every box on the way.
        const int k = m_slot[static_cast<size_t>(at)];
        int b = 1, lo = 0, hi = static_cast<int>(m_order.size());
        for (;;) {
            ++m_live[static_cast<size_t>(b)];
            if (hi - lo <= kLeaf) break;
            const int mid = lo + (hi - lo) / 2;
            if (k < mid) {
                hi = mid;
                b = 2 * b;
            } else {
                lo = mid;
                b = 2 * b + 1;
            }
        }
    }
    // The first node made at point p, and their number (-1 and 0 for a
    // point that is no place); Next(v) is the node made at v's point after
    // v, -1 after the last.
    int First(const Pt& p, int* count) const
    {
        const int at = Place(p);
        *count = at < 0 ? 0 : m_count[static_cast<size_t>(at)];
        return at < 0 ? -1 : m_first[static_cast<size_t>(at)];
    }
    int Next(int v) const { return m_link[static_cast<size_t>(v)]; }
    // Calls f(point, first node) with every place with a node in the box
    // [lx, hx] x [ly, hy] and not wholly outside the triangle tri (o the
    // sign of its turn) as the side tests of Cross decide; f sees more
    // places than those, never fewer.
    template <class F>
    void InTriangle(const Pt tri[3], int o, float lx, float hx, float ly, float hy, F f) const
    {
        if (m_order.empty()) return;
        std::vector<std::array<int, 3>> stack{{1, 0, static_cast<int>(m_order.size())}};
        while (!stack.empty()) {
            const auto [b, lo, hi] = stack.back();
            stack.pop_back();
            if (m_live[static_cast<size_t>(b)] == 0) continue;
            const SBox& x = m_box[static_cast<size_t>(b)];
            if (x.hx < lx || x.lx > hx || x.hy < ly || x.ly > hy || Outside(x, tri, o)) continue;
            if (hi - lo <= kLeaf) {
                for (int k = lo; k < hi; ++k) {
                    const size_t at = static_cast<size_t>(m_order[static_cast<size_t>(k)]);
                    if (m_first[at] >= 0) f(m_sorted[at], m_first[at]);
                }
                continue;
            }
            const int mid = lo + (hi - lo) / 2;
            stack.push_back({2 * b + 1, mid, hi});
            stack.push_back({2 * b, lo, mid});
        }
    }

private:
    static constexpr int kLeaf = 8;
    struct SBox {
        float lx = 0, hx = 0, ly = 0, hy = 0;
    };
    // Whether every point of the box is strictly outside one side of the
    // triangle: Cross forms the differences to the side's start in float,
    // which rounding keeps in order, and the exact products of two floats
    // are subtracted once in double, which keeps their sign; so the test's
    // value over the box is bounded by its values at the box's corners.
    static bool Outside(const SBox& x, const Pt tri[3], int o)
    {
        for (int e = 0; e < 3; ++e) {
            const Pt &a = tri[e], &b = tri[(e + 1) % 3];
            const double ex = Dif(b.x, a.x), ey = Dif(b.y, a.y);
            const double xs[2] = {Dif(x.lx, a.x), Dif(x.hx, a.x)}, ys[2] = {Dif(x.ly, a.y), Dif(x.hy, a.y)};
            bool out = true;
            for (int c = 0; c < 4 && out; ++c) out = o * (ex * ys[c >> 1] - ey * xs[c & 1]) < 0;
            if (out) return true;
        }
        return false;
    }
    struct SItem {
        Pt p;
        int place;
    };
    void Build(std::vector<SItem>* items, size_t b, int lo, int hi)
    {
        if (b >= m_box.size()) m_box.resize(2 * b + 2);
        SItem* it = items->data();
        SBox x{it[lo].p.x, it[lo].p.x, it[lo].p.y, it[lo].p.y};
        for (int k = lo; k < hi; ++k) {
            const Pt& p = it[k].p;
            x.lx = std::min(x.lx, p.x);
            x.hx = std::max(x.hx, p.x);
            x.ly = std::min(x.ly, p.y);
            x.hy = std::max(x.hy, p.y);
        }
        m_box[b] = x;
        if (hi - lo <= kLeaf) return;
        const int mid = lo + (hi - lo) / 2;
        const bool byX = static_cast<double>(x.hx) - x.lx >= static_cast<double>(x.hy) - x.ly;
        std::nth_element(it + lo, it + mid, it + hi, [byX](const SItem& u, const SItem& w) {
            const Pt &p = u.p, &q = w.p;
            return byX ? (p.x < q.x || (p.x == q.x && p.y < q.y)) : (p.y < q.y || (p.y == q.y && p.x < q.x));
        });
        Build(items, 2 * b, lo, mid);
        Build(items, 2 * b + 1, mid, hi);
    }

    std::vector<Pt> m_sorted;                  // the places
    std::vector<int> m_first, m_last, m_count; // nodes per place
    std::vector<int> m_link;                   // per node: the next at its place
    std::vector<int> m_order, m_slot;          // places in tree order, and back
    std::vector<SBox> m_box;                   // per box, numbered from 1
    std::vector<int> m_live;                   // places with a node, per box
};

// Joins the holes of a region into its outer rim by bridges, in order of
// their rightmost vertex (largest x first): a horizontal ray from that
// vertex to the right meets the nearest edge of the polygon built so far,
// and the bridge goes to the edge's end of larger x, or to the reflex vertex
// inside the triangle so spanned that lies closest in angle to the ray. As
// every hole still waiting lies left of the current one, the ray can only
// meet the outer rim, holes already joined and their bridges; cells of
// edges and a tree of the points (which reads a point's copies together)
// keep each step local. A hole whose ray meets nothing is left out. The result has the form of CRing2D::CombineRim:
// points and their (rim, vertex) origin pairs, holes turning against the
// outer rim, two repeated points per bridge.
class CHoleJoiner {
public:
    explicit CHoleJoiner(const CRing2D<float>& region) : m_rg(region) {}

    void Run(std::vector<Pt>* pts, std::vector<CPt2D<int>>* origin);

private:
    int AddNode(const Pt& p, CPt2D<int> org)
    {
        m_pt.push_back(p);
        m_org.push_back(org);
        m_prev.push_back(-1);
        m_next.push_back(-1);
        m_longHead.push_back(-1);
        return static_cast<int>(m_pt.size()) - 1;
    }
    void IndexVertex(int v)
    {
        m_vtxCells[m_grid.Cell(m_grid.Col(m_pt[v].x), m_grid.Row(m_pt[v].y))].push_back(v);
        if (m_placesReady) m_places.Add(v, m_pt[v]);
    }
    // Files the edge from v to its successor under the cells it passes
    // through (long bridges fanning out from one corner filled every cell
    // of their boxes). A filing stays when the edge is split or changes
    // into part of itself; readers take the edge as it is, the filings of
    // a cell in the order they were made (which settles ties). An edge
    // across many rows is filed once per column it passes, in a tree of
    // row ranges, and kept there only over the rows its node's edge still
    // reaches (a ray or a point in another row cannot meet it), so that the
    // sides of the outer rim, split and taken over by a new copy of their
    // start with every hole joined there, and the bridges fanning out from
    // one corner are not filed again row by row; when a node's edge
    // changes into a new one, its earlier filings come back over the new
    // edge's rows, where they hold their old places.
    void IndexEdge(int v);
    struct SRec {
        int node, key;
    };
    struct SLong {
        int node, key, gen, nextOfNode;
        CCellGrid::SSeg seg;
        int lo, hi; // the rows its filings of this gen cover
    };
    struct SHit {
        int key, node;
    };
    void NodeRows(int v, int* r0, int* r1) const
    {
        const Pt &a = m_pt[v], &b = m_pt[m_next[v]];
        const CCellGrid::SSeg s = m_grid.Seg(a.x, a.y, b.x, b.y);
        *r0 = s.r0;
        *r1 = s.r1;
    }
    void FileLong(int id);
    void InsertLong(size_t base, size_t b, int n0, int n1, int lo, int hi, int id);
    void LongAt(int cx, int row, std::vector<SHit>* out);
    // The filings of cell (cx, row) in order, the long ones given in hits.
    void CellEdges(int cx, int row, const std::vector<SHit>& hits, std::vector<SRec>* out) const;
    // Where a hole touches a side of the polygon built so far (or the
    // polygon touches a side of the hole) in a point that is a vertex of
    // only one of them, the side gets a vertex there too, so that the
    // touch is a repeated point as the ear test expects of it.
    void SplitSide(Pt u, Pt w, std::vector<Pt>* hp, std::vector<CPt2D<int>>* ho) const;
    void SplitEdgeAt(Pt x, CPt2D<int> org);
    bool CastRay(const Pt& m, double xEnd, int* edge, Pt* hit);
    int VisibleVertex(const Pt& m, int edge, const Pt& hit);
    int FacingCopy(int v, const Pt& m, const Pt& toward);
    // The nearest node before (after) v at another point: bridges to a
    // point a hole shares with the polygon have zero length, and a corner
    // seen across one has no direction.
    int PrevApart(int v) const
    {
        int u = m_prev[v];
        while (u != v && m_pt[u] == m_pt[v]) u = m_prev[u];
        return u;
    }
    int NextApart(int v) const
    {
        int u = m_next[v];
        while (u != v && m_pt[u] == m_pt[v]) u = m_next[u];
        return u;
    }

    const CRing2D<float>& m_rg;
    int m_s = 0;
    std::vector<Pt> m_pt;
    std::vector<CPt2D<int>> m_org;
    std::vector<int> m_prev, m_next;
    CCellGrid m_grid;
    std::vector<std::vector<int>> m_vtxCells;
    std::vector<std::vector<SRec>> m_edgeCells;
    int m_filings = 0;
    std::vector<SLong> m_long;
    std::vector<int> m_longHead;                             // per node: its last long filing
    int m_leaves = 1;                                        // of the tree of rows, a power of two
    std::vector<std::vector<std::pair<int, int>>> m_rowTree; // per column, per box: long filings, by key
    std::vector<SHit> m_hits;
    std::vector<SRec> m_seq;
    // The tree of the points, made once reading the cells of the bridges'
    // triangles has cost more than a few times the points (bridges fanning
    // out from a corner across rows of holes), or a cell holds many copies
    // of a point; until then the cells are read, which choose the same
    // corners.
    void MakePlaces()
    {
        m_places.Init(m_allPts);
        for (int v = 0; v < static_cast<int>(m_pt.size()); ++v) m_places.Add(v, m_pt[v]);
        m_placesReady = true;
    }
    std::vector<Pt> m_allPts;
    CPlaceTree m_places;
    bool m_placesReady = false;
    size_t m_scanned = 0;
};

// Whether x lies on segment a-b other than at its ends.
bool InsideSide(const Pt& x, const Pt& a, const Pt& b)
{
    if (x == a || x == b || Cross(a, b, a, x) != 0) return false;
    return std::min(a.x, b.x) <= x.x && x.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= x.y &&
           x.y <= std::max(a.y, b.y);
}

void CHoleJoiner::SplitSide(Pt u, Pt w, std::vector<Pt>* hp, std::vector<CPt2D<int>>* ho) const
{
    std::vector<std::pair<double, int>> on;
    const int cx0 = m_grid.Col(std::min(u.x, w.x)), cx1 = m_grid.Col(std::max(u.x, w.x));
    const int cy0 = m_grid.Row(std::min(u.y, w.y)), cy1 = m_grid.Row(std::max(u.y, w.y));
    for (int cy = cy0; cy <= cy1; ++cy)
        for (int cx = cx0; cx <= cx1; ++cx)
            for (int q : m_vtxCells[m_grid.Cell(cx, cy)])
                if (InsideSide(m_pt[q], u, w)) on.emplace_back(Sq2(u, m_pt[q]), q);
    std::sort(on.begin(), on.end());
    for (size_t i = 0; i < on.size(); ++i) {
        if (i > 0 && m_pt[on[i].second] == m_pt[on[i - 1].second]) continue;
        hp->push_back(m_pt[on[i].second]);
        ho->push_back(m_org[on[i].second]);
    }
}

void CHoleJoiner::IndexEdge(int v)
{
    const Pt &a = m_pt[v], &b = m_pt[m_next[v]];
    const CCellGrid::SSeg s = m_grid.Seg(a.x, a.y, b.x, b.y);
    // Only filings short of the new edge's rows are filed again: a corner
    // that bridges to hole after hole would otherwise file all its earlier
    // bridges anew with every one.
    for (int id = m_longHead[v]; id >= 0; id = m_long[static_cast<size_t>(id)].nextOfNode) {
        SLong& L = m_long[static_cast<size_t>(id)];
        const int lo = std::max(L.seg.r0, s.r0), hi = std::min(L.seg.r1, s.r1);
        if (lo > hi || (L.lo <= lo && hi <= L.hi)) continue;
        ++L.gen;
        FileLong(id);
    }
    const int key = m_filings++;
    // An edge goes to the column trees only where it runs across more rows
    // than columns: a shallow one costs a tree insertion in every column it
    // passes, more than its few rows of cells would.
    constexpr int kLongRows = 4;
    const int rows = s.r1 - s.r0, cols = std::abs(m_grid.Col(s.bx) - m_grid.Col(s.ax));
    if (rows < kLongRows || rows < cols) {
        for (int r = s.r0; r <= s.r1; ++r) {
            int c0 = 0, c1 = 0;
            m_grid.Span(s, r, &c0, &c1);
            for (int c = c0; c <= c1; ++c) m_edgeCells[m_grid.Cell(c, r)].push_back({v, key});
        }
        return;
    }
    const int id = static_cast<int>(m_long.size());
    m_long.push_back({v, key, 0, m_longHead[v], s, 0, -1});
    m_longHead[v] = id;
    FileLong(id);
}

// Files a long filing anew over the rows its node's edge reaches, in the
// tree of every column it passes: there its rows are a run, as the columns
// of a row move one way along a segment.
void CHoleJoiner::FileLong(int id)
{
    SLong& L = m_long[static_cast<size_t>(id)];
    int q0 = 0, q1 = 0;
    NodeRows(L.node, &q0, &q1);
    const int lo = std::max(L.seg.r0, q0), hi = std::min(L.seg.r1, q1);
    L.lo = lo;
    L.hi = hi;
    if (lo > hi) return;
    const auto span = [&](int r, bool high) {
        int c0 = 0, c1 = 0;
        m_grid.Span(L.seg, r, &c0, &c1);
        return high ? c1 : c0;
    };
    // The first row of lo..hi+1 from which on pred holds (pred turns once).
    const auto first = [&](auto pred) {
        int a = lo, b = hi + 1;
        while (a < b) {
            const int mid = a + (b - a) / 2;
            if (pred(mid))
                b = mid;
            else
                a = mid + 1;
        }
        return a;
    };
    const bool rising = L.seg.bx - L.seg.ax >= 0;
    const int cA = std::min(span(lo, false), span(hi, false)), cB = std::max(span(lo, true), span(hi, true));
    for (int c = cA; c <= cB; ++c) {
        int from = 0, to = 0;
        if (rising) {
            from = first([&](int r) { return span(r, true) >= c; });
            to = first([&](int r) { return span(r, false) > c; }) - 1;
        } else {
            from = first([&](int r) { return span(r, false) <= c; });
            to = first([&](int r) { return span(r, true) < c; }) - 1;
        }
        if (from <= to)
            InsertLong(static_cast<size_t>(c) * 2 * static_cast<size_t>(m_leaves), 1, 0, m_leaves - 1, from,
                       to, id);
    }
}

void CHoleJoiner::InsertLong(size_t base, size_t b, int n0, int n1, int lo, int hi, int id)
{
    if (hi < n0 || lo > n1) return;
    if (lo <= n0 && n1 <= hi) {
        std::vector<std::pair<int, int>>& list = m_rowTree[base + b];
        const SLong& L = m_long[static_cast<size_t>(id)];
        const auto at =
            std::upper_bound(list.begin(), list.end(), L.key, [&](int key, const std::pair<int, int>& e) {
                return key < m_long[static_cast<size_t>(e.first)].key;
            });
        list.insert(at, {id, L.gen});
        return;
    }
    const int mid = n0 + (n1 - n0) / 2;
    InsertLong(base, 2 * b, n0, mid, lo, hi, id);
    InsertLong(base, 2 * b + 1, mid + 1, n1, lo, hi, id);
}

// The long filings of cell (cx, row), by key. Filings whose node's edge no
// longer reaches all rows of their box (the edge was split) move down to
// the rows it reaches; outdated ones go.
void CHoleJoiner::LongAt(int cx, int row, std::vector<SHit>* out)
{
    out->clear();
    const size_t base = static_cast<size_t>(cx) * 2 * static_cast<size_t>(m_leaves);
    size_t b = 1;
    int n0 = 0, n1 = m_leaves - 1;
    for (;;) {
        std::vector<std::pair<int, int>>& list = m_rowTree[base + b];
        size_t w = 0;
        for (size_t i = 0; i < list.size(); ++i) {
            const std::pair<int, int> e = list[i];
            SLong& L = m_long[static_cast<size_t>(e.first)];
            if (e.second != L.gen) continue;
            int q0 = 0, q1 = 0;
            NodeRows(L.node, &q0, &q1);
            if (q0 > n0 || q1 < n1) {
                ++L.gen;
                FileLong(e.first);
                continue;
            }
            list[w++] = e;
            out->push_back({L.key, L.node});
        }
        list.resize(w);
        if (n0 == n1) break;
        const int mid = n0 + (n1 - n0) / 2;
        if (row <= mid) {
            b = 2 * b;
            n1 = mid;
        } else {
            b = 2 * b + 1;
            n0 = mid + 1;
        }
    }
    std::sort(out->begin(), out->end(), [](const SHit& u, const SHit& w) { return u.key < w.key; });
}

void CHoleJoiner::CellEdges(int cx, int row, const std::vector<SHit>& hits, std::vector<SRec>* out) const
{
    out->clear();
    const std::vector<SRec>& cell = m_edgeCells[m_grid.Cell(cx, row)];
    size_t i = 0;
    for (const SHit& h : hits) {
        for (; i < cell.size() && cell[i].key < h.key; ++i) out->push_back(cell[i]);
        out->push_back({h.node, h.key});
    }
    out->insert(out->end(), cell.begin() + static_cast<std::ptrdiff_t>(i), cell.end());
}

void CHoleJoiner::SplitEdgeAt(Pt x, CPt2D<int> org)
{
    const int row = m_grid.Row(x.y);
    const int col = m_grid.Col(x.x);
    LongAt(col, row, &m_hits);
    CellEdges(col, row, m_hits, &m_seq);
    for (const SRec& rec : m_seq) {
        const int a = rec.node;
        const int b = m_next[a];
        if (!InsideSide(x, m_pt[a], m_pt[b])) continue;
        const int v = AddNode(x, org);
        m_next[a] = v;
        m_prev[v] = a;
        m_next[v] = b;
        m_prev[b] = v;
        IndexVertex(v);
        IndexEdge(v);
        return;
    }
}

// The crossing nearest to m of the row through m with an edge, between m.x
// and xEnd: a vertex on the row is counted by the edge that starts there.
// Of two crossings at one x on an edge and its reverse (a bridge), the one
// whose edge has m on its inner side is taken.
bool CHoleJoiner::CastRay(const Pt& m, double xEnd, int* edge, Pt* hit)
{
    const double y = m.y;
    bool found = false;
    double best = 0;
    const int row = m_grid.Row(y);
    const int c0 = m_grid.Col(m.x), c1 = m_grid.Col(xEnd);
    for (int cx = c0; cx <= c1; ++cx) {
        LongAt(cx, row, &m_hits);
        CellEdges(cx, row, m_hits, &m_seq);
        for (const SRec& rec : m_seq) {
            const int a = rec.node;
            const int b = m_next[a];
            const Pt &s = m_pt[a], &e = m_pt[b];
            if (s == e) continue;
            // Compared, not multiplied: the product of two small
            // differences can round to 0 and let an edge beside the row in.
            if ((e.y > y && s.y > y) || (e.y < y && s.y < y)) continue;
            if (s.y != y && e.y == y) continue;
            double x;
            if (s.y == y)
                x = s.x;
            else
                x = (y - e.y) * (static_cast<double>(s.x) - e.x) / (static_cast<double>(s.y) - e.y) + e.x;
            if (!(x >= m.x && x <= xEnd)) continue;
            bool take = !found || x < best;
            if (found && x == best && !take) {
                const int ca = *edge, cb = m_next[ca];
                if (m_pt[a] == m_pt[cb] && m_pt[b] == m_pt[ca]) {
                    const double hs = Cross(m_pt[cb], m_pt[ca], m_pt[cb], m);
                    take = hs != 0 && hs * m_s < 0;
                }
            }
            if (take) {
                found = true;
                best = x;
                *edge = a;
            }
        }
        if (found && m_grid.Col(best) <= cx) break;
    }
    if (found) *hit = Pt(static_cast<float>(best), m.y);
    return found;
}

int CHoleJoiner::VisibleVertex(const Pt& m, int edge, const Pt& hit)
{
    const int a = edge, b = m_next[edge];
    if (hit == m_pt[a]) return a;
    int best = m_pt[b].x > m_pt[a].x ? b : a;
    const Pt corner = m_pt[best];
    // Reflex vertices inside the triangle (m, hit, corner) or on its sides
    // could hide the corner; the one closest in angle to the ray is seen,
    // of those at one angle the one of least x, and of those at one point
    // too the first in the order of cells, rows first, and in a cell the
    // first made.
    const int o = Sign(Cross(m, hit, m, corner));
    if (o == 0) return best;
    const Pt tri[3] = {m, hit, corner};
    const float lx = std::min({m.x, hit.x, corner.x}), hx = std::max({m.x, hit.x, corner.x});
    const float ly = std::min({m.y, hit.y, corner.y}), hy = std::max({m.y, hit.y, corner.y});
    double bestAngle = 6.283185307179586;
    const auto inTriangle = [&](const Pt& Q) {
        if (Q.x < lx || Q.x > hx || Q.y < ly || Q.y > hy) return false;
        if (Q == tri[0] || Q == tri[1] || Q == tri[2]) return false;
        bool inside = true;
        for (int e = 0; e < 3 && inside; ++e)
            inside = o * Sign(Cross(tri[e], tri[(e + 1) % 3], tri[e], Q)) >= 0;
        return inside;
    };
    const auto reflex = [&](int q) {
        const int qa = PrevApart(q), qb = NextApart(q);
        return m_s * Cross(m_pt[qa], m_pt[qb], m_pt[qa], m_pt[q]) < 0;
    };
    const auto angleTo = [&](const Pt& Q) {
        const double ux = static_cast<double>(Q.x) - m.x, uy = static_cast<double>(Q.y) - m.y;
        const double wx = static_cast<double>(hit.x) - m.x, wy = static_cast<double>(hit.y) - m.y;
        return std::abs(std::atan2(ux * wy - uy * wx, ux * wx + uy * wy));
    };
    // The cells are read until what they have cost outgrows a few times
    // the points.
    if (!m_placesReady && m_scanned <= 8 * m_allPts.size() + 1024) {
        for (int cy = m_grid.Row(ly); cy <= m_grid.Row(hy); ++cy) {
            for (int cx = m_grid.Col(lx); cx <= m_grid.Col(hx); ++cx) {
                const std::vector<int>& cell = m_vtxCells[m_grid.Cell(cx, cy)];
                m_scanned += cell.size() + 1;
                for (int q : cell) {
                    const Pt& Q = m_pt[q];
                    if (!inTriangle(Q) || !reflex(q)) continue;
                    const double angle = angleTo(Q);
                    if (angle < bestAngle || (angle == bestAngle && Q.x < m_pt[best].x)) {
                        bestAngle = angle;
                        best = q;
                    }
                }
            }
        }
        return best;
    }
    if (!m_placesReady) MakePlaces();
    size_t bestCell = 0;
    bool found = false;
    m_places.InTriangle(tri, o, lx, hx, ly, hy, [&](const Pt& Q, int first) {
        if (!inTriangle(Q)) return;
        const double angle = angleTo(Q);
        if (found && angle > bestAngle) return;
        const size_t cell = m_grid.Cell(m_grid.Col(Q.x), m_grid.Row(Q.y));
        if (found && angle == bestAngle) {
            const Pt& B = m_pt[best];
            if (Q.x > B.x || (Q.x == B.x && cell > bestCell)) return;
        }
        for (int q = first; q >= 0; q = m_places.Next(q)) {
            if (!reflex(q)) continue;
            if (found && angle == bestAngle && Q.x == m_pt[best].x && cell == bestCell && q > best) return;
            found = true;
            bestAngle = angle;
            best = q;
            bestCell = cell;
            return;
        }
    });
    return best;
}

// Of the copies of v's point (the ends of earlier bridges, points shared
// with holes), the first whose corner opens towards m; v itself when none
// does. When m is v's point itself (a hole touching the polygon there), the
// corner must open towards the hole's side that leaves m, given by the
// point toward.
// A point inside the hole next to its point k: along the bisector of its
// two sides there, or to the left where they run straight on (the rightmost
// point of a hole cannot be a reflex corner of it).
Pt IntoHole(const std::vector<Pt>& rim, int k)
{
    const int m = static_cast<int>(rim.size());
    const Pt& M = rim[k];
    int a = k, b = k;
    for (int i = 1; i < m && rim[a] == M; ++i) a = (k + m - i) % m;
    for (int i = 1; i < m && rim[b] == M; ++i) b = (k + i) % m;
    if (rim[a] == M || rim[b] == M) return M;
    const double la = std::sqrt(Sq2(rim[a], M)), lb = std::sqrt(Sq2(rim[b], M));
    double bx = (static_cast<double>(rim[a].x) - M.x) / la + (static_cast<double>(rim[b].x) - M.x) / lb;
    double by = (static_cast<double>(rim[a].y) - M.y) / la + (static_cast<double>(rim[b].y) - M.y) / lb;
    double len = std::sqrt(bx * bx + by * by);
    if (!(len > 1e-9)) {
        bx = -1;
        by = 0;
        len = 1;
    }
    const double step = 0.5 * std::min(la, lb) / len;
    return Pt(static_cast<float>(M.x + bx * step), static_cast<float>(M.y + by * step));
}

int CHoleJoiner::FacingCopy(int v, const Pt& m0, const Pt& toward)
{
    const Pt& V = m_pt[v];
    const Pt m = m0 == V ? toward : m0;
    const auto inner = [&](const Pt& a, const Pt& b) { return m_s * Cross(a, b, a, m) < 0; };
    const auto facing = [&](int u) {
        const Pt &A = m_pt[PrevApart(u)], &B = m_pt[NextApart(u)];
        const bool convex = m_s * Cross(A, B, A, V) > 0;
        return convex ? (inner(A, V) && inner(V, B)) : (inner(A, V) || inner(V, B));
    };
    const std::vector<int>& cell = m_vtxCells[m_grid.Cell(m_grid.Col(V.x), m_grid.Row(V.y))];
    // A cell crowded with copies of a point many bridges end at.
    constexpr size_t kCrowd = 64;
    if (!m_placesReady && cell.size() > kCrowd) MakePlaces();
    if (!m_placesReady) {
        int found = -1, copies = 0;
        for (int u : cell) {
            if (m_pt[u] != V) continue;
            ++copies;
            if (found < 0 && facing(u)) found = u;
        }
        return copies > 1 && found >= 0 ? found : v;
    }
    int copies = 0;
    const int first = m_places.First(V, &copies);
    if (copies < 2) return v;
    for (int u = first; u >= 0; u = m_places.Next(u))
        if (facing(u)) return u;
    return v;
}

void CHoleJoiner::Run(std::vector<Pt>* pts, std::vector<CPt2D<int>>* origin)
{
    pts->clear();
    origin->clear();
    const std::vector<Pt>& outer = m_rg.ORim();
    const int n0 = static_cast<int>(outer.size());
    if (n0 == 0) return;
    m_s = Sign(Area2(outer.data(), n0));
    const int h = m_rg.CountIRim();
    if (m_s == 0 || h == 0) {
        *pts = outer;
        origin->reserve(outer.size());
        for (int j = 0; j < n0; ++j) origin->emplace_back(0, j);
        return;
    }

    // Holes by rightmost vertex, the largest first (rim order among equals);
    // holes with points that are not numbers cannot be placed and stay out.
    struct SHole {
        int rim, right;
        float x;
    };
    std::vector<SHole> holes;
    size_t total = outer.size();
    double xEnd = outer[0].x;
    for (const Pt& p : outer) xEnd = std::max(xEnd, static_cast<double>(p.x));
    xEnd += 1;
    for (int r = 0; r < h; ++r) {
        const std::vector<Pt>& H = m_rg.IRim(r);
        if (H.empty()) continue;
        bool finite = true;
        int right = 0;
        for (int k = 0; k < static_cast<int>(H.size()); ++k) {
            finite = finite && Finite(H[k]);
            if (H[k].x > H[right].x) right = k;
        }
        if (!finite) continue;
        holes.push_back({r, right, H[right].x});
        total += H.size() + 2;
    }
    std::stable_sort(holes.begin(), holes.end(), [](const SHole& a, const SHole& b) { return a.x > b.x; });

    m_pt.reserve(total);
    m_org.reserve(total);
    m_prev.reserve(total);
    m_next.reserve(total);
    m_longHead.reserve(total);
    for (int j = 0; j < n0; ++j) AddNode(outer[j], CPt2D<int>(0, j));
    for (int j = 0; j < n0; ++j) {
        m_prev[j] = j == 0 ? n0 - 1 : j - 1;
        m_next[j] = j + 1 == n0 ? 0 : j + 1;
    }
    {
        std::vector<Pt> all(outer);
        for (const SHole& H : holes) all.insert(all.end(), m_rg.IRim(H.rim).begin(), m_rg.IRim(H.rim).end());
        m_grid.Init(all.data(), static_cast<int>(all.size()), static_cast<int>(all.size() / 2 + 1));
        m_allPts = std::move(all);
    }
    m_vtxCells.assign(m_grid.Count(), {});
    m_edgeCells.assign(m_grid.Count(), {});
    m_leaves = 1;
    while (m_leaves < m_grid.Rows()) m_leaves *= 2;
    m_rowTree.assign(static_cast<size_t>(m_grid.Cols()) * 2 * static_cast<size_t>(m_leaves), {});
    for (int j = 0; j < n0; ++j) {
        IndexVertex(j);
        IndexEdge(j);
    }

    for (const SHole& H : holes) {
        const std::vector<Pt>& rim = m_rg.IRim(H.rim);
        const int m = static_cast<int>(rim.size());
        const Pt M = rim[H.right];
        // Against the outer rim's turn: reversed when both turn alike.
        const bool reverse = Area2(rim.data(), m) * m_s > 0;
        std::vector<Pt> hp;
        std::vector<CPt2D<int>> ho;
        for (int i = 0; i <= m; ++i) {
            const int k = (((reverse ? H.right - i : H.right + i) % m) + m) % m;
            if (i > 0) SplitSide(hp.back(), rim[k], &hp, &ho);
            hp.push_back(rim[k]);
            ho.emplace_back(H.rim + 1, k);
        }
        // Sides split first: where the hole's rightmost point lies on a side,
        // the ray then meets the vertex made there and the bridge has no
        // length, instead of running back along the side.
        for (size_t i = 0; i + 1 < hp.size(); ++i) SplitEdgeAt(hp[i], ho[i]);
        int edge = -1;
        Pt hit;
        if (!CastRay(M, xEnd, &edge, &hit)) continue;
        const int c = FacingCopy(VisibleVertex(M, edge, hit), M, IntoHole(rim, H.right));
        const int first = static_cast<int>(m_pt.size());
        for (size_t i = 0; i < hp.size(); ++i) AddNode(hp[i], ho[i]);
        const Pt at = m_pt[c];
        const int copy = AddNode(at, m_org[c]);
        const int after = m_next[c];
        // c -> hole (round to its first point again) -> copy of c -> after.
        for (int v = first; v < copy; ++v) {
            m_prev[v] = v == first ? c : v - 1;
            m_next[v] = v + 1;
        }
        m_next[c] = first;
        m_prev[copy] = copy - 1;
        m_next[copy] = after;
        m_prev[after] = copy;
        for (int v = first; v <= copy; ++v) {
            IndexVertex(v);
            IndexEdge(v);
        }
        IndexEdge(c);
    }

    pts->reserve(m_pt.size());
    origin->reserve(m_pt.size());
    int v = 0;
    do {
        pts->push_back(m_pt[v]);
        origin->push_back(m_org[v]);
        v = m_next[v];
    } while (v != 0);
}

} // namespace

void JoinHolesByRays(const CRing2D<float>& rg, std::vector<CPt2D<float>>* pts,
                     std::vector<CPt2D<int>>* origin)
{
    CHoleJoiner(rg).Run(pts, origin);
}

} // namespace VOQ::detail
