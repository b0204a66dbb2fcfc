// Removal of self-crossing loops: the plain scan, and for long polylines the
// same scan with its search for the next crossing done through an index.
//
// The index is a tree over the edges in polyline order. Its leaves hold eight
// edges each and keep their box; every node above keeps its edges' box and a
// convex hull of them (Andrew's monotone chains, each thinned to at most 16
// vertices, the hull then widened by the farthest that a dropped vertex lay
// from the hull edge that replaced it). The first later edge that crosses the
// current one is found by descending, left first, only into nodes whose box
// meets the edge's box and whose box and widened hull both come near the
// edge's line. Boxes alone let every spoke of a star test nearly every other
// spoke, since all their boxes overlap at the centre; the hull of a run of
// spokes is a thin wedge that another spoke's line misses. Where the outline
// winds around a centre (a spiral), the hull of every run of a turn or more
// holds the centre and the inner edges with it, so every search for an
// inner edge entered every turn; such a node also keeps a hole, the largest
// disk around its box's centre that its edges keep off by the margin, and an
// edge inside the hole is not searched in it. Hulls, and then holes, are
// made only when the searches without them run long.
//
// Why a node may be passed over. The segment test reports a crossing only
// when the other edge's ends lie strictly on opposite sides of the current
// edge's line by their side values w x (q - p0), w the current edge's
// direction and p0 its start. Such a value is off by at most
// g * (|dx| |wy| + |dy| |wx|) <= g * |q - p0| * |w| <= g * sqrt(2) * E * |w|,
// E the larger extent of all the points (crossing points stay within their
// edge's box, a double one but for its last unit), and g the rounding: float
// differences are rounded to float and then multiplied exactly in double,
// g = 2^-23 (1 + 2^-20); int differences are exact and double ones rounded,
// g < 3 * 2^-53 (1 + 2^-50). So some point of an edge that crosses the current
// one lies within e = g * sqrt(2) * E of the current edge's line (both its
// ends lie within e of the line or on either side of it), and a node whose
// box or widened hull keeps farther than the margin from that line holds
// none. The margin is about 2.4 (float) and 10^6 (int, double) times e, plus
// what the hull's construction may round away (about n * 2^-52 * E); the
// rounding of the node tests themselves is far smaller. The same bound on
// both edges' side values, with their boxes meeting, puts the two edges
// within a few e of each other (where the side values alone let one lie off
// beyond the other's end, the two are nearly parallel and their boxes would
// not meet): the holes keep a margin of about 60 (float) and 10^6 (int,
// double) times e from the edges. The bound needs products that neither
// overflow nor underflow: coordinates must be 0 or lie within 2^-400 ..
// 2^400 in magnitude (float 2^-100 .. 2^100), else, or when a crossing point
// leaves that range, the plain scan decides.
//
// Edges are only ever indexed with the geometry they had at the start: an
// edge whose end moves leaves the tree and, when it still lies ahead of the
// scan, is tested by itself (there is at most the one ending at the kept
// loop's closing point).

#include "voq/geometry2d/detail/SelfCrossing.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

#include "voq/geometry2d/Distance.h"
#include "voq/geometry2d/Intersect.h"
#include "voq/geometry2d/Line2D.h"

