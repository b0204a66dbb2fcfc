#include "voq/region2d/Triangulate.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <queue>

#include "voq/geometry2d/Intersect.h"
#include "voq/geometry2d/Line2D.h"
#include "voq/geometry2d/detail/Arith.h"
#include "voq/region2d/Area2.h"

namespace VOQ {

namespace {

using detail::Dif;
using detail::Sq2;

// (a1 - a0) x (b1 - b0)
template <class T>
inline double Cross(const CPt2D<T>& a0, const CPt2D<T>& a1, const CPt2D<T>& b0, const CPt2D<T>& b1)
{
    return Dif(a1.x, a0.x) * Dif(b1.y, b0.y) - Dif(a1.y, a0.y) * Dif(b1.x, b0.x);
}

// A NaN has no sign.
inline int Sign(double v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

inline int Dec(int i, int n) { return i == 0 ? n - 1 : i - 1; }
inline int Inc(int i, int n) { return i + 1 == n ? 0 : i + 1; }

} // namespace

bool FindPreNeighbour(const char* mask, int n, int v, int* prev)
{
    int p = v;
    do {
        p = Dec(p, n);
    } while (p != v && mask[p] == 0);
    *prev = p;
    return p != v;
}

bool FindNextNeighbour(const char* mask, int n, int v, int* next)
{
    int q = v;
    do {
        q = Inc(q, n);
    } while (q != v && mask[q] == 0);
    *next = q;
    return q != v;
}

bool FindNeighbour(const char* mask, int n, int v, int* prev, int* next)
{
    int p = Dec(v, n), q = Inc(v, n);
    while (mask[p] == 0 && p != q) p = Dec(p, n);
    while (mask[q] == 0 && q != p) q = Inc(q, n);
    *prev = p;
    *next = q;
    return p != q;
}

template <class T> int VertexTurn(const CPt2D<T>* pts, const char* mask, int n, int v)
{
    int p, q;
    if (!FindNeighbour(mask, n, v, &p, &q)) return 0;
    const double d = Cross(pts[p], pts[q], pts[p], pts[v]);
    if (d != 0) return Sign(d);
    const double dpq = Sq2(pts[p], pts[q]);
    return (dpq > Sq2(pts[v], pts[q]) && dpq > Sq2(pts[v], pts[p])) ? 1 : 0;
}

template <class T>
bool FindNeighbourOffLine(const CPt2D<T>* pts, const char* mask, int n, int a, int c, int* before, int* after)
{
    int b = Dec(a, n), f = Inc(a, n);
    for (;;) {
        if (b == f) return false;
        if (mask[b] != 0 && Cross(pts[b], pts[c], pts[b], pts[a]) != 0) break;
        b = Dec(b, n);
    }
    while (b != f) {
        if (mask[f] != 0 && Cross(pts[c], pts[f], pts[c], pts[a]) != 0) break;
        f = Inc(f, n);
    }
    *before = b;
    *after = f;
    return b != f;
}

template <class T> bool DiagonalInCorner(const CPt2D<T>* pts, const char* mask, int n, int a, int c, int s)
{
    const int t = VertexTurn(pts, mask, n, a);
    if (t == 0) return false;
    int am, ap;
    if (!FindNeighbourOffLine(pts, mask, n, a, c, &am, &ap)) return false;
    const int g = s * Sign(Cross(pts[a], pts[am], pts[a], pts[c]));
    const int h = s * Sign(Cross(pts[c], pts[ap], pts[c], pts[a]));
    if (s * t > 0) return g > 0 && h > 0;
    return !(g < 0 && h < 0);
}

template <class T> bool TestEar(const CPt2D<T>* pts, char* mask, int n, int v, int s, double* key)
{
    if (mask[v] == 0) return false;
    int p, q;
    if (!FindNeighbour(mask, n, v, &p, &q)) return false;
    const double c = Area2(pts[p], pts[v], pts[q]);
    if (c == 0 || std::isnan(c)) {
        if (pts[v] == pts[p] || pts[v] == pts[q]) {
            mask[v] = 0;
        } else {
            const double dpq = Sq2(pts[p], pts[q]);
            if (Sq2(pts[v], pts[p]) > dpq || Sq2(pts[v], pts[q]) > dpq) mask[v] = 2;
        }
        return false;
    }
    if (!DiagonalInCorner(pts, mask, n, p, q, s) || !DiagonalInCorner(pts, mask, n, q, p, s)) return false;

    int first = 0;
    while (first < n && mask[first] == 0) ++first;
    const CLine2D<T> diag(pts[p], pts[q]);
    for (int j = first;;) {
        int k = j + 1;
        while (k < n && mask[k] == 0) ++k;
        const bool wrap = k >= n;
        if (wrap) k = first;
        if (k != j && j != p && j != q && k != p && k != q) {
            // Touches at the diagonal's own ends (bits 2 and 4) are the
            // repeated bridge points of a joined region and do not block.
            const int code = IntsecSegSeg(diag, CLine2D<T>(pts[j], pts[k]));
            if (code > 0 && (code & 6) == 0) return false;
        }
        if (wrap) break;
        j = k;
    }
    *key = Sq2(pts[p], pts[v]) + Sq2(pts[p], pts[q]) + Sq2(pts[v], pts[q]);
    return true;
}

void RemovePos(std::multimap<double, int>* queue, int v)
{
    for (auto it = queue->begin(); it != queue->end(); ++it) {
        if (it->second == v) {
            queue->erase(it);
            return;
        }
    }
}

namespace {

template <class T> inline bool Finite(const CPt2D<T>& p)
{
    return std::isfinite(static_cast<double>(p.x)) && std::isfinite(static_cast<double>(p.y));
}

// Uniform cells over the box of the finite points, about `wanted` of them.
// Coordinates out of range (or not numbers) fall into the border cells, so
// every lookup stays valid; only the speed suffers.
class CCellGrid {
public:
    template <class T> void Init(const CPt2D<T>* pts, int n, int wanted)
    {
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        bool any = false;
        for (int i = 0; i < n; ++i) {
            if (!Finite(pts[i])) continue;
            const double x = static_cast<double>(pts[i].x), y = static_cast<double>(pts[i].y);
            if (!any) {
                x0 = x1 = x;
                y0 = y1 = y;
                any = true;
            }
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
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

// The ear clipping of TriangulatePolygon. The present vertices form a linked
// list, queue entries are dropped lazily instead of searched for, and the
// blocking edges of an ear test are looked up in cells: every edge between
// consecutive present vertices is filed under the cells of its box (again
// whenever it changes; stale entries are recognised and skipped), so the
// test sees every edge whose box meets the diagonal's and decides exactly
// as a scan of all edges would. Edges with an end that is not a number are
// always tested.
//
// Where the clipping runs out of ears before the polygon is used up (bridges
// of zero length, holes touching in a point, a spike marked while clipping
// that later turns into a corner), it goes on from there: spikes and repeated
// points are removed as soon as the ear test meets them, and their
// neighbours are tested again. The triangles cut until then stay as they
// were.
template <class T> class CEarCore {
public:
    CEarCore(const CPt2D<T>* pts, int n) : m_p(pts), m_n(n) {}

    void Run(std::vector<int>* out);

private:
    struct SEntry {
        double key;
        uint64_t seq;
        int v;
        uint32_t stamp;
        bool operator<(const SEntry& o) const
        {
            // priority_queue keeps the largest on top.
            if (key != o.key) return key > o.key;
            return seq > o.seq;
        }
    };

    void Push(int v, double key) { m_queue.push({key, m_seq++, v, ++m_stamp[v]}); }
    void Drop(int v);
    void FileEdge(int j);
    int Turn(int v) const;
    bool NeighbourOffLine(int a, int c, int* before, int* after) const;
    bool InCorner(int a, int c) const;
    bool Blocks(const CLine2D<T>& diag, int p, int q, int j) const;
    bool NothingBlocks(int p, int q) const;
    bool Ear(int v, double* key);
    void Settle(int v);
    bool Finished(const std::vector<int>& out, size_t cut) const;

    const CPt2D<T>* m_p;
    int m_n;
    int m_s = 0;
    std::vector<char> m_mask, m_ear;
    std::vector<int> m_prev, m_next;
    std::vector<uint32_t> m_stamp;
    std::priority_queue<SEntry> m_queue;
    uint64_t m_seq = 0;
    CCellGrid m_grid;
    std::vector<std::vector<int>> m_cells;
    std::vector<int> m_wild, m_work;
};

template <class T> void CEarCore<T>::FileEdge(int j)
{
    const CPt2D<T>&a = m_p[j], &b = m_p[m_next[j]];
    if (!Finite(a) || !Finite(b)) {
        m_wild.push_back(j);
        return;
    }
    const double ax = static_cast<double>(a.x), ay = static_cast<double>(a.y);
    const double bx = static_cast<double>(b.x), by = static_cast<double>(b.y);
    const int cx0 = m_grid.Col(std::min(ax, bx)), cx1 = m_grid.Col(std::max(ax, bx));
    const int cy0 = m_grid.Row(std::min(ay, by)), cy1 = m_grid.Row(std::max(ay, by));
    for (int cy = cy0; cy <= cy1; ++cy)
        for (int cx = cx0; cx <= cx1; ++cx) m_cells[m_grid.Cell(cx, cy)].push_back(j);
}

template <class T> void CEarCore<T>::Drop(int v)
{
    m_mask[v] = 0;
    const int u = m_prev[v], w = m_next[v];
    m_next[u] = w;
    m_prev[w] = u;
    if (u != v) FileEdge(u);
}

template <class T> int CEarCore<T>::Turn(int v) const
{
    const int p = m_prev[v], q = m_next[v];
    if (p == q) return 0;
    const double d = Cross(m_p[p], m_p[q], m_p[p], m_p[v]);
    if (d != 0) return Sign(d);
    const double dpq = Sq2(m_p[p], m_p[q]);
    return (dpq > Sq2(m_p[v], m_p[q]) && dpq > Sq2(m_p[v], m_p[p])) ? 1 : 0;
}

template <class T> bool CEarCore<T>::NeighbourOffLine(int a, int c, int* before, int* after) const
{
    const int first = m_next[a];
    int b = m_prev[a];
    for (;;) {
        if (b == first) return false;
        if (Cross(m_p[b], m_p[c], m_p[b], m_p[a]) != 0) break;
        b = m_prev[b];
    }
    int f = first;
    while (f != b) {
        if (Cross(m_p[c], m_p[f], m_p[c], m_p[a]) != 0) break;
        f = m_next[f];
    }
    *before = b;
    *after = f;
    return f != b;
}

template <class T> bool CEarCore<T>::InCorner(int a, int c) const
{
    const int t = Turn(a);
    if (t == 0) return false;
    int am, ap;
    if (!NeighbourOffLine(a, c, &am, &ap)) return false;
    const int g = m_s * Sign(Cross(m_p[a], m_p[am], m_p[a], m_p[c]));
    const int h = m_s * Sign(Cross(m_p[c], m_p[ap], m_p[c], m_p[a]));
    if (m_s * t > 0) return g > 0 && h > 0;
    return !(g < 0 && h < 0);
}

// Whether the edge from present vertex j blocks the diagonal p-q: a proper
// crossing or an end of the edge on the diagonal; touches at the diagonal's
// own ends (the repeated bridge points of a joined region) do not block.
template <class T> bool CEarCore<T>::Blocks(const CLine2D<T>& diag, int p, int q, int j) const
{
    const int k = m_next[j];
    if (k == j || j == p || j == q || k == p || k == q) return false;
    const int code = IntsecSegSeg(diag, CLine2D<T>(m_p[j], m_p[k]));
    return code > 0 && (code & 6) == 0;
}

template <class T> bool CEarCore<T>::NothingBlocks(int p, int q) const
{
    const CLine2D<T> diag(m_p[p], m_p[q]);
    for (int j : m_wild)
        if (m_mask[j] != 0 && Blocks(diag, p, q, j)) return false;
    const CPt2D<T>&P = m_p[p], &Q = m_p[q];
    const double lx = std::min<double>(P.x, Q.x), hx = std::max<double>(P.x, Q.x);
    const double ly = std::min<double>(P.y, Q.y), hy = std::max<double>(P.y, Q.y);
    const int cx0 = m_grid.Col(lx), cx1 = m_grid.Col(hx), cy0 = m_grid.Row(ly), cy1 = m_grid.Row(hy);
    for (int cy = cy0; cy <= cy1; ++cy)
        for (int cx = cx0; cx <= cx1; ++cx)
            for (int j : m_cells[m_grid.Cell(cx, cy)]) {
                if (m_mask[j] == 0) continue;
                const CPt2D<T>&A = m_p[j], &B = m_p[m_next[j]];
                // Boxes apart: no crossing, whatever the arithmetic.
                if (std::max<double>(A.x, B.x) < lx || std::min<double>(A.x, B.x) > hx ||
                    std::max<double>(A.y, B.y) < ly || std::min<double>(A.y, B.y) > hy)
                    continue;
                if (Blocks(diag, p, q, j)) return false;
            }
    return true;
}

template <class T> bool CEarCore<T>::Ear(int v, double* key)
{
    if (m_mask[v] == 0) return false;
    const int p = m_prev[v], q = m_next[v];
    if (p == q) return false;
    const double c = Area2(m_p[p], m_p[v], m_p[q]);
    if (c == 0 || std::isnan(c)) {
        if (m_p[v] == m_p[p] || m_p[v] == m_p[q]) {
            Drop(v);
        } else {
            const double dpq = Sq2(m_p[p], m_p[q]);
            if (Sq2(m_p[v], m_p[p]) > dpq || Sq2(m_p[v], m_p[q]) > dpq) m_mask[v] = 2;
        }
        return false;
    }
    if (!InCorner(p, q) || !InCorner(q, p)) return false;
    if (!NothingBlocks(p, q)) return false;
    *key = Sq2(m_p[p], m_p[v]) + Sq2(m_p[p], m_p[q]) + Sq2(m_p[v], m_p[q]);
    return true;
}

// Tests v again after the clipping ran dry; a spike or a repeated point goes
// at once and its neighbours are tested again in turn.
template <class T> void CEarCore<T>::Settle(int v0)
{
    m_work.push_back(v0);
    while (!m_work.empty()) {
        const int v = m_work.back();
        m_work.pop_back();
        if (m_mask[v] == 0) continue;
        const int a = m_prev[v], b = m_next[v];
        if (a == b) continue;
        double key = 0;
        m_ear[v] = Ear(v, &key) ? 1 : 0;
        if (m_mask[v] == 2) Drop(v);
        if (m_mask[v] == 0) {
            m_ear[v] = 0;
            m_work.push_back(a);
            m_work.push_back(b);
        } else if (m_ear[v]) {
            Push(v, key);
        }
    }
}

// Whether the triangles in out[cut..] (the last three, when written) leave
// nothing of the polygon: the present vertices then enclose no more area
// than that last triangle.
template <class T> bool CEarCore<T>::Finished(const std::vector<int>& out, size_t cut) const
{
    int first = -1;
    for (int i = 0; i < m_n && first < 0; ++i)
        if (m_mask[i] != 0) first = i;
    if (first < 0) return true;
    double area = 0, mag = 0;
    int v = first;
    do {
        const int w = m_next[v];
        const double t = Cross(m_p[first], m_p[v], m_p[first], m_p[w]);
        area += t;
        mag += std::fabs(t);
        v = w;
    } while (v != first);
    double last = 0;
    if (out.size() > cut) last = Cross(m_p[out[cut]], m_p[out[cut + 1]], m_p[out[cut]], m_p[out[cut + 2]]);
    // Rounding of the fan sums only; whole-number input compares exactly.
    return std::fabs(area - last) <= 1e-9 * (mag + std::fabs(last));
}

template <class T> void CEarCore<T>::Run(std::vector<int>* out)
{
    out->clear();
    const int n = m_n;
    if (n < 3) return;
    m_s = Sign(Area2(m_p, n));
    if (m_s == 0) return;

    m_mask.assign(n, 1);
    m_ear.assign(n, 0);
    m_stamp.assign(n, 0);
    m_prev.resize(n);
    m_next.resize(n);
    for (int i = 0; i < n; ++i) {
        m_prev[i] = i == 0 ? n - 1 : i - 1;
        m_next[i] = i + 1 == n ? 0 : i + 1;
    }
    m_grid.Init(m_p, n, n);
    m_cells.assign(m_grid.Count(), {});
    for (int j = 0; j < n; ++j) FileEdge(j);
    out->reserve(3 * static_cast<size_t>(n));

    double key = 0;
    for (int v = 0; v < n;) {
        m_ear[v] = Ear(v, &key) ? 1 : 0;
        if (m_mask[v] == 2) {
            // A spike tip goes at once; the vertex before it saw it as a
            // neighbour, so it is tested again when it was tested already.
            const int u = m_prev[v];
            Drop(v);
            if (u != v && u < v) {
                m_ear[u] = 0;
                v = u;
                continue;
            }
        } else if (m_ear[v]) {
            Push(v, key);
        }
        ++v;
    }

    for (bool dry = false;;) {
        while (!m_queue.empty()) {
            const SEntry top = m_queue.top();
            m_queue.pop();
            const int v = top.v;
            if (!m_ear[v] || top.stamp != m_stamp[v]) continue;
            const int p = m_prev[v], q = m_next[v];
            if (p == q) break;
            out->push_back(p);
            out->push_back(v);
            out->push_back(q);
            m_ear[v] = 0;
            Drop(v);
            m_ear[p] = 0;
            m_ear[q] = 0;
            if (dry) {
                Settle(p);
                Settle(q);
                continue;
            }
            m_ear[p] = Ear(p, &key) ? 1 : 0;
            if (m_ear[p]) Push(p, key);
            m_ear[q] = Ear(q, &key) ? 1 : 0;
            if (m_ear[q]) Push(q, key);
        }

        const size_t cut = out->size();
        int last[3], m = 0;
        for (int i = 0; i < n && m <= 3; ++i) {
            if (m_mask[i] != 1) continue;
            if (m < 3) last[m] = i;
            ++m;
        }
        if (m == 3) out->insert(out->end(), last, last + 3);
        if (dry || Finished(*out, cut)) return;
        // Ran dry with part of the polygon left: the last three were no
        // closing triangle. Spikes and repeats go, every vertex is tested
        // again, and the clipping goes on.
        out->resize(cut);
        dry = true;
        for (int i = 0; i < n; ++i)
            if (m_mask[i] == 2) Settle(i);
        for (int i = 0; i < n; ++i)
            if (m_mask[i] != 0) Settle(i);
    }
}

} // namespace

template <class T> int TriangulatePolygon(const CPt2D<T>* pts, int n, std::vector<int>* out)
{
    CEarCore<T>(pts, n).Run(out);
    return static_cast<int>(out->size() / 3);
}

template <class T> int TriangulatePolygon(const CPt2D<T>* pts, int n, std::vector<CPt2D<T>>* out)
{
    out->clear();
    std::vector<int> idx;
    TriangulatePolygon(pts, n, &idx);
    out->reserve(idx.size());
    for (int k : idx) out->push_back(pts[k]);
    return static_cast<int>(out->size() / 3);
}

template <class T> int CRing2D<T>::Triangulate(std::vector<CPt2D<T>>* out) const
{
    out->clear();
    Rim poly;
    std::vector<CPt2D<int>> origin;
    CombineRim(&poly, &origin);
    if (poly.empty()) return 0;
    return TriangulatePolygon(poly.data(), static_cast<int>(poly.size()), out);
}

template <class T> int CRing2D<T>::TriangulateIdx(std::vector<CPt2D<int>>* out) const
{
    out->clear();
    Rim poly;
    std::vector<CPt2D<int>> origin;
    CombineRim(&poly, &origin);
    if (poly.empty()) return 0;
    std::vector<int> idx;
    TriangulatePolygon(poly.data(), static_cast<int>(poly.size()), &idx);
    out->reserve(idx.size());
    for (int k : idx) out->push_back(origin[static_cast<size_t>(k)]);
    return static_cast<int>(out->size());
}

#define VOQ_TRIANGULATE_INST(T)                                                                              \
    template int TriangulatePolygon<T>(const CPt2D<T>*, int, std::vector<int>*);                             \
    template int TriangulatePolygon<T>(const CPt2D<T>*, int, std::vector<CPt2D<T>>*);                        \
    template int VertexTurn<T>(const CPt2D<T>*, const char*, int, int);                                      \
    template bool FindNeighbourOffLine<T>(const CPt2D<T>*, const char*, int, int, int, int*, int*);          \
    template bool DiagonalInCorner<T>(const CPt2D<T>*, const char*, int, int, int, int);                     \
    template bool TestEar<T>(const CPt2D<T>*, char*, int, int, int, double*);                                \
    template int CRing2D<T>::Triangulate(std::vector<CPt2D<T>>*) const;                                      \
    template int CRing2D<T>::TriangulateIdx(std::vector<CPt2D<int>>*) const;

VOQ_TRIANGULATE_INST(int)
VOQ_TRIANGULATE_INST(float)
VOQ_TRIANGULATE_INST(double)

} // namespace VOQ
