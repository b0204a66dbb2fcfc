#include "voq/mesh/TriangulateLoops.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <queue>

#include "voq/geometry2d/Intersect.h"
#include "voq/geometry2d/Line2D.h"
#include "voq/geometry2d/Pt2D.h"
#include "voq/mesh/GenerateRing3D.h"
#include "voq/region2d/Area2.h"
#include "voq/region2d/Ring2D.h"
#include "voq/region2d/Triangulate.h"

namespace VOQ {

namespace {

using Pt = CPt2D<float>;

// (a1 - a0) x (b1 - b0), differences in float widened to double.
inline double Cross(const Pt& a0, const Pt& a1, const Pt& b0, const Pt& b1)
{
    return static_cast<double>(a1.x - a0.x) * static_cast<double>(b1.y - b0.y) -
           static_cast<double>(a1.y - a0.y) * static_cast<double>(b1.x - b0.x);
}

inline double Sq2(const Pt& a, const Pt& b)
{
    const double dx = static_cast<double>(a.x - b.x), dy = static_cast<double>(a.y - b.y);
    return dx * dx + dy * dy;
}

// A NaN has no sign.
inline int Sign(double v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

inline bool Finite(const Pt& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Uniform cells over a rectangle, about one point per cell. Coordinates out
// of range (or not numbers) fall into the border cells, so every lookup
// stays valid; only the speed suffers.
class CCellGrid {
public:
    void Init(const Pt* pts, int n, int wanted)
    {
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        bool any = false;
        for (int i = 0; i < n; ++i) {
            if (!Finite(pts[i])) continue;
            if (!any) {
                x0 = x1 = pts[i].x;
                y0 = y1 = pts[i].y;
                any = true;
            }
            x0 = std::min(x0, static_cast<double>(pts[i].x));
            x1 = std::max(x1, static_cast<double>(pts[i].x));
            y0 = std::min(y0, static_cast<double>(pts[i].y));
            y1 = std::max(y1, static_cast<double>(pts[i].y));
        }
        const double w = x1 - x0, h = y1 - y0;
        const double cells = std::max(1.0, std::min(static_cast<double>(wanted), 4.0e6));
        if (w > 0 && h > 0) {
            m_nx = static_cast<int>(std::clamp(std::sqrt(cells * w / h), 1.0, cells));
            m_ny = static_cast<int>(std::clamp(cells / m_nx, 1.0, cells));
        } else if (w > 0) {
            m_nx = static_cast<int>(cells);
            m_ny = 1;
        } else {
            m_nx = 1;
            m_ny = h > 0 ? static_cast<int>(cells) : 1;
        }
        m_x0 = x0;
        m_y0 = y0;
        m_sx = w > 0 ? m_nx / w : 0;
        m_sy = h > 0 ? m_ny / h : 0;
    }
    int Col(double x) const { return Index(x, m_x0, m_sx, m_nx); }
    int Row(double y) const { return Index(y, m_y0, m_sy, m_ny); }
    size_t Cell(int cx, int cy) const { return static_cast<size_t>(cy) * static_cast<size_t>(m_nx) + cx; }
    size_t Count() const { return static_cast<size_t>(m_nx) * static_cast<size_t>(m_ny); }

private:
    static int Index(double v, double v0, double scale, int count)
    {
        const double f = (v - v0) * scale;
        if (!(f > 0)) return 0;
        if (f >= count) return count - 1;
        return static_cast<int>(f);
    }

    double m_x0 = 0, m_y0 = 0, m_sx = 0, m_sy = 0;
    int m_nx = 1, m_ny = 1;
};

// Joins the holes of a region into its outer rim by bridges, in order of
// their rightmost vertex (largest x first): a horizontal ray from that
// vertex to the right meets the nearest edge of the polygon built so far,
// and the bridge goes to the edge's end of larger x, or to the reflex vertex
// inside the triangle so spanned that lies closest in angle to the ray. As
// every hole still waiting lies left of the current one, the ray can only
// meet the outer rim, holes already joined and their bridges; cells of
// edges and of vertices keep each step local. A hole whose ray meets
// nothing is left out. The result has the form of CRing2D::CombineRim:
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
        return static_cast<int>(m_pt.size()) - 1;
    }
    void IndexVertex(int v)
    {
        m_vtxCells[m_grid.Cell(m_grid.Col(m_pt[v].x), m_grid.Row(m_pt[v].y))].push_back(v);
    }
    // Files the edge from v to its successor under every cell of its box.
    void IndexEdge(int v)
    {
        const Pt &a = m_pt[v], &b = m_pt[m_next[v]];
        const int cx0 = m_grid.Col(std::min(a.x, b.x)), cx1 = m_grid.Col(std::max(a.x, b.x));
        const int cy0 = m_grid.Row(std::min(a.y, b.y)), cy1 = m_grid.Row(std::max(a.y, b.y));
        for (int cy = cy0; cy <= cy1; ++cy)
            for (int cx = cx0; cx <= cx1; ++cx) m_edgeCells[m_grid.Cell(cx, cy)].push_back(v);
    }
    // Where a hole touches a side of the polygon built so far (or the
    // polygon touches a side of the hole) in a point that is a vertex of
    // only one of them, the side gets a vertex there too, so that the
    // touch is a repeated point as the ear test expects of it.
    void SplitSide(Pt u, Pt w, std::vector<Pt>* hp, std::vector<CPt2D<int>>* ho) const;
    void SplitEdgeAt(Pt x, CPt2D<int> org);
    bool CastRay(const Pt& m, double xEnd, int* edge, Pt* hit) const;
    int VisibleVertex(const Pt& m, int edge, const Pt& hit) const;
    int FacingCopy(int v, const Pt& m, const Pt& toward) const;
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
    std::vector<std::vector<int>> m_vtxCells, m_edgeCells;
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

void CHoleJoiner::SplitEdgeAt(Pt x, CPt2D<int> org)
{
    for (int a : m_edgeCells[m_grid.Cell(m_grid.Col(x.x), m_grid.Row(x.y))]) {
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
bool CHoleJoiner::CastRay(const Pt& m, double xEnd, int* edge, Pt* hit) const
{
    const double y = m.y;
    bool found = false;
    double best = 0;
    const int row = m_grid.Row(y);
    const int c0 = m_grid.Col(m.x), c1 = m_grid.Col(xEnd);
    for (int cx = c0; cx <= c1; ++cx) {
        for (int a : m_edgeCells[m_grid.Cell(cx, row)]) {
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

int CHoleJoiner::VisibleVertex(const Pt& m, int edge, const Pt& hit) const
{
    const int a = edge, b = m_next[edge];
    if (hit == m_pt[a]) return a;
    int best = m_pt[b].x > m_pt[a].x ? b : a;
    const Pt corner = m_pt[best];
    // Reflex vertices inside the triangle (m, hit, corner) or on its sides
    // could hide the corner; the one closest in angle to the ray is seen.
    const int o = Sign(Cross(m, hit, m, corner));
    if (o == 0) return best;
    const Pt tri[3] = {m, hit, corner};
    const float lx = std::min({m.x, hit.x, corner.x}), hx = std::max({m.x, hit.x, corner.x});
    const float ly = std::min({m.y, hit.y, corner.y}), hy = std::max({m.y, hit.y, corner.y});
    double bestAngle = 6.283185307179586;
    for (int cy = m_grid.Row(ly); cy <= m_grid.Row(hy); ++cy) {
        for (int cx = m_grid.Col(lx); cx <= m_grid.Col(hx); ++cx) {
            for (int q : m_vtxCells[m_grid.Cell(cx, cy)]) {
                const Pt& Q = m_pt[q];
                if (Q.x < lx || Q.x > hx || Q.y < ly || Q.y > hy) continue;
                if (Q == tri[0] || Q == tri[1] || Q == tri[2]) continue;
                bool inside = true;
                for (int e = 0; e < 3 && inside; ++e)
                    inside = o * Sign(Cross(tri[e], tri[(e + 1) % 3], tri[e], Q)) >= 0;
                if (!inside) continue;
                const int qa = PrevApart(q), qb = NextApart(q);
                if (m_s * Cross(m_pt[qa], m_pt[qb], m_pt[qa], Q) >= 0) continue;
                const double ux = static_cast<double>(Q.x) - m.x, uy = static_cast<double>(Q.y) - m.y;
                const double wx = static_cast<double>(hit.x) - m.x, wy = static_cast<double>(hit.y) - m.y;
                const double angle = std::abs(std::atan2(ux * wy - uy * wx, ux * wx + uy * wy));
                if (angle < bestAngle || (angle == bestAngle && Q.x < m_pt[best].x)) {
                    bestAngle = angle;
                    best = q;
                }
            }
        }
    }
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

int CHoleJoiner::FacingCopy(int v, const Pt& m0, const Pt& toward) const
{
    const Pt& V = m_pt[v];
    const Pt m = m0 == V ? toward : m0;
    const auto inner = [&](const Pt& a, const Pt& b) { return m_s * Cross(a, b, a, m) < 0; };
    int found = -1, copies = 0;
    for (int u : m_vtxCells[m_grid.Cell(m_grid.Col(V.x), m_grid.Row(V.y))]) {
        if (m_pt[u] != V) continue;
        ++copies;
        if (found >= 0) continue;
        const Pt &A = m_pt[PrevApart(u)], &B = m_pt[NextApart(u)];
        const bool convex = m_s * Cross(A, B, A, V) > 0;
        const bool in = convex ? (inner(A, V) && inner(V, B)) : (inner(A, V) || inner(V, B));
        if (in) found = u;
    }
    return copies > 1 && found >= 0 ? found : v;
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
    for (int j = 0; j < n0; ++j) AddNode(outer[j], CPt2D<int>(0, j));
    for (int j = 0; j < n0; ++j) {
        m_prev[j] = j == 0 ? n0 - 1 : j - 1;
        m_next[j] = j + 1 == n0 ? 0 : j + 1;
    }
    {
        std::vector<Pt> all(outer);
        for (const SHole& H : holes) all.insert(all.end(), m_rg.IRim(H.rim).begin(), m_rg.IRim(H.rim).end());
        m_grid.Init(all.data(), static_cast<int>(all.size()), static_cast<int>(all.size() / 2 + 1));
    }
    m_vtxCells.assign(m_grid.Count(), {});
    m_edgeCells.assign(m_grid.Count(), {});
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

template <class T>
int TriangulateLoops(const std::vector<std::vector<CPt3D<T>>>& loops, std::vector<CPt3D<T>>* corners)
{
    corners->clear();
    std::vector<CRing2D<float>> regions;
    std::vector<std::vector<int>> lists;
    GenerateRing3D(loops, &regions, &lists);
    std::vector<Pt> poly;
    std::vector<CPt2D<int>> origin;
    std::vector<int> idx;
    for (size_t r = 0; r < regions.size(); ++r) {
        // Running out of memory while joining leaves the region out, as the
        // region triangulator does.
        try {
            CHoleJoiner(regions[r]).Run(&poly, &origin);
        } catch (const std::bad_alloc&) {
            poly.clear();
            origin.clear();
        }
        TriangulatePolygon(poly.data(), static_cast<int>(poly.size()), &idx);
        // Pair (rim, vertex): rim k is the loop at place k of the region's
        // list, the outer loop first.
        for (int k : idx) {
            const CPt2D<int>& pr = origin[static_cast<size_t>(k)];
            corners->push_back(loops[lists[r][pr.x]][pr.y]);
        }
    }
    return static_cast<int>(corners->size() / 3);
}

template int TriangulateLoops<float>(const std::vector<std::vector<CPt3D<float>>>&,
                                     std::vector<CPt3D<float>>*);

} // namespace VOQ