namespace VOQ {
namespace detail {

namespace {

// Closed axis-aligned box of points; empty when lo > hi.
template <class T> struct SBox {
    T x0 = std::numeric_limits<T>::max(), y0 = std::numeric_limits<T>::max();
    T x1 = std::numeric_limits<T>::lowest(), y1 = std::numeric_limits<T>::lowest();

    static SBox Of(const CPt2D<T>& a, const CPt2D<T>& b)
    {
        SBox r;
        r.x0 = std::min(a.x, b.x), r.x1 = std::max(a.x, b.x);
        r.y0 = std::min(a.y, b.y), r.y1 = std::max(a.y, b.y);
        return r;
    }
    SBox operator|(const SBox& o) const
    {
        SBox r;
        r.x0 = std::min(x0, o.x0), r.x1 = std::max(x1, o.x1);
        r.y0 = std::min(y0, o.y0), r.y1 = std::max(y1, o.y1);
        return r;
    }
    bool Meets(const SBox& o) const { return x0 <= o.x1 && o.x0 <= x1 && y0 <= o.y1 && o.y0 <= y1; }
};

// A proper crossing of the segments e and f, x its point. Two segments whose
// boxes do not meet cannot cross; where rounding of nearly collinear
// segments still reports a crossing there, it is noise and is not taken.
template <class T> bool Crosses(const CLine2D<T>& e, const SBox<T>& eb, const CLine2D<T>& f, CPt2D<T>* x)
{
    return eb.Meets(SBox<T>::Of(f.start, f.end)) && Intersect(e, f, x) == 1;
}

// The loop removal as the definition reads: every edge against every later
// one, the vector rebuilt at each cut.
template <class T> bool Scan(std::vector<CPt2D<T>>& v, bool closed, long long* tests)
{
    int i = closed ? 0 : 1;
    CPt2D<T> prev = closed ? v.back() : v[0];
    bool cut = false;
    // Every cut shortens the vector, so the scan ends.
    while (i < static_cast<int>(v.size())) {
        const int s = static_cast<int>(v.size());
        const CLine2D<T> e(prev, v[i]);
        const SBox<T> eb = SBox<T>::Of(prev, v[i]);
        bool found = false;
        for (int j = i + 1; j + 1 < s; ++j) {
            // For i = 0 the current edge is the closing edge, adjacent to the
            // last edge.
            if (i == 0 && j == s - 2) continue;
            CPt2D<T> x;
            ++*tests;
            if (!Crosses(e, eb, CLine2D<T>(v[j], v[j + 1]), &x)) continue;
            if (j - i > s / 2) {
                std::vector<CPt2D<T>> loop(v.begin() + i, v.begin() + j + 1);
                loop.push_back(x);
                v.swap(loop);
                i = 0;
                prev = x;
            } else {
                v[i] = x;
                v.erase(v.begin() + i + 1, v.begin() + j + 1);
            }
            cut = found = true;
            break;
        }
        if (!found) {
            prev = v[i];
            ++i;
        }
    }
    return cut;
}

// The coordinates for which the index's margin holds, and the margin as a
// share of the points' extent.
template <class T> struct SRange;
template <> struct SRange<int> {
    static bool Fits(int) { return true; }
    static constexpr double kMargin = 1e-9;
    static constexpr double kHole = 1e-9;
};
template <> struct SRange<float> {
    static bool Fits(float c)
    {
        const float a = std::fabs(c);
        return c == 0 || (a >= 0x1p-100f && a <= 0x1p100f);
    }
    // Tight: a wider band lets the lines of a float star's spokes, which
    // pass the centre closer as the star grows, meet ever more nodes there.
    static constexpr double kMargin = 4e-7;
    // The holes are a coarse test: a wide margin costs them little.
    static constexpr double kHole = 1e-5;
};
template <> struct SRange<double> {
    static bool Fits(double c)
    {
        const double a = std::fabs(c);
        return c == 0 || (a >= 0x1p-400 && a <= 0x1p400);
    }
    static constexpr double kMargin = 1e-9;
    static constexpr double kHole = 1e-9;
};

template <class T> bool Fits(const CPt2D<T>& p) { return SRange<T>::Fits(p.x) && SRange<T>::Fits(p.y); }

struct SPt {
    double x, y;
    bool operator<(const SPt& o) const { return x < o.x || (x == o.x && y < o.y); }
    bool operator==(const SPt& o) const { return x == o.x && y == o.y; }
};

// Positive when p lies left of the line from a towards b.
double Turn(const SPt& a, const SPt& b, const SPt& p)
{
    return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
}

// Distance of p from the segment a-z, measured from a so that its rounding is
// a share of the points' extent, not of their distance from the origin.
double FromSegment(const SPt& p, const SPt& a, const SPt& z)
{
    return DistPtSeg<double>(CPt2D<double>(p.x - a.x, p.y - a.y),
                             CLine2D<double>(CPt2D<double>(0, 0), CPt2D<double>(z.x - a.x, z.y - a.y)),
                             nullptr);
}

// Square of the distance of p from the segment a-z: FromSegment without its
// root, for the holes, which take n log n of them.
double SqFromSegment(const SPt& p, const SPt& a, const SPt& z)
{
    const double dx = z.x - a.x, dy = z.y - a.y, px = p.x - a.x, py = p.y - a.y;
    const double len = dx * dx + dy * dy;
    const double t = len > 0 ? std::clamp((px * dx + py * dy) / len, 0.0, 1.0) : 0.0;
    const double ex = px - t * dx, ey = py - t * dy;
    return ex * ex + ey * ey;
}

double Sq(const SPt& a, const SPt& b) { return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y); }

// The current edge as the hull test sees it: its start and direction in
// double, and the margin scaled to the direction's length.
struct SLine {
    double x0, y0, wx, wy, norm, band; // norm = |wx| + |wy|, at least the length
    SPt a, z;                          // the ends
    // Side value of p: the direction's length times p's distance left of the line.
    double Side(const SPt& p) const { return wx * (p.y - y0) - wy * (p.x - x0); }
};

// The scan of Scan on a linked list of the vertices, their original indices
// keeping the order (a kept loop's closing point takes the slot after the
// loop's last vertex), with the index described above over those indices; a
// position is a count of the vertices still alive before it.
template <class T> class CSelfCrossing {
public:
    // hulls: build the hulls and holes at once, rather than when searches
    // first need them.
    CSelfCrossing(const std::vector<CPt2D<T>>& v, bool hulls);

    // 1 when a loop was cut, 0 when none was, -1 when a crossing point fell
    // outside the range where the margin holds (the list is then spoilt).
    int Run(bool closed);
    void Output(std::vector<CPt2D<T>>* v) const;

    long long m_tests = 0, m_visits = 0;
    bool m_hulls = false; // the nodes have their hulls
    bool m_holes = false; // and their holes

private:
    static constexpr int kBucket = 8;    // edges of a leaf
    static constexpr size_t kChain = 16; // vertices of a hull's chain at most
    static constexpr int kGaveUp = -2;   // First: the search stopped, the next tests are due

    int Drop(int k);
    void Unindex(int k);
    void Changed(int k);
    int Rank(int k) const;
    void BuildHulls();
    void HullOfPoints(int b, int first, int last);
    void HullOfChildren(int b);
    void Chains(const std::vector<SPt>& sorted, int b, double slack);
    void BuildHoles();
    bool Near(int b, const SLine& q) const;
    double Extreme(int b, const SLine& q, double s) const;
    bool Test(const CLine2D<T>& e, const SBox<T>& eb, int k, CPt2D<T>* x);
    int First(int b, int l, int r, int lo, int hi, int skip, const CLine2D<T>& e, const SBox<T>& eb,
              const SLine& q, CPt2D<T>* x);
    int FirstCrossing(int i, int skip, const CLine2D<T>& e, CPt2D<T>* x);

    int m_n;
    std::vector<CPt2D<T>> m_pt;
    std::vector<int> m_next, m_prev;
    std::vector<char> m_alive;
    std::vector<char> m_inTree; // the edge from k is alive with its first geometry
    std::vector<int> m_count;   // Fenwick tree of the alive flags
    std::vector<int> m_moved;   // edges out of the tree, ahead of the scan
    int m_nAlive;
    int m_first = 0, m_last = 0, m_cur = -1;
    double m_margin = 0, m_holeMargin = 0;
    bool m_flat = false; // all points equal: no edge can cross
    // Work that the searches by boxes alone, then by boxes and hulls, may
    // take: 8 n, then 2 n, from the count of m_tests + m_visits at which they
    // began (m_from) and m_boxWork more with every search; the count at which
    // the current one stops.
    long long m_boxWork = 0, m_from = 0, m_searches = 0, m_stop = std::numeric_limits<long long>::max();

    int m_size = 1; // leaves of the tree
    struct SNode {
        SBox<T> box;
        double slack = 0;            // how far the edges may lie outside the hull
        int lo = 0, mid = 0, hi = 0; // m_hull[lo, mid): lower chain, [mid, hi): upper chain
        int live = 0;                // edges still in the tree
    };
    std::vector<SNode> m_node; // node 1 the root, m_size + k leaf k
    // The hole of node b < m_size: no edge of it comes nearer than the margin
    // to the disk of squared radius r (-1 for none) around o, the centre of
    // the node's box.
    struct SHole {
        SPt o{0, 0};
        double r = -1;
    };
    std::vector<SHole> m_hole;
    std::vector<SPt> m_hull;
    std::vector<SPt> m_tmp, m_tmp2, m_tmp3;
    std::vector<int> m_link;
    std::vector<double> m_away;
};

template <class T>
CSelfCrossing<T>::CSelfCrossing(const std::vector<CPt2D<T>>& v, bool hulls)
    : m_n(static_cast<int>(v.size())), m_pt(v), m_next(v.size()), m_prev(v.size()), m_alive(v.size(), 1),
      m_inTree(v.size(), 1), m_count(v.size() + 1, 0), m_nAlive(m_n)
{
    double x0 = std::numeric_limits<double>::max(), x1 = std::numeric_limits<double>::lowest();
    double y0 = x0, y1 = x1;
    for (int k = 0; k < m_n; ++k) {
        m_next[k] = k + 1 < m_n ? k + 1 : -1;
        m_prev[k] = k - 1;
        m_count[k + 1] = (k + 1) & -(k + 1); // every vertex alive
        const double px = static_cast<double>(v[k].x), py = static_cast<double>(v[k].y);
        x0 = std::min(x0, px), x1 = std::max(x1, px), y0 = std::min(y0, py), y1 = std::max(y1, py);
    }
    m_last = m_n - 1;
    m_inTree[m_n - 1] = 0;
    const double extent = std::max(x1 - x0, y1 - y0);
    m_flat = extent == 0;
    // An int crossing point is truncated and may leave the points' box by a unit.
    const double slack = std::is_integral_v<T> ? 2.0 : 0.0;
    m_margin = (extent + slack) * (SRange<T>::kMargin + 1e-15 * m_n);
    m_holeMargin = (extent + slack) * (SRange<T>::kHole + 1e-15 * m_n);

    const int edges = m_n - 1, leaves = (edges + kBucket - 1) / kBucket;
    while (m_size < leaves) m_size *= 2;
    const size_t nodes = 2 * static_cast<size_t>(m_size);
    m_node.assign(nodes, SNode());
    for (int b = 0; b < leaves; ++b) {
        const int l = b * kBucket, r = std::min(l + kBucket, edges);
        SNode& leaf = m_node[m_size + b];
        for (int k = l; k < r; ++k) leaf.box = leaf.box | SBox<T>::Of(v[k], v[k + 1]);
        leaf.live = r - l;
    }
    for (int b = m_size - 1; b >= 1; --b) {
        m_node[b].box = m_node[2 * b].box | m_node[2 * b + 1].box;
        m_node[b].live = m_node[2 * b].live + m_node[2 * b + 1].live;
    }
    int depth = 0; // levels above the leaves
    while ((1 << depth) < m_size) ++depth;
    // Where boxes alone find the next crossing, a search enters about two
    // nodes a level and tests a few edges, and the hulls would only cost
    // their making (several times the whole search on a simple outline).
    // Searches that take much more than that on the whole find boxes
    // overlapping everywhere: the hulls are made then, and serve from there
    // on. A few long searches (an edge across the whole outline) are let be:
    // the hulls cost some 10 to 40 n of that work to make (their chains are
    // long where the points lie on a circle), so the searches by boxes may
    // take 8 n of it before, and a scan that ends soon after a few long
    // searches (random chords of a circle, cut down to a few loops) stays
    // about as quick as the plain scan. Searches by hulls that still run
    // long, 2 n and more, make the holes, which cost about as much.
    m_boxWork = 4 * static_cast<long long>(depth) + 64;
    if (hulls) {
        BuildHulls();
        BuildHoles();
    }
}

// Leaves are searched by their box alone; the nodes above them take the hull
// of their points, higher ones that of their children's hulls. Built from the
// points as they are now: an edge still in the tree has kept its ends, and
// other points, moved or dropped, only widen a hull.
template <class T> void CSelfCrossing<T>::BuildHulls()
{
    m_hulls = true;
    // Each chain keeps at most kChain vertices: room for all, so that the
    // store is never copied (only the pages it uses are touched).
    m_hull.reserve(static_cast<size_t>(m_size) * 2 * kChain);
    const int edges = m_n - 1;
    for (int b = m_size - 1; b >= 1; --b) {
        if (2 * b < m_size) {
            HullOfChildren(b);
        } else {
            const int l = (2 * b - m_size) * kBucket;
            HullOfPoints(b, std::min(l, edges), std::min(l + 2 * kBucket, edges));
        }
    }
}

// Each node's hole from its edges still in the tree: n log n distances, a
// share of what the hulls cost.
template <class T> void CSelfCrossing<T>::BuildHoles()
{
    m_holes = true;
    m_hole.assign(static_cast<size_t>(m_size), SHole());
    const int edges = m_n - 1;
    int width = m_size * kBucket; // edges under a node of the current level
    for (int first = 1; first < m_size; first *= 2, width /= 2) {
        for (int b = first; b < 2 * first; ++b) {
            if (m_node[b].live == 0) continue;
            const SBox<T>& box = m_node[b].box;
            const SPt o{0.5 * (static_cast<double>(box.x0) + static_cast<double>(box.x1)),
                        0.5 * (static_cast<double>(box.y0) + static_cast<double>(box.y1))};
            double r = std::numeric_limits<double>::infinity();
            for (int k = (b - first) * width, end = std::min(k + width, edges); k < end; ++k) {
                if (!m_inTree[k]) continue;
                const SPt p{static_cast<double>(m_pt[k].x), static_cast<double>(m_pt[k].y)};
                const SPt z{static_cast<double>(m_pt[k + 1].x), static_cast<double>(m_pt[k + 1].y)};
                r = std::min(r, SqFromSegment(o, p, z));
            }
            const double in = std::sqrt(r) - m_holeMargin;
            m_hole[b] = SHole{o, in > 0 ? in * in : -1};
        }
    }
}

// Andrew's monotone chains of the points sorted by x, then y, and distinct,
// as node b's hull, widened by slack (the children's). A chain of more than
// kChain vertices is thinned: the vertex nearest to the segment between its
// neighbours goes first. The polygon shrinks, and the farthest that a dropped
// vertex lies from the hull edge that now spans it widens the slack. That is
// its distance from the edge as a segment, not from the edge's line: a
// dropped vertex may lie beyond the edge's end (a spike that leans over its
// neighbour), where the distance from the line says nothing.
template <class T> void CSelfCrossing<T>::Chains(const std::vector<SPt>& sorted, int b, double slack)
{
    auto chain = [&](double turn, std::vector<SPt>* c) {
        c->clear();
        for (const SPt& p : sorted) {
            while (c->size() >= 2 && turn * Turn((*c)[c->size() - 2], c->back(), p) <= 0) c->pop_back();
            c->push_back(p);
        }
    };
    double extra = 0;
    auto keep = [&](const std::vector<SPt>& c) {
        const int m = static_cast<int>(c.size());
        m_link.resize(2 * static_cast<size_t>(m));
        m_away.assign(static_cast<size_t>(m), std::numeric_limits<double>::infinity());
        int* next = m_link.data();
        int* prev = next + m;
        double* away = m_away.data(); // distance from the neighbours' segment; ends never go
        auto measure = [&](int k) {
            if (k == 0 || k == m - 1) return;
            away[k] = FromSegment(c[k], c[prev[k]], c[next[k]]);
        };
        for (int k = 0; k < m; ++k) next[k] = k + 1, prev[k] = k - 1;
        if (m > static_cast<int>(kChain))
            for (int k = 1; k + 1 < m; ++k) measure(k);
        for (int left = m; left > static_cast<int>(kChain); --left) {
            const int at = static_cast<int>(std::min_element(away, away + m) - away);
            next[prev[at]] = next[at], prev[next[at]] = prev[at];
            away[at] = std::numeric_limits<double>::infinity();
            measure(prev[at]);
            measure(next[at]);
        }
        m_hull.push_back(c[0]);
        for (int a = 0; a != m - 1; a = next[a]) {
            const int z = next[a];
            for (int k = a + 1; k < z; ++k) extra = std::max(extra, FromSegment(c[k], c[a], c[z]));
            m_hull.push_back(c[z]);
        }
    };
    SNode& node = m_node[b];
    node.lo = node.mid = node.hi = static_cast<int>(m_hull.size());
    if (sorted.empty()) return;
    chain(1, &m_tmp2);
    chain(-1, &m_tmp3);
    keep(m_tmp2);
    node.mid = static_cast<int>(m_hull.size());
    keep(m_tmp3);
    node.hi = static_cast<int>(m_hull.size());
    node.slack = slack + extra;
}

template <class T> void CSelfCrossing<T>::HullOfPoints(int b, int first, int last)
{
    m_tmp.clear();
    for (int k = first; k <= last; ++k)
        m_tmp.push_back(SPt{static_cast<double>(m_pt[k].x), static_cast<double>(m_pt[k].y)});
    std::sort(m_tmp.begin(), m_tmp.end());
    m_tmp.erase(std::unique(m_tmp.begin(), m_tmp.end()), m_tmp.end());
    Chains(m_tmp, b, 0);
}

// The hull of the union of the children's hulls: their vertices, each set
// sorted already (both chains run left to right), merged.
template <class T> void CSelfCrossing<T>::HullOfChildren(int b)
{
    auto vertices = [&](const SNode& child, std::vector<SPt>* out) {
        out->clear();
        std::merge(m_hull.begin() + child.lo, m_hull.begin() + child.mid, m_hull.begin() + child.mid,
                   m_hull.begin() + child.hi, std::back_inserter(*out));
    };
    vertices(m_node[2 * b], &m_tmp2);
    vertices(m_node[2 * b + 1], &m_tmp3);
    m_tmp.clear();
    std::merge(m_tmp2.begin(), m_tmp2.end(), m_tmp3.begin(), m_tmp3.end(), std::back_inserter(m_tmp));
    m_tmp.erase(std::unique(m_tmp.begin(), m_tmp.end()), m_tmp.end());
    Chains(m_tmp, b, std::max(m_node[2 * b].slack, m_node[2 * b + 1].slack));
}

// The largest of s * q.Side(p) over the hull of node b (s = 1 or -1). The
// gradient (vx, vy) of that value climbs the upper chain when vy > 0, else
// the lower one (whose ends are the hull's leftmost and rightmost points);
// along that chain the steps rise, then fall, so a search for the first step
// that does not rise finds the top. Rounding can only blur the steps near the
// top, where they are tiny, so the value found falls short by a rounding's
// share of the hull's perimeter at most.
template <class T> double CSelfCrossing<T>::Extreme(int b, const SLine& q, double s) const
{
    const double vx = -s * q.wy, vy = s * q.wx;
    const SNode& node = m_node[b];
    const int lo = vy > 0 ? node.mid : node.lo, hi = vy > 0 ? node.hi : node.mid;
    int a = lo, z = hi - 1;
    while (a < z) {
        const int c = (a + z) / 2;
        const SPt &p = m_hull[c], &n = m_hull[c + 1];
        if (vx * (n.x - p.x) + vy * (n.y - p.y) <= 0)
            z = c;
        else
            a = c + 1;
    }
    return std::max({s * q.Side(m_hull[lo]), s * q.Side(m_hull[hi - 1]), s * q.Side(m_hull[a])});
}

// False when q lies inside node b's hole, or when the node's hull, widened by
// its slack, keeps beyond the margin on one side of q's line.
template <class T> bool CSelfCrossing<T>::Near(int b, const SLine& q) const
{
    // The box first: it holds the edges themselves, and its least and
    // largest side values come from two corners.
    const SNode& node = m_node[b];
    const SBox<T>& x = node.box;
    const double bx0 = static_cast<double>(x.x0) - q.x0, bx1 = static_cast<double>(x.x1) - q.x0;
    const double by0 = static_cast<double>(x.y0) - q.y0, by1 = static_cast<double>(x.y1) - q.y0;
    const double hiSide = q.wx * (q.wx > 0 ? by1 : by0) - q.wy * (q.wy > 0 ? bx0 : bx1);
    const double loSide = q.wx * (q.wx > 0 ? by0 : by1) - q.wy * (q.wy > 0 ? bx1 : bx0);
    if (loSide > q.band || hiSide < -q.band) return false;
    // An edge that crosses q comes within the margin of q, so not with q
    // inside the hole.
    if (m_holes) {
        const SHole& hole = m_hole[b];
        if (std::max(Sq(hole.o, q.a), Sq(hole.o, q.z)) < hole.r) return false;
    }
    const double band = q.band + node.slack * q.norm, c = q.Side(m_hull[node.lo]);
    if (c > band) return -Extreme(b, q, -1) <= band;
    if (c < -band) return Extreme(b, q, 1) >= -band;
    return true;
}

template <class T> bool CSelfCrossing<T>::Test(const CLine2D<T>& e, const SBox<T>& eb, int k, CPt2D<T>* x)
{
    ++m_tests;
    return Crosses(e, eb, CLine2D<T>(m_pt[k], m_pt[m_next[k]]), x);
}

// The first edge k in lo .. hi (original indices), other than skip, still in
// the tree, that crosses e, searched in node b covering edges [l, r); -1
// when none, kGaveUp when the work passed m_stop.
template <class T>
int CSelfCrossing<T>::First(int b, int l, int r, int lo, int hi, int skip, const CLine2D<T>& e,
                            const SBox<T>& eb, const SLine& q, CPt2D<T>* x)
{
    if (r <= lo || l > hi || m_node[b].live == 0) return -1;
    if (++m_visits + m_tests > m_stop) return kGaveUp;
    if (!m_node[b].box.Meets(eb)) return -1;
    if (b >= m_size) {
        for (int k = std::max(l, lo), end = std::min(r - 1, hi); k <= end; ++k)
            if (m_inTree[k] && k != skip && Test(e, eb, k, x)) return k;
        return -1;
    }
    if (m_hulls && !Near(b, q)) return -1;
    const int mid = (l + r) / 2;
    const int k = First(2 * b, l, mid, lo, hi, skip, e, eb, q, x);
    return k != -1 ? k : First(2 * b + 1, mid, r, lo, hi, skip, e, eb, q, x);
}

// The first edge after vertex i, other than skip, that crosses e: in the
// tree, or among the moved edges.
template <class T> int CSelfCrossing<T>::FirstCrossing(int i, int skip, const CLine2D<T>& e, CPt2D<T>* x)
{
    const SBox<T> eb = SBox<T>::Of(e.start, e.end);
    SLine q;
    q.x0 = static_cast<double>(e.start.x), q.y0 = static_cast<double>(e.start.y);
    q.wx = static_cast<double>(e.end.x) - q.x0, q.wy = static_cast<double>(e.end.y) - q.y0;
    q.norm = std::fabs(q.wx) + std::fabs(q.wy);
    q.band = m_margin * q.norm;
    q.a = SPt{q.x0, q.y0};
    q.z = SPt{static_cast<double>(e.end.x), static_cast<double>(e.end.y)};
    m_stop = m_holes ? std::numeric_limits<long long>::max()
                     : m_from + (m_hulls ? 2LL : 8LL) * m_n + m_boxWork * ++m_searches;
    int j = First(1, 0, m_size * kBucket, i + 1, m_last - 1, skip, e, eb, q, x);
    if (j == kGaveUp) {
        if (m_hulls)
            BuildHoles();
        else
            BuildHulls();
        m_from = m_tests + m_visits;
        m_searches = 0;
        m_stop = std::numeric_limits<long long>::max();
        j = First(1, 0, m_size * kBucket, i + 1, m_last - 1, skip, e, eb, q, x);
    }
    for (size_t m = 0; m < m_moved.size();) {
        const int k = m_moved[m];
        // The scan never comes back: an edge behind it or without an end is
        // done with.
        if (!m_alive[k] || k <= i || m_next[k] < 0) {
            m_moved[m] = m_moved.back();
            m_moved.pop_back();
            continue;
        }
        CPt2D<T> y;
        if (k != skip && (j < 0 || k < j) && Test(e, eb, k, &y)) {
            j = k;
            *x = y;
        }
        ++m;
    }
    return j;
}

template <class T> int CSelfCrossing<T>::Run(bool closed)
{
    if (m_flat) return 0;
    int i = closed ? m_first : m_next[m_first];
    CPt2D<T> prev = closed ? m_pt[m_last] : m_pt[m_first];
    bool cut = false;
    while (i >= 0) {
        m_cur = i;
        const int skip = i == m_first ? m_prev[m_last] : -1;
        CPt2D<T> x;
        const int j = FirstCrossing(i, skip, CLine2D<T>(prev, m_pt[i]), &x);
        if (j < 0) {
            prev = m_pt[i];
            i = m_next[i];
            continue;
        }
        if (!Fits(x)) return -1;
        cut = true;
        const int s = m_nAlive;
        if (Rank(j) - Rank(i) > s / 2) {
            // The loop i .. j stays, closed by x in the slot after j.
            const int t = m_next[j];
            for (int k = m_first; k != i;) k = Drop(k);
            for (int k = m_next[t]; k >= 0;) k = Drop(k);
            m_pt[t] = x;
            m_next[t] = -1;
            m_first = i, m_last = t;
            m_prev[i] = -1;
            Changed(j);
            Changed(t);
            prev = x;
        } else {
            m_pt[i] = x;
            const int after = m_next[j];
            for (int k = m_next[i]; k != after;) k = Drop(k);
            m_next[i] = after;
            if (after >= 0) m_prev[after] = i;
            Changed(i);
            if (m_prev[i] >= 0) Changed(m_prev[i]);
        }
    }
    return cut ? 1 : 0;
}

template <class T> void CSelfCrossing<T>::Output(std::vector<CPt2D<T>>* v) const
{
    v->clear();
    for (int k = m_first; k >= 0; k = m_next[k]) v->push_back(m_pt[k]);
}

// Removes vertex k from the list and its edge from the tree; returns its
// successor.
template <class T> int CSelfCrossing<T>::Drop(int k)
{
    const int nx = m_next[k];
    m_alive[k] = 0;
    --m_nAlive;
    for (int f = k + 1; f <= m_n; f += f & -f) --m_count[f];
    Unindex(k);
    return nx;
}

template <class T> void CSelfCrossing<T>::Unindex(int k)
{
    if (!m_inTree[k]) return;
    m_inTree[k] = 0;
    for (int b = m_size + k / kBucket; b >= 1; b /= 2) --m_node[b].live;
}

// The edge from k no longer has the geometry the tree holds for it.
template <class T> void CSelfCrossing<T>::Changed(int k)
{
    if (!m_inTree[k]) return;
    Unindex(k);
    if (k > m_cur) m_moved.push_back(k);
}

// Vertices alive before k.
template <class T> int CSelfCrossing<T>::Rank(int k) const
{
    int r = 0;
    for (int f = k; f > 0; f -= f & -f) r += m_count[f];
    return r;
}

// Below this many vertices the plain scan is as quick.
constexpr size_t kIndexFrom = 48;

template <class T> bool AllFit(const std::vector<CPt2D<T>>& v)
{
    return std::all_of(v.begin(), v.end(), [](const CPt2D<T>& p) { return Fits(p); });
}

} // namespace

template <class T>
bool RemoveSelfCrossings(std::vector<CPt2D<T>>* pts, bool closed, SSelfCrossingWork* work, bool hullsAtOnce)
{
    std::vector<CPt2D<T>>& v = *pts;
    SSelfCrossingWork w;
    bool cut = false;
    if (!v.empty()) {
        int r = -1;
        if (v.size() >= kIndexFrom && AllFit(v)) {
            CSelfCrossing<T> index(v, hullsAtOnce);
            r = index.Run(closed);
            w.pairTests = index.m_tests, w.nodeVisits = index.m_visits;
            w.hulls = index.m_hulls, w.holes = index.m_holes;
            if (r > 0) index.Output(&v);
        }
        w.indexed = r >= 0;
        cut = r >= 0 ? r > 0 : Scan(v, closed, &w.pairTests);
    }
    if (work) *work = w;
    return cut;
}

template bool RemoveSelfCrossings<int>(std::vector<CPt2D<int>>*, bool, SSelfCrossingWork*, bool);
template bool RemoveSelfCrossings<float>(std::vector<CPt2D<float>>*, bool, SSelfCrossingWork*, bool);
template bool RemoveSelfCrossings<double>(std::vector<CPt2D<double>>*, bool, SSelfCrossingWork*, bool);

} // namespace detail
} // namespace VOQ
