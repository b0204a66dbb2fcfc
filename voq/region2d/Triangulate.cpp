#include "voq/region2d/Triangulate.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <new>
#include <queue>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "voq/geometry2d/Distance.h"
#include "voq/geometry2d/Intersect.h"
#include "voq/geometry2d/Line2D.h"
#include "voq/geometry2d/detail/Arith.h"
#include "voq/region2d/Area2.h"
#include "voq/region2d/detail/CellGrid.h"
#include "voq/region2d/detail/CombineRimWithin.h"
#include "voq/region2d/detail/CoveredHoles.h"
#include "voq/region2d/detail/EarWork.h"
#include "voq/region2d/detail/HoleJoiner.h"
#include "voq/region2d/detail/SideSum.h"

namespace VOQ {

namespace {

thread_local std::uint64_t t_earTests = 0;

using detail::Cross;
using detail::Dif;
using detail::EvenSteps;
using detail::Finite;
using detail::SEvenSteps;
using detail::Sign;
using detail::Sq2;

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

// Relative rounding allowed in a sum of areas against its sum of magnitudes:
// float differences carry a relative error near 6e-8, double and int ones
// (formed in 64 bits) almost none; whole-number input compares exactly.
template <class T> inline double RoundingOfSums() { return std::is_same<T, float>::value ? 1e-6 : 1e-12; }

// Cells for the ear test's edge lookup, about `wanted` of them. Where the
// points spread over the box, the cells are even steps of it (columns and
// rows in the box's proportion); where even steps would gather many points
// in one cell (points packed into a small part of the box, a cluster far
// from the other corners), the cells are bounded at quantiles of the
// points' coordinates instead, so the points spread over the cells as
// evenly spread ones do; columns and rows are split by how far the
// outline's edges reach in rank along either axis, and a coordinate that
// many points share gets a cell of its own. Coordinates out of range
// (or not numbers) fall into the border cells, so every lookup stays valid.
class CRankGrid {
public:
    // *mostInCell (when given): the most finite points that share a cell of
    // even steps, so at least as many as share one point.
    template <class T> void Init(const CPt2D<T>* pts, int n, int wanted, int* mostInCell = nullptr);
    // Even steps over the box of `like`, about `wanted` cells.
    void InitEven(const CRankGrid& like, int wanted);
    // For even steps: columns c0..c1 and rows r0..r1 hold every cell that
    // Along(a, b, tol) calls.
    void Bounds(double ax, double ay, double bx, double by, double tol, int* c0, int* c1, int* r0,
                int* r1) const
    {
        constexpr double kEps = std::numeric_limits<double>::epsilon();
        // Twice Along's allowance for the interpolation.
        const double tx = 2 * (tol + 4 * kEps * (std::fabs(ax) + std::fabs(bx)));
        *c0 = m_x.Lo(std::min(ax, bx), tx);
        *c1 = m_x.Hi(std::max(ax, bx), tx);
        *r0 = m_y.Lo(std::min(ay, by), tol);
        *r1 = m_y.Hi(std::max(ay, by), tol);
    }
    size_t Count() const { return static_cast<size_t>(m_x.Cells()) * static_cast<size_t>(m_y.Cells()); }
    // The cell of a point.
    size_t At(double x, double y) const
    {
        return static_cast<size_t>(m_y.Index(y)) * static_cast<size_t>(m_x.Cells()) +
               static_cast<size_t>(m_x.Index(x));
    }

    // Calls f with every cell that the segment a-b passes through, and the
    // cells within tol of it or within a hundredth of a cell, row by row:
    // two segments that meet, or come as near as the rounding of their
    // side tests reaches, are both handed a cell where they meet.
    template <class F> void Along(double ax, double ay, double bx, double by, double tol, F f) const
    {
        Along(ax, ay, bx, by, tol, f, [](int r, int, int) { return r; });
    }
    // The same, passing over rows: from(r, r0, r1) is the first row from r
    // on that may hold a cell worth a call, of the rows r0..r1 it runs.
    template <class F, class S>
    void Along(double ax, double ay, double bx, double by, double tol, F f, S from) const;
    int Cols() const { return m_x.Cells(); }
    int Rows() const { return m_y.Cells(); }
    // Columns c0..c1 hold every cell that Along(a, b, tol) calls in rows
    // r..r2, when a and b lie in different rows and most columns apart;
    // false when they lie more than `most` columns apart.
    bool Columns(double ax, double ay, double bx, double by, double tol, int r, int r2, int most, int* c0,
                 int* c1) const;
    // About how many columns and rows apart a and b are: in even steps of
    // the same number over the box (no number for points out of range).
    double Apart(double ax, double ay, double bx, double by) const
    {
        return std::fabs(ax - bx) * m_x.per + std::fabs(ay - by) * m_y.per;
    }

private:
    // One axis: cell c holds [bound[c], bound[c + 1]), the first cell also
    // what lies below, the last what lies above. Even steps are found by
    // scaling; quantiles start from guess[b], the cell at the start of
    // bucket b of even steps, and search from there.
    struct SAxis {
        std::vector<double> bound;
        std::vector<int> guess;
        double g0 = 0, gs = 0, top = 0;
        double per = 0; // cells a unit, as even steps
        bool even = true;

        int Cells() const { return static_cast<int>(bound.size()); }
        void Even(double lo, double hi, int cells);
        void Quantiles(const std::vector<double>& sorted, int cells, bool runs, double reach);
        int Index(double v) const
        {
            if (!(v > g0)) return 0;
            const int last = Cells() - 1;
            if (even) {
                // Beyond the range of a double from g0, f is no number.
                const double f = (v - g0) * gs;
                if (!(f > 0)) return 0;
                return f >= last ? last : static_cast<int>(f);
            }
            return Search(v);
        }
        int Search(double v) const;
        // Index(v), first trying the cell *near (where the cell of a
        // segment's last row was found), which the next row's ends most
        // often share; *near becomes the cell found.
        int IndexNear(double v, int* near) const
        {
            const int c = *near;
            if (!even && c >= 0 && v > g0 && bound[static_cast<size_t>(c)] <= v &&
                (c + 1 == Cells() || bound[static_cast<size_t>(c) + 1] > v))
                return c;
            return *near = Index(v);
        }
        double Ext(int c) const
        {
            const size_t i = static_cast<size_t>(c);
            if (c + 1 < Cells()) return bound[i + 1] - bound[i];
            if (top > bound[i]) return top - bound[i];
            return c > 0 ? bound[i] - bound[i - 1] : 0;
        }
        // A hundredth of the narrowest of cell c and its neighbours: the
        // border cells reach out to points far from the others.
        double Margin(int c) const
        {
            if (even) return gs > 0 ? 0.01 / gs : 0;
            double e = Ext(c);
            if (c > 0) e = std::min(e, Ext(c - 1));
            if (c + 1 < Cells()) e = std::min(e, Ext(c + 1));
            return 0.01 * e;
        }
        // The cells of v - tol and of v + tol, widened by Margin. The
        // quantiles' search is kept out of line, so that even steps (most
        // outlines) are inlined where segments are walked.
        int Lo(double v, double tol, int* near = nullptr) const
        {
            if (even) return Index(v - tol - Margin(0));
            return RankedLo(v, tol, near);
        }
        int Hi(double v, double tol, int* near = nullptr) const
        {
            if (even) return Index(v + tol + Margin(0));
            return RankedHi(v, tol, near);
        }
        __attribute__((noinline)) int RankedLo(double v, double tol, int* near) const
        {
            int c = near ? IndexNear(v, near) : Index(v);
            const double w = v - tol - Margin(c);
            while (c > 0 && w < bound[static_cast<size_t>(c)]) --c;
            return c;
        }
        __attribute__((noinline)) int RankedHi(double v, double tol, int* near) const
        {
            int c = near ? IndexNear(v, near) : Index(v);
            const double w = v + tol + Margin(c);
            while (c + 1 < Cells() && w >= bound[static_cast<size_t>(c) + 1]) ++c;
            return c;
        }
    };
    SAxis m_x, m_y;
};

void CRankGrid::SAxis::Even(double lo, double hi, int cells)
{
    even = true;
    guess.clear();
    bound.resize(static_cast<size_t>(cells));
    g0 = lo;
    top = hi;
    gs = hi > lo ? cells / (hi - lo) : 0;
    for (int c = 0; c < cells; ++c) bound[static_cast<size_t>(c)] = lo + c / gs;
    if (!(gs > 0)) bound.assign(1, lo);
    per = gs;
}

void CRankGrid::SAxis::Quantiles(const std::vector<double>& sorted, int cells, bool runs, double reach)
{
    int split = 0;
    even = false;
    bound.clear();
    guess.clear();
    g0 = gs = top = per = 0;
    const size_t m = sorted.size();
    if (m == 0) {
        bound.push_back(0);
        return;
    }
    top = sorted.back();
    for (int c = 0; c < cells; ++c)
        bound.push_back(sorted[static_cast<size_t>(static_cast<double>(c) * m / cells)]);
    // A coordinate shared by many points (a row of them on one line) gets a
    // cell of its own, so that a diagonal reaching that line at a slant
    // meets the row's edges only near where it reaches it. The cell reaches
    // as far to either side as edges on that line are widened when filed,
    // so that they stay in it and the cells beside it stay free for
    // diagonals passing the line (holes in a row with their ends on one
    // line, bridged to one corner).
    constexpr size_t kRun = 64;
    std::vector<std::pair<double, double>> own;
    for (size_t i = 0; i < m;) {
        const auto next =
            std::upper_bound(sorted.begin() + static_cast<std::ptrdiff_t>(i), sorted.end(), sorted[i]);
        const size_t j = static_cast<size_t>(next - sorted.begin());
        if (runs && j - i > kRun && split < cells) {
            const double v = sorted[i];
            const double below = std::min(v, v - reach);
            const double above =
                std::max(std::nextafter(v, std::numeric_limits<double>::infinity()), v + reach);
            if (!own.empty() && below <= own.back().second) {
                own.back().second = above;
            } else {
                own.emplace_back(below, above);
            }
            ++split;
        }
        i = j;
    }
    for (const auto& [lo, hi] : own) {
        bound.push_back(lo);
        if (hi <= top) bound.push_back(hi);
    }
    std::sort(bound.begin(), bound.end());
    bound.erase(std::unique(bound.begin(), bound.end()), bound.end());
    // No other bound inside a run's cell.
    if (!own.empty()) {
        size_t r = 0, w = 0;
        for (size_t k = 0; k < bound.size(); ++k) {
            while (r < own.size() && own[r].second <= bound[k]) ++r;
            if (r < own.size() && own[r].first < bound[k] && bound[k] < own[r].second) continue;
            bound[w++] = bound[k];
        }
        bound.resize(w);
    }
    g0 = bound.front();
    per = top - g0 > 0 ? Cells() / (top - g0) : 0;
    const int buckets = 2 * Cells();
    // A span wider than a double holds gives no step: every lookup then
    // searches all bounds.
    if (top - g0 > 0 && std::isfinite(top - g0)) gs = buckets / (top - g0);
    if (!(gs > 0 && std::isfinite(gs))) {
        gs = 0;
        return;
    }
    guess.resize(static_cast<size_t>(buckets) + 1);
    int c = 0;
    for (int b = 0; b <= buckets; ++b) {
        const double at = g0 + b / gs;
        while (c + 1 < Cells() && bound[static_cast<size_t>(c) + 1] <= at) ++c;
        guess[static_cast<size_t>(b)] = c;
    }
}

int CRankGrid::SAxis::Search(double v) const
{
    const int last = Cells() - 1;
    int lo = 0, hi = last;
    if (gs > 0) {
        const double f = (v - g0) * gs;
        const int buckets = static_cast<int>(guess.size()) - 1;
        const int b = f >= buckets ? buckets - 1 : static_cast<int>(f);
        lo = guess[static_cast<size_t>(b)];
        hi = guess[static_cast<size_t>(b) + 1];
        // The steps are rounded: widen until the bounds enclose v.
        while (lo > 0 && bound[static_cast<size_t>(lo)] > v) --lo;
        while (hi < last && bound[static_cast<size_t>(hi) + 1] <= v) ++hi;
    }
    // The last cell among lo..hi whose lower bound is at most v.
    while (lo < hi) {
        const int mid = lo + (hi - lo + 1) / 2;
        if (bound[static_cast<size_t>(mid)] <= v)
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

void CRankGrid::InitEven(const CRankGrid& like, int wanted)
{
    const SAxis &x = like.m_x, &y = like.m_y;
    const double x0 = x.bound.front(), y0 = y.bound.front();
    const double x1 = std::max(x0, x.top), y1 = std::max(y0, y.top);
    const double w = x1 - x0, h = y1 - y0;
    const double cells = std::max(1.0, static_cast<double>(wanted));
    int nx = 1, ny = 1;
    if (w > 0 && h > 0 && std::isfinite(w) && std::isfinite(h)) {
        nx = static_cast<int>(std::clamp(std::sqrt(cells * w / h), 1.0, cells));
        ny = static_cast<int>(std::clamp(cells / nx, 1.0, cells));
    } else if (w > 0 && std::isfinite(w)) {
        nx = static_cast<int>(cells);
    } else if (h > 0 && std::isfinite(h)) {
        ny = static_cast<int>(cells);
    }
    m_x.Even(x0, nx > 1 ? x1 : x0, nx);
    m_y.Even(y0, ny > 1 ? y1 : y0, ny);
}

template <class T> void CRankGrid::Init(const CPt2D<T>* pts, int n, int wanted, int* mostInCell)
{
    const SEvenSteps e = EvenSteps(pts, n, wanted);
    m_x.Even(e.x0, e.w > 0 ? e.x1 : e.x0, e.nx);
    m_y.Even(e.y0, e.h > 0 ? e.y1 : e.y0, e.ny);
    const double cells = std::max(1.0, std::min(static_cast<double>(wanted), 4.0e6));

    // Even steps serve unless cells gather many more points than the
    // average of about one: points along a curve share cells with a few
    // hundred others at most, a cluster with all of them.
    constexpr double kCrowd = 128;
    std::vector<int> count(Count(), 0);
    double crowd = 0;
    int top = 0;
    for (int i = 0; i < n; ++i) {
        if (!Finite(pts[i])) continue;
        const size_t cell = static_cast<size_t>(m_y.Index(static_cast<double>(pts[i].y))) * m_x.Cells() +
                            static_cast<size_t>(m_x.Index(static_cast<double>(pts[i].x)));
        // The pairs of points sharing a cell, a measure of the ear tests'
        // work among them.
        const int before = count[cell]++;
        crowd += before;
        top = std::max(top, before + 1);
    }
    if (mostInCell) *mostInCell = top;
    if (crowd <= kCrowd * static_cast<double>(n)) return;

    std::vector<double> xs, ys;
    xs.reserve(static_cast<size_t>(n));
    ys.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        if (!Finite(pts[i])) continue;
        xs.push_back(static_cast<double>(pts[i].x));
        ys.push_back(static_cast<double>(pts[i].y));
    }
    std::sort(xs.begin(), xs.end());
    std::sort(ys.begin(), ys.end());
    // How far the edges reach in rank along x (a) and y (b): the grid that
    // crosses the fewest cells along them has about sqrt(cells * b / a)
    // columns.
    double a = 1, b = 1;
    auto rank = [](const std::vector<double>& s, double v) {
        return static_cast<double>(std::lower_bound(s.begin(), s.end(), v) - s.begin());
    };
    for (int i = 0; i < n; ++i) {
        const CPt2D<T>&p = pts[i], &q = pts[i + 1 == n ? 0 : i + 1];
        if (!Finite(p) || !Finite(q)) continue;
        a += std::fabs(rank(xs, static_cast<double>(p.x)) - rank(xs, static_cast<double>(q.x)));
        b += std::fabs(rank(ys, static_cast<double>(p.y)) - rank(ys, static_cast<double>(q.y)));
    }
    // Cells much longer one way than the other would have a long diagonal
    // cross as many cells as there are points: columns and rows differ by
    // a factor of at most 256 in number.
    const double most = std::min(cells, 16 * std::sqrt(cells));
    // How far an edge is widened when filed, at most (Rounding and the
    // interpolation allowance of Along, with room to spare).
    const double et = std::is_floating_point<T>::value ? std::numeric_limits<T>::epsilon() : 0.0;
    double reach = 64 * (std::numeric_limits<double>::epsilon() + et) *
                   (std::fabs(e.x0) + std::fabs(e.x1) + std::fabs(e.y0) + std::fabs(e.y1) + e.w + e.h);
    if (!std::isfinite(reach)) reach = 0;
    // Columns lost to repeated coordinates go to the rows, and the other
    // way round; where the cells of shared coordinates would make too many,
    // there are none.
    for (const bool runs : {true, false}) {
        m_x.Quantiles(xs, static_cast<int>(std::clamp(std::sqrt(cells * b / a), 1.0, most)), runs, reach);
        const int rows = static_cast<int>(std::clamp(std::floor(cells / m_x.Cells()), 1.0, most));
        m_y.Quantiles(ys, rows, runs, reach);
        if (m_y.Cells() < rows)
            m_x.Quantiles(xs, static_cast<int>(std::clamp(std::floor(cells / m_y.Cells()), 1.0, most)), runs,
                          reach);
        if (static_cast<double>(Count()) <= 4 * cells) break;
    }
}

template <class F, class S>
void CRankGrid::Along(double ax, double ay, double bx, double by, double tol, F f, S from) const
{
    constexpr double kEps = std::numeric_limits<double>::epsilon();
    if (ay > by) {
        std::swap(ax, bx);
        std::swap(ay, by);
    }
    const int r0 = m_y.Lo(ay, tol), r1 = m_y.Hi(by, tol);
    const double dx = bx - ax, dy = by - ay;
    // From the nearer end, so that the rounding stays as small as the
    // distance to it.
    auto xAt = [&](double y) {
        return y - ay <= by - y ? ax + dx * ((y - ay) / dy) : bx - dx * ((by - y) / dy);
    };
    const size_t cols = static_cast<size_t>(m_x.Cells());
    int nearLo = -1, nearHi = -1;
    for (int r = from(r0, r0, r1); r <= r1; r = from(r + 1, r0, r1)) {
        double xa = ax, xb = bx;
        if (r0 != r1 && dy > 0) {
            const double my = tol + m_y.Margin(r);
            const size_t i = static_cast<size_t>(r);
            const double ylo = r > 0 ? std::max(ay, m_y.bound[i] - my) : ay;
            const double yhi = r + 1 < m_y.Cells() ? std::min(by, m_y.bound[i + 1] + my) : by;
            xa = xAt(ylo);
            xb = xAt(std::max(ylo, yhi));
        }
        // Where x is interpolated, it is off by a few units of the
        // coordinates.
        const double tx = r0 != r1 && dy > 0 ? tol + 4 * kEps * (std::fabs(ax) + std::fabs(bx)) : tol;
        const int c0 = m_x.Lo(std::min(xa, xb), tx, &nearLo), c1 = m_x.Hi(std::max(xa, xb), tx, &nearHi);
        for (int c = c0; c <= c1; ++c) f(static_cast<size_t>(r) * cols + static_cast<size_t>(c));
    }
}

bool CRankGrid::Columns(double ax, double ay, double bx, double by, double tol, int r, int r2, int most,
                        int* c0, int* c1) const
{
    constexpr double kEps = std::numeric_limits<double>::epsilon();
    if (ay > by) {
        std::swap(ax, bx);
        std::swap(ay, by);
    }
    const double dx = bx - ax, dy = by - ay;
    if (!(dy > 0)) return false;
    // The rows' bands as Along widens them; those of the rows between lie
    // inside them (a row's margin is a hundredth of its neighbours).
    const double ylo = r > 0 ? std::max(ay, m_y.bound[static_cast<size_t>(r)] - tol - m_y.Margin(r)) : ay;
    const double yhi = r2 + 1 < m_y.Cells()
                           ? std::min(by, m_y.bound[static_cast<size_t>(r2) + 1] + tol + m_y.Margin(r2))
                           : by;
    auto xAt = [&](double y) {
        return y - ay <= by - y ? ax + dx * ((y - ay) / dy) : bx - dx * ((by - y) / dy);
    };
    const double x1 = xAt(ylo), x2 = xAt(std::max(ylo, yhi));
    // Twice Along's allowance for the interpolation.
    const double tx = 2 * (tol + 4 * kEps * (std::fabs(ax) + std::fabs(bx)));
    const double lo = std::min(x1, x2) - tx, hi = std::max(x1, x2) + tx;
    if (!(lo <= hi)) return false;
    const int ca = m_x.Index(lo), cb = m_x.Index(hi);
    if (cb - ca > most) return false;
    // Along widens each row's ends by the margin of the column they lie
    // in: the widest of those.
    double m = 0;
    for (int c = ca; c <= cb; ++c) m = std::max(m, m_x.Margin(c));
    *c0 = m_x.Index(lo - m);
    *c1 = m_x.Index(hi + m);
    return *c1 - *c0 <= most;
}

// How far apart two segments whose boxes meet can be and still be taken
// for crossing by the ear test's side tests, as far as it falls to this
// one: the coordinate differences (rounded in T) and the products (in
// double) are off by a few units in the last place of the distances among
// the four points, which the two segments' extents bound.
template <class T> double Rounding(const CPt2D<T>& a, const CPt2D<T>& b)
{
    const double e = std::numeric_limits<double>::epsilon();
    const double et = std::is_floating_point<T>::value ? std::numeric_limits<T>::epsilon() : 0.0;
    const double ax = static_cast<double>(a.x), ay = static_cast<double>(a.y);
    const double bx = static_cast<double>(b.x), by = static_cast<double>(b.y);
    return 16 * (e + et) * (std::fabs(bx - ax) + std::fabs(by - ay));
}

// The ear clipping of TriangulatePolygon. The present vertices form a linked
// list, queue entries are dropped lazily instead of searched for, and the
// blocking edges of an ear test are looked up in cells: every edge between
// consecutive present vertices is filed under the cells it passes through,
// cells of a size that it passes few of (again whenever it changes; stale
// entries are recognised and skipped), so the test sees every edge that
// meets the diagonal and decides exactly as a scan of all edges would.
// Edges with an end that is not a number are always tested.
//
// Where the clipping runs out of ears before the polygon is used up (bridges
// of zero length, holes touching in a point, a spike marked while clipping
// that later turns into a corner), it goes on from there: spikes and repeated
// points are removed as soon as the ear test meets them, and their
// neighbours are tested again. The triangles cut until then stay as they
// were.
// Runs of consecutive present vertices of a polygon on one row (equal y)
// or column (equal x), kept as vertices leave. The ear test's walk along a
// line (NeighbourOffLine) passes every vertex of a row or column it runs
// along, one at a time; a side with a vertex at every touch of many holes,
// or the row of their far corners, made that walk as long as the side.
struct SAxisRuns {
    std::vector<int> up;          // union-find parent
    std::vector<int> first, last; // per root: the run's first and last present vertex, -1 when none
    std::vector<char> ring;       // per root: the run is every present vertex
    int Find(int v)
    {
        while (up[v] != v) {
            up[v] = up[up[v]];
            v = up[v];
        }
        return v;
    }
};

template <class T> class CEarCore {
public:
    CEarCore(const CPt2D<T>* pts, int n) : m_p(pts), m_n(n) {}
    ~CEarCore() { t_earTests += m_tests; }

    void Run(std::vector<int>* out);

private:
    bool Clip(bool steady, std::vector<int>* out);
    // A filing of the edge from vertex j; `at` numbers the filings of all
    // edges in order, and m_filed[j] holds the number of j's latest. It is
    // out of date once the edge is filed again or j is removed, and goes
    // when a lookup meets it, so that cells keep only current edges.
    struct SFiled {
        int j;
        uint32_t at;
    };
    bool Current(const SFiled& e) const { return m_mask[e.j] != 0 && m_filed[e.j] == e.at; }
    // A filing made after the test of `SPending::at` is not read by it.
    static constexpr uint32_t kNow = std::numeric_limits<uint32_t>::max();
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

    // A point that many vertices repeat (the end of many bridges: holes in
    // a row whose rays all end at one corner) is a hub: the edges with an
    // end there fan out from it across the whole polygon and would fill
    // every cell they pass through. They are kept apart, under the hub, in
    // order of the angle of their line (modulo pi); a diagonal meets only
    // those whose line runs between the directions of its ends as seen
    // from the hub, and none at all where it ends at the hub itself (an
    // edge sharing a point with the diagonal's end never blocks it).
    struct SHub {
        CPt2D<T> at;
        double x0, y0, x1, y1; // box of the hub and the edges' far ends
        std::multimap<double, SFiled> star;
    };
    // Fewer copies of a point than this are read well enough from the cells.
    static constexpr int kCopies = 32;
    void FindHubs();
    bool HasCopies(int copies) const;
    bool StarClear(SHub* hub, const CLine2D<T>& diag, int p, int q, const double box[4], bool all,
                   uint32_t at);

    // The blocking test of a long diagonal waits until its ear comes up
    // (most are tested again before: the corner of a fan, whose diagonal
    // to the fan's far side is tested after every cut of the fan), and is
    // then made against the edges as they were when it was asked: those
    // filed since are passed over, and those removed since were tested
    // against it as they went.
    struct SPending {
        int v, p, q;
        uint32_t at; // the filings it reads: those numbered up to this
        bool blocked;
        double lx, hx, ly, hy; // the diagonal's box
    };
    void Defer(int v, int p, int q);
    void Undefer(int v);
    bool Resolve(int v);
    void Retire(int j, int k);

    void Push(int v, double key) { m_queue.push({key, m_seq++, v, ++m_stamp[v]}); }
    void Drop(int v);
    void FileEdge(int j);
    int Turn(int v) const;
    bool NeighbourOffLine(int a, int c, int* before, int* after) const;
    // Walks along a line that pass this many vertices look for runs.
    static constexpr int kLongWalk = 32;
    bool RunsOffLine(int a, int c, int* before, int* after) const;
    int RunEnd(int a, int c, int x, bool back, int first, int start) const;
    void BuildRuns(int from) const;
    void LeaveRuns(int v, int u, int w);
    bool InCorner(int a, int c) const;
    bool Blocks(const CLine2D<T>& diag, int p, int q, int j, int k) const;
    bool Blocks(const CLine2D<T>& diag, int p, int q, int j) const
    {
        return Blocks(diag, p, q, j, m_next[j]);
    }
    template <class F> bool NoneOf(std::vector<SFiled>* cell, uint32_t at, F blocks);
    bool NothingBlocks(int p, int q, uint32_t at = kNow);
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
    // Cells of one size: each edge is filed in the finest level where it
    // passes few cells (the first, m_lv[0], of about one cell a point;
    // each next one a 64th as many, made when the first edge comes), so
    // that the cells along a long diagonal are empty where no edge of
    // their size is near it, and are passed over a word of rows at a time
    // (`held`: per column, a bit a row for a cell holding filings).
    struct SLevel {
        CRankGrid grid;
        std::vector<std::vector<SFiled>> cells;
        std::vector<uint64_t> held;
        size_t words = 0;
        int wanted = 1;
        // Whether held is kept: not where no lookup reads it (a first level
        // of too few rows for a diagonal to pass over a word of them).
        bool track = true;
        template <class P> void Init(const P* pts, int n, int w, int* most)
        {
            wanted = w;
            grid.Init(pts, n, w, most);
            Clear();
        }
        void InitEven(const CRankGrid& like, int w)
        {
            wanted = w;
            grid.InitEven(like, w);
            Clear();
        }
        void Clear()
        {
            cells.assign(grid.Count(), {});
            words = (static_cast<size_t>(grid.Rows()) + 63) / 64;
            held.assign(words * static_cast<size_t>(grid.Cols()), 0);
        }
        // Whether a cell in the rows and columns that Along(P, Q) runs
        // through holds filings (even steps only).
        bool AnyHeld(const CPt2D<T>& P, const CPt2D<T>& Q) const
        {
            const double px = static_cast<double>(P.x), py = static_cast<double>(P.y);
            const double qx = static_cast<double>(Q.x), qy = static_cast<double>(Q.y);
            int c0, c1, r0, r1;
            grid.Bounds(px, py, qx, qy, Rounding(P, Q), &c0, &c1, &r0, &r1);
            for (int c = c0; c <= c1; ++c) {
                const size_t base = static_cast<size_t>(c) * words;
                for (int w = r0 / 64; w <= r1 / 64; ++w) {
                    uint64_t bits = held[base + static_cast<size_t>(w)];
                    if (w == r0 / 64) bits &= ~uint64_t{0} << (r0 % 64);
                    if (w == r1 / 64 && r1 % 64 != 63) bits &= (uint64_t{1} << (r1 % 64 + 1)) - 1;
                    if (bits != 0) return true;
                }
            }
            return false;
        }
        void Hold(size_t cell, bool on)
        {
            const size_t cols = static_cast<size_t>(grid.Cols());
            const size_t r = cell / cols, c = cell % cols;
            uint64_t& w = held[c * words + r / 64];
            const uint64_t bit = uint64_t{1} << (r % 64);
            w = on ? (w | bit) : (w & ~bit);
        }
    };
    template <class F> bool ClearAlong(SLevel* lv, const CPt2D<T>& P, const CPt2D<T>& Q, uint32_t at, F near);
    // Rows a diagonal runs across before it passes over empty ones.
    static constexpr int kTallRows = 64;
    std::vector<SLevel> m_lv;
    // Whether coarser levels are kept: where the cells run far more one way
    // than the other (rows of slots), a diagonal crosses very many of them;
    // in a squarer grid at most about twice the square root of their number.
    bool m_coarse = false;
    std::vector<uint32_t> m_filed;
    uint32_t m_filings = 0;
    std::vector<SFiled> m_wild;
    std::vector<int> m_work;
    std::vector<SHub> m_hubs;
    std::vector<int> m_hubAt;    // per vertex: the hub at its point, or -1
    std::vector<uint8_t> m_long; // per vertex: long edges filed
    int m_madeHubs = 0;
    int m_mostInCell = 0;      // the most points in a cell of even steps
    std::uint64_t m_tests = 0; // ear tests made (detail::EarTests)
    bool m_copies = false;     // some point has copies enough for a hub
    std::vector<SPending> m_pending;
    std::vector<uint8_t> m_longTests; // per vertex: long diagonals tested, up to 2
    std::vector<int> m_pendingAt;     // per vertex: its place in m_pending, or -1
    // Rows (axis 0) and columns (axis 1) of present vertices, made when a
    // walk along a line first runs long: 0 not made, 1 kept, -1 not usable
    // (a coordinate or a difference of two is not finite).
    mutable SAxisRuns m_runs[2];
    mutable int m_runState = 0;
};

// Angle of the line from a to b, in [0, pi).
template <class T> double LineAngle(const CPt2D<T>& a, const CPt2D<T>& b)
{
    constexpr double kPi = 3.141592653589793;
    double t = std::atan2(static_cast<double>(b.y) - static_cast<double>(a.y),
                          static_cast<double>(b.x) - static_cast<double>(a.x));
    if (t < 0) t += kPi;
    if (t >= kPi) t -= kPi;
    return t;
}

template <class T> void CEarCore<T>::FindHubs()
{
    constexpr size_t kMostHubs = 32;
    m_hubs.clear();
    m_hubAt.assign(static_cast<size_t>(m_n), -1);
    if (m_n < 2 * kCopies) return;
    // Most polygons have no point repeated so often (a curve crowds cells
    // without repeating points): counted once per polygon in Run, where a
    // cell holds as many points, and only then sorted here.
    if (!m_copies) return;
    std::vector<int> order;
    order.reserve(static_cast<size_t>(m_n));
    for (int i = 0; i < m_n; ++i)
        if (Finite(m_p[i])) order.push_back(i);
    const auto less = [this](int a, int b) {
        const CPt2D<T>&u = m_p[a], &v = m_p[b];
        return u.x < v.x || (u.x == v.x && u.y < v.y);
    };
    std::sort(order.begin(), order.end(), less);
    std::vector<std::pair<int, size_t>> runs; // copies, first place in order
    for (size_t i = 0; i < order.size();) {
        size_t j = i + 1;
        while (j < order.size() && m_p[order[j]] == m_p[order[i]]) ++j;
        if (j - i >= static_cast<size_t>(kCopies)) runs.emplace_back(static_cast<int>(j - i), i);
        i = j;
    }
    std::stable_sort(runs.begin(), runs.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    if (runs.size() > kMostHubs) runs.resize(kMostHubs);
    for (const auto& [copies, first] : runs) {
        const int h = static_cast<int>(m_hubs.size());
        const CPt2D<T>& at = m_p[order[first]];
        const double x = static_cast<double>(at.x), y = static_cast<double>(at.y);
        m_hubs.push_back({at, x, y, x, y, {}});
        for (size_t k = first; k < first + static_cast<size_t>(copies); ++k) m_hubAt[order[k]] = h;
    }
}

// Whether some finite point is repeated `copies` times or more, counted in
// a table of the points' coordinates.
template <class T> bool CEarCore<T>::HasCopies(int copies) const
{
    size_t size = 16;
    while (size < 2 * static_cast<size_t>(m_n)) size *= 2;
    std::vector<int> slot(size, -1), count(size, 0);
    const auto bits = [](T v) {
        // Equal values, 0 and -0 among them, give the same bits.
        const double d = static_cast<double>(v) + 0.0;
        uint64_t b = 0;
        std::memcpy(&b, &d, sizeof b);
        return b;
    };
    for (int i = 0; i < m_n; ++i) {
        const CPt2D<T>& p = m_p[i];
        if (!Finite(p)) continue;
        // Mixed so that every bit counts (a float's double has its low
        // bits zero).
        uint64_t h = bits(p.x) ^ (bits(p.y) * 0x9E3779B97F4A7C15u + 0x632BE59BD9B4E019u);
        h ^= h >> 33;
        h *= 0xFF51AFD7ED558CCDu;
        h ^= h >> 33;
        h *= 0xC4CEB9FE1A85EC53u;
        h ^= h >> 33;
        size_t k = static_cast<size_t>(h) & (size - 1);
        while (slot[k] >= 0 && !(m_p[slot[k]] == p)) k = (k + 1) & (size - 1);
        if (slot[k] < 0) slot[k] = i;
        if (++count[k] >= copies) return true;
    }
    return false;
}

template <class T> void CEarCore<T>::FileEdge(int j)
{
    const CPt2D<T>&a = m_p[j], &b = m_p[m_next[j]];
    const SFiled e{j, m_filed[j] = ++m_filings};
    if (!Finite(a) || !Finite(b)) {
        m_wild.push_back(e);
        return;
    }
    const int h = m_hubs.empty() ? -1 : (m_hubAt[j] >= 0 ? m_hubAt[j] : m_hubAt[m_next[j]]);
    if (h >= 0) {
        SHub& hub = m_hubs[static_cast<size_t>(h)];
        const CPt2D<T>& far = a == hub.at ? b : a;
        // An edge of no length never blocks.
        if (far == hub.at) return;
        hub.x0 = std::min(hub.x0, static_cast<double>(far.x));
        hub.x1 = std::max(hub.x1, static_cast<double>(far.x));
        hub.y0 = std::min(hub.y0, static_cast<double>(far.y));
        hub.y1 = std::max(hub.y1, static_cast<double>(far.y));
        hub.star.emplace(LineAngle(hub.at, far), e);
        return;
    }
    const double ax = static_cast<double>(a.x), ay = static_cast<double>(a.y);
    const double bx = static_cast<double>(b.x), by = static_cast<double>(b.y);
    constexpr int kLongEdge = 64;
    size_t k = 0;
    for (; m_coarse; ++k) {
        if (k == m_lv.size()) {
            const int wanted = std::max(1, m_lv.back().wanted / 64);
            m_lv.emplace_back();
            m_lv.back().InitEven(m_lv[0].grid, wanted);
        }
        // Coarser cells hold longer edges: a diagonal reads few of them.
        if (m_lv[k].wanted == 1 || m_lv[k].grid.Apart(ax, ay, bx, by) <= (k == 0 ? kLongEdge : 4 * kLongEdge))
            break;
    }
    SLevel& lv = m_lv[k];
    lv.grid.Along(ax, ay, bx, by, Rounding(a, b), [&](size_t cell) {
        if (lv.track && lv.cells[cell].empty()) lv.Hold(cell, true);
        lv.cells[cell].push_back(e);
    });
    if (k == 0) return;
    // A vertex whose edges run across many cells again and again is the
    // corner of a fan that the clipping cuts towards its far side: its
    // later edges go under a hub of its own.
    constexpr uint8_t kFanEdges = 4;
    constexpr int kMostMadeHubs = 16;
    if (m_madeHubs >= kMostMadeHubs) return;
    for (const int x : {j, m_next[j]}) {
        if (m_hubAt[x] >= 0 || ++m_long[x] < kFanEdges) continue;
        const double px = static_cast<double>(m_p[x].x), py = static_cast<double>(m_p[x].y);
        m_hubAt[x] = static_cast<int>(m_hubs.size());
        m_hubs.push_back({m_p[x], px, py, px, py, {}});
        ++m_madeHubs;
        break;
    }
}

template <class T> void CEarCore<T>::Drop(int v)
{
    const int u = m_prev[v], w = m_next[v];
    if (!m_pending.empty()) {
        Retire(v, w);
        if (u != v) Retire(u, v);
    }
    m_mask[v] = 0;
    m_next[u] = w;
    m_prev[w] = u;
    if (m_runState > 0) LeaveRuns(v, u, w);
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
    for (int steps = 0;; ++steps) {
        if (b == first) return false;
        if (Cross(m_p[b], m_p[c], m_p[b], m_p[a]) != 0) break;
        if (steps == kLongWalk) return RunsOffLine(a, c, before, after);
        b = m_prev[b];
    }
    int f = first;
    for (int steps = 0; f != b; ++steps) {
        if (Cross(m_p[c], m_p[f], m_p[c], m_p[a]) != 0) break;
        if (steps == kLongWalk) return RunsOffLine(a, c, before, after);
        f = m_next[f];
    }
    *before = b;
    *after = f;
    return f != b;
}

// NeighbourOffLine where a walk has run long: the same walks, passing
// whole runs of a row or column at a step (RunEnd).
template <class T> bool CEarCore<T>::RunsOffLine(int a, int c, int* before, int* after) const
{
    const int first = m_next[a];
    const int start = m_prev[a];
    int b = start;
    for (;;) {
        if (b == first) return false;
        if (Cross(m_p[b], m_p[c], m_p[b], m_p[a]) != 0) break;
        b = RunEnd(a, c, b, true, first, start);
        if (b < 0) return false;
        b = m_prev[b];
    }
    int f = first;
    while (f != b) {
        if (Cross(m_p[c], m_p[f], m_p[c], m_p[a]) != 0) break;
        f = m_next[RunEnd(a, c, f, false, first, start)];
    }
    *before = b;
    *after = f;
    return f != b;
}

// Where the walk of RunsOffLine along the line through a and c, at x on
// it, runs along a row or a column: the end of x's run that the walk
// (backwards when back) would reach vertex by vertex, all of them on the
// line exactly (their differences to a and c across the line are 0, the
// others finite). -1 where the walk backwards would come round to `first`
// on the way; x itself where nothing is passed.
template <class T> int CEarCore<T>::RunEnd(int a, int c, int x, bool back, int first, int start) const
{
    if (m_runState < 0) return x;
    const int axis = m_p[a].y == m_p[c].y ? 0 : (m_p[a].x == m_p[c].x ? 1 : -1);
    if (axis < 0) return x;
    const auto key = [this, axis](int v) { return axis == 0 ? m_p[v].y : m_p[v].x; };
    if (key(x) != key(a)) return x;
    if (m_runState == 0) {
        BuildRuns(a);
        if (m_runState < 0) return x;
    }
    SAxisRuns& runs = m_runs[axis];
    const int r = runs.Find(x);
    if (runs.ring[r]) return back ? -1 : x;
    // Coming back into the run of `first` means having come round to it
    // (the run where the walk starts holds it only ahead of the start).
    if (back && x != start && key(first) == key(a) && runs.Find(first) == r) return -1;
    return back ? runs.first[r] : runs.last[r];
}

// The rows and columns of the present vertices, walked round from `from`.
template <class T> void CEarCore<T>::BuildRuns(int from) const
{
    if constexpr (std::is_floating_point_v<T>) {
        // Differences of coordinates within half the range stay finite.
        const T lim = std::numeric_limits<T>::max() / 2;
        for (int v = from;;) {
            if (!(std::fabs(m_p[v].x) <= lim && std::fabs(m_p[v].y) <= lim)) {
                m_runState = -1;
                return;
            }
            v = m_next[v];
            if (v == from) break;
        }
    }
    for (int axis = 0; axis < 2; ++axis) {
        const auto key = [this, axis](int v) { return axis == 0 ? m_p[v].y : m_p[v].x; };
        SAxisRuns& runs = m_runs[axis];
        runs.up.resize(static_cast<size_t>(m_n));
        for (int i = 0; i < m_n; ++i) runs.up[i] = i;
        runs.first.assign(static_cast<size_t>(m_n), -1);
        runs.last.assign(static_cast<size_t>(m_n), -1);
        runs.ring.assign(static_cast<size_t>(m_n), 0);
        int root = from;
        runs.first[from] = runs.last[from] = from;
        for (int v = from, w = m_next[from]; w != from; v = w, w = m_next[w]) {
            if (key(w) == key(v)) {
                runs.up[w] = root;
                runs.last[root] = w;
            } else {
                root = w;
                runs.first[w] = runs.last[w] = w;
            }
        }
        // The last run goes on into the first one round the end.
        if (key(m_prev[from]) == key(from)) {
            if (root == from) {
                runs.ring[from] = 1;
            } else {
                runs.up[from] = root;
                runs.last[root] = runs.last[from];
            }
        }
    }
    m_runState = 1;
}

// Vertex v has left, u and w (its neighbours) are neighbours now.
template <class T> void CEarCore<T>::LeaveRuns(int v, int u, int w)
{
    for (int axis = 0; axis < 2; ++axis) {
        const auto key = [this, axis](int i) { return axis == 0 ? m_p[i].y : m_p[i].x; };
        SAxisRuns& runs = m_runs[axis];
        const int r = runs.Find(v);
        if (!runs.ring[r]) {
            if (runs.first[r] == v) runs.first[r] = w != v && key(w) == key(v) ? w : -1;
            if (runs.last[r] == v) runs.last[r] = u != v && key(u) == key(v) ? u : -1;
        }
        if (u != v && key(u) != key(v) && key(u) == key(w)) {
            // u ends its run and w starts one: they become one.
            const int ru = runs.Find(u), rw = runs.Find(w);
            if (ru == rw) {
                runs.ring[ru] = 1;
            } else {
                runs.up[rw] = ru;
                runs.last[ru] = runs.last[rw];
            }
        }
    }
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
template <class T> bool CEarCore<T>::Blocks(const CLine2D<T>& diag, int p, int q, int j, int k) const
{
    if (k == j || j == p || j == q || k == p || k == q) return false;
    const int code = IntsecSegSeg(diag, CLine2D<T>(m_p[j], m_p[k]));
    return code > 0 && (code & 6) == 0;
}

// Drops the filings that are out of date from cell as it meets them (the
// order of the others does not matter to the result); false when an edge
// passes the test `blocks`.
template <class T>
template <class F>
bool CEarCore<T>::NoneOf(std::vector<SFiled>* cell, uint32_t at, F blocks)
{
    for (size_t i = 0; i < cell->size();) {
        const SFiled e = (*cell)[i];
        if (!Current(e)) {
            (*cell)[i] = cell->back();
            cell->pop_back();
            continue;
        }
        if (e.at <= at && blocks(e.j)) return false;
        ++i;
    }
    return true;
}

// Whether no edge of the hub's star blocks the diagonal p-q (box: its
// box as lx, hx, ly, hy); all reads every edge. An edge whose line runs
// off every direction from the hub to the diagonal by more than a margin
// (d, and more for an end near the hub) has both
// of the diagonal's ends strictly on one side of it, far beyond what the
// side tests' rounding (a few units in 1e7 of the products) can turn, so
// it cannot block; the others are tested as the cells' edges are.
template <class T>
bool CEarCore<T>::StarClear(SHub* hub, const CLine2D<T>& diag, int p, int q, const double box[4], bool all,
                            uint32_t at)
{
    constexpr double kPi = 3.141592653589793, d = 1e-5;
    const auto test = [&](const SFiled& e) {
        const CPt2D<T>&A = m_p[e.j], &B = m_p[m_next[e.j]];
        if (!all && (std::max<double>(A.x, B.x) < box[0] || std::min<double>(A.x, B.x) > box[1] ||
                     std::max<double>(A.y, B.y) < box[2] || std::min<double>(A.y, B.y) > box[3]))
            return false;
        return Blocks(diag, p, q, e.j);
    };
    // Reads the entries with angles in [lo, hi], dropping those out of date.
    const auto range = [&](double lo, double hi) {
        for (auto it = hub->star.lower_bound(lo); it != hub->star.end() && it->first <= hi;) {
            if (!Current(it->second)) {
                it = hub->star.erase(it);
                continue;
            }
            if (it->second.at <= at && test(it->second)) return false;
            ++it;
        }
        return true;
    };
    if (all) return range(-1, 4);
    const CPt2D<T>&P = m_p[p], &Q = m_p[q];
    const double px = static_cast<double>(P.x) - static_cast<double>(hub->at.x);
    const double py = static_cast<double>(P.y) - static_cast<double>(hub->at.y);
    const double qx = static_cast<double>(Q.x) - static_cast<double>(hub->at.x);
    const double qy = static_cast<double>(Q.y) - static_cast<double>(hub->at.y);
    const double cr = px * qy - py * qx;
    // A side test of a diagonal's end against an edge of the star is off
    // by a few units in 1e7 of the distances to the edge's far end, which
    // can be far beyond the hub as seen from an end near it: the margin
    // grows as the end comes nearer the hub than the star reaches.
    const double reach = (hub->x1 - hub->x0) + (hub->y1 - hub->y0);
    const double dp = d + 1e-6 * reach / std::hypot(px, py), dq = d + 1e-6 * reach / std::hypot(qx, qy);
    // The directions to the diagonal's points run from start through span.
    const double span = std::fabs(std::atan2(cr, px * qx + py * qy));
    if (!(span + dp + dq < kPi)) return range(-1, 4);
    double lo = cr >= 0 ? std::atan2(py, px) - dp : std::atan2(qy, qx) - dq;
    while (lo < 0) lo += kPi;
    while (lo >= kPi) lo -= kPi;
    const double hi = lo + span + dp + dq;
    if (hi <= kPi) return range(lo, hi);
    return range(lo, kPi) && range(0, hi - kPi);
}

template <class T> bool CEarCore<T>::NothingBlocks(int p, int q, uint32_t at)
{
    const CLine2D<T> diag(m_p[p], m_p[q]);
    if (!NoneOf(&m_wild, at, [&](int j) { return Blocks(diag, p, q, j); })) return false;
    const CPt2D<T>&P = m_p[p], &Q = m_p[q];
    const double lx = std::min<double>(P.x, Q.x), hx = std::max<double>(P.x, Q.x);
    const double ly = std::min<double>(P.y, Q.y), hy = std::max<double>(P.y, Q.y);
    const double box[4] = {lx, hx, ly, hy};
    const bool finite = Finite(P) && Finite(Q);
    for (SHub& hub : m_hubs) {
        // Edges sharing a point with the diagonal's end do not block.
        if (P == hub.at || Q == hub.at) continue;
        if (finite && (hub.x1 < lx || hub.x0 > hx || hub.y1 < ly || hub.y0 > hy)) continue;
        if (!StarClear(&hub, diag, p, q, box, !finite, at)) return false;
    }
    // A diagonal to a point out of range has no cells to run through:
    // every filed edge is read, as for edges out of range.
    if (!finite) {
        for (SLevel& lv : m_lv)
            for (auto& cell : lv.cells)
                if (!NoneOf(&cell, at, [&](int j) { return Blocks(diag, p, q, j); })) return false;
        return true;
    }
    const auto near = [&](int j) {
        const CPt2D<T>&A = m_p[j], &B = m_p[m_next[j]];
        // Boxes apart: no crossing, whatever the arithmetic.
        if (std::max<double>(A.x, B.x) < lx || std::min<double>(A.x, B.x) > hx ||
            std::max<double>(A.y, B.y) < ly || std::min<double>(A.y, B.y) > hy)
            return false;
        return Blocks(diag, p, q, j);
    };
    for (size_t k = 0; k < m_lv.size(); ++k) {
        SLevel& lv = m_lv[k];
        // The coarser levels (even steps) hold few edges: most diagonals
        // find no cell holding any in the rectangle of cells about them.
        if (k > 0 && !lv.AnyHeld(P, Q)) continue;
        if (!ClearAlong(&lv, P, Q, at, near)) return false;
    }
    return true;
}

// Whether no edge filed in the level's cells along P-Q passes `near`.
template <class T>
template <class F>
bool CEarCore<T>::ClearAlong(SLevel* lv, const CPt2D<T>& P, const CPt2D<T>& Q, uint32_t at, F near)
{
    const double px = static_cast<double>(P.x), py = static_cast<double>(P.y);
    const double qx = static_cast<double>(Q.x), qy = static_cast<double>(Q.y);
    const double tol = Rounding(P, Q);
    const CRankGrid& grid = lv->grid;
    bool clear = true;
    const auto visit = [&](size_t cell) {
        if (!clear) return;
        std::vector<SFiled>& c = lv->cells[cell];
        if (c.empty()) return;
        clear = NoneOf(&c, at, near);
        if (lv->track && c.empty()) lv->Hold(cell, false);
    };
    // A diagonal across many rows passes over the rows whose cells near
    // it hold nothing, a word of rows at a time.
    constexpr int kWide = 8;
    const int rows = grid.Rows();
    grid.Along(px, py, qx, qy, tol, visit, [&](int r, int r0, int r1) {
        if (r1 - r0 < kTallRows) return clear ? r : rows;
        while (clear && r < rows) {
            const size_t w = static_cast<size_t>(r) / 64;
            const int first = static_cast<int>(w * 64), last = std::min(rows - 1, first + 63);
            int c0 = 0, c1 = 0;
            if (!grid.Columns(px, py, qx, qy, tol, first, last, kWide, &c0, &c1)) return r;
            uint64_t any = 0;
            for (int c = c0; c <= c1; ++c) any |= lv->held[static_cast<size_t>(c) * lv->words + w];
            any &= ~uint64_t{0} << (r - first);
            if (any != 0) return first + __builtin_ctzll(any);
            r = last + 1;
        }
        return rows;
    });
    return clear;
}

template <class T> void CEarCore<T>::Defer(int v, int p, int q)
{
    constexpr size_t kMostPending = 8;
    m_pendingAt[v] = static_cast<int>(m_pending.size());
    const CPt2D<T>&P = m_p[p], &Q = m_p[q];
    m_pending.push_back({v, p, q, m_filings, false, std::min<double>(P.x, Q.x), std::max<double>(P.x, Q.x),
                         std::min<double>(P.y, Q.y), std::max<double>(P.y, Q.y)});
    if (m_pending.size() <= kMostPending) return;
    // Too many waiting: the one asked first is tested now, as it would have
    // been then.
    size_t first = 0;
    for (size_t i = 1; i < m_pending.size(); ++i)
        if (m_pending[i].at < m_pending[first].at) first = i;
    const int w = m_pending[first].v;
    if (!Resolve(w)) m_ear[w] = 0;
}

template <class T> void CEarCore<T>::Undefer(int v)
{
    const int i = m_pendingAt[v];
    if (i < 0) return;
    m_pendingAt[v] = -1;
    if (static_cast<size_t>(i) + 1 != m_pending.size()) {
        m_pending[static_cast<size_t>(i)] = m_pending.back();
        m_pendingAt[m_pending[static_cast<size_t>(i)].v] = i;
    }
    m_pending.pop_back();
}

// The blocking test that v's ear waits for; true when nothing blocked its
// diagonal when it was asked.
template <class T> bool CEarCore<T>::Resolve(int v)
{
    const SPending d = m_pending[static_cast<size_t>(m_pendingAt[v])];
    Undefer(v);
    return !d.blocked && NothingBlocks(d.p, d.q, d.at);
}

// The edge from j to k goes: the waiting tests that it was there for see
// it now.
template <class T> void CEarCore<T>::Retire(int j, int k)
{
    const CPt2D<T>&A = m_p[j], &B = m_p[k];
    const bool finite = Finite(A) && Finite(B);
    for (SPending& d : m_pending) {
        if (d.blocked || m_filed[j] > d.at) continue;
        // Boxes apart: no crossing, whatever the arithmetic (a box of
        // points out of range is no box).
        if (finite && (std::max<double>(A.x, B.x) < d.lx || std::min<double>(A.x, B.x) > d.hx ||
                       std::max<double>(A.y, B.y) < d.ly || std::min<double>(A.y, B.y) > d.hy))
            continue;
        if (Blocks(CLine2D<T>(m_p[d.p], m_p[d.q]), d.p, d.q, j, k)) d.blocked = true;
    }
}

template <class T> bool CEarCore<T>::Ear(int v, double* key)
{
    ++m_tests;
    Undefer(v);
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
    // A diagonal across many cells waits (see SPending).
    // Only a vertex tested so twice before: the corner of a fan is tested
    // again and again.
    constexpr int kLongDiagonal = 16;
    if (m_lv[0].grid.Apart(static_cast<double>(m_p[p].x), static_cast<double>(m_p[p].y),
                           static_cast<double>(m_p[q].x), static_cast<double>(m_p[q].y)) > kLongDiagonal &&
        ++m_longTests[v] > 2) {
        m_longTests[v] = 2;
        Defer(v, p, q);
    } else if (!NothingBlocks(p, q)) {
        return false;
    }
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
    return std::fabs(area - last) <= RoundingOfSums<T>() * (mag + std::fabs(last));
}

template <class T> void CEarCore<T>::Run(std::vector<int>* out)
{
    out->clear();
    if (m_n < 3) return;
    m_s = Sign(Area2(m_p, m_n));
    if (m_s == 0) return;
    m_lv.assign(1, {});
    m_lv[0].Init(m_p, m_n, m_n, &m_mostInCell);
    // As many copies of a point share a cell.
    m_copies = m_mostInCell >= kCopies && HasCopies(kCopies);
    const CRankGrid& g = m_lv[0].grid;
    m_coarse = std::max(g.Rows(), g.Cols()) > 2 * std::sqrt(static_cast<double>(g.Count()));
    m_lv[0].track = m_coarse || g.Rows() > kTallRows;
    if (Clip(false, out)) return;
    // A spike left standing while clipping can hide a corner from the ear
    // test, so that a wrong ear is cut before the clipping runs dry: once
    // more from the start, every spike and repeated point removed as soon
    // as it is met. The first result stays when this one is no better.
    std::vector<int> second;
    if (Clip(true, &second) || second.size() > out->size()) out->swap(second);
}

// One clipping from the start; steady removes spikes and repeated points
// while clipping too. True when the triangles leave nothing of the polygon.
template <class T> bool CEarCore<T>::Clip(bool steady, std::vector<int>* out)
{
    out->clear();
    const int n = m_n;
    while (!m_queue.empty()) m_queue.pop();
    m_seq = 0;
    m_wild.clear();

    m_mask.assign(n, 1);
    m_ear.assign(n, 0);
    m_stamp.assign(n, 0);
    m_prev.resize(n);
    m_next.resize(n);
    for (int i = 0; i < n; ++i) {
        m_prev[i] = i == 0 ? n - 1 : i - 1;
        m_next[i] = i + 1 == n ? 0 : i + 1;
    }
    m_filed.assign(n, 0);
    m_filings = 0;
    m_lv.resize(1);
    m_lv[0].Clear();
    m_pending.clear();
    m_runState = 0;
    m_pendingAt.assign(static_cast<size_t>(n), -1);
    m_longTests.assign(static_cast<size_t>(n), 0);
    m_long.assign(static_cast<size_t>(n), 0);
    m_madeHubs = 0;
    FindHubs();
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

    bool dry = steady;
    for (int round = 0;; ++round) {
        while (!m_queue.empty()) {
            const SEntry top = m_queue.top();
            m_queue.pop();
            const int v = top.v;
            if (!m_ear[v] || top.stamp != m_stamp[v]) continue;
            if (m_pendingAt[v] >= 0 && !Resolve(v)) {
                m_ear[v] = 0;
                continue;
            }
            const int p = m_prev[v], q = m_next[v];
            if (p == q) break;
            out->push_back(p);
            out->push_back(v);
            out->push_back(q);
            m_ear[v] = 0;
            Drop(v);
            m_ear[p] = 0;
            m_ear[q] = 0;
            Undefer(p);
            Undefer(q);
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
        if (Finished(*out, cut)) return true;
        // Ran dry again: the last three are no closing triangle either.
        if (round > 0) {
            out->resize(cut);
            return false;
        }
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

void JoinRimsAtTouches(const CRing2D<float>& rg, std::vector<CPt2D<float>>* pts,
                       std::vector<CPt2D<int>>* origin)
{
    // Running out of memory while joining leaves the region out, as the
    // joining of the region triangulator does.
    try {
        detail::JoinHolesByRays(rg, pts, origin);
    } catch (const std::bad_alloc&) {
        pts->clear();
        origin->clear();
    }
}

namespace {

// Whether the triangles (three indices into poly each) cover the region
// rg once: all turn like its outer rim (or are flat) and their areas add up
// to the region's, up to the rounding of the sums; *exact (when given) says
// whether they add up without any difference.
template <class T>
bool CoversRegion(const CRing2D<T>& rg, const std::vector<CPt2D<T>>& poly, const std::vector<int>& idx,
                  bool* exact = nullptr)
{
    if (exact) *exact = false;
    const std::vector<CPt2D<T>>& outer = rg.ORim();
    const double want = Area2(outer.data(), static_cast<int>(outer.size()));
    const int s = Sign(want);
    double sum = 0, mag = std::fabs(want);
    for (int h = 0; h < rg.CountIRim(); ++h) {
        const double a = Area2(rg.IRim(h).data(), static_cast<int>(rg.IRim(h).size()));
        sum += s * std::fabs(a);
        mag += std::fabs(a);
    }
    for (size_t k = 0; k + 2 < idx.size(); k += 3) {
        const double a = Area2(poly[idx[k]], poly[idx[k + 1]], poly[idx[k + 2]]);
        if (Sign(a) == -s) return false;
        sum += a;
        mag += std::fabs(a);
    }
    if (exact) *exact = sum == want;
    return std::fabs(sum - want) <= RoundingOfSums<T>() * mag;
}

// The rims of rg joined by CombineRim into *poly (with origin entries) and
// cut into triangles (indices into *poly).
template <class T>
void CutCombined(const CRing2D<T>& rg, std::vector<CPt2D<T>>* poly, std::vector<CPt2D<int>>* origin,
                 std::vector<int>* idx)
{
    idx->clear();
    rg.CombineRim(poly, origin);
    if (!poly->empty()) TriangulatePolygon(poly->data(), static_cast<int>(poly->size()), idx);
}

// CutCombined where the joining's searches for visible vertices look at no
// more than 64 vertices and boxes a point of the region (as
// CombineRimWithin counts them); false, with nothing cut, where they would
// look at more.
template <class T>
bool CutCombinedWithin(const CRing2D<T>& rg, std::vector<CPt2D<T>>* poly, std::vector<CPt2D<int>>* origin,
                       std::vector<int>* idx)
{
    constexpr double kViewsPerPoint = 64, kFewViews = 1 << 16;
    double points = static_cast<double>(rg.ORim().size());
    for (int h = 0; h < rg.CountIRim(); ++h) points += static_cast<double>(rg.IRim(h).size());
    idx->clear();
    if (!detail::CombineRimWithin(rg, kViewsPerPoint * points + kFewViews, poly, origin)) return false;
    if (!poly->empty()) TriangulatePolygon(poly->data(), static_cast<int>(poly->size()), idx);
    return true;
}

// The same with the rims joined by JoinRimsAtTouches on the rims as floats,
// mirrored as `mirror` says (bit 0 x negated, bit 1 y negated, bit 2 x and
// y swapped after that); the polygon takes the region's own points.
template <class T>
void CutByRays(const CRing2D<T>& rg, int mirror, std::vector<CPt2D<T>>* poly, std::vector<CPt2D<int>>* origin,
               std::vector<int>* idx)
{
    idx->clear();
    std::vector<CPt2D<float>> joined;
    const CRing2D<float>* src = nullptr;
    if constexpr (std::is_same<T, float>::value)
        if (mirror == 0) src = &rg;
    CRing2D<float> flat;
    if (src == nullptr) {
        const float sx = (mirror & 1) ? -1.0f : 1.0f, sy = (mirror & 2) ? -1.0f : 1.0f;
        const auto toFloat = [sx, sy, mirror](const std::vector<CPt2D<T>>& rim) {
            std::vector<CPt2D<float>> v;
            v.reserve(rim.size());
            for (const CPt2D<T>& p : rim) {
                const float x = sx * static_cast<float>(p.x), y = sy * static_cast<float>(p.y);
                if (mirror & 4)
                    v.emplace_back(y, x);
                else
                    v.emplace_back(x, y);
            }
            return v;
        };
        flat.ORim() = toFloat(rg.ORim());
        for (int h = 0; h < rg.CountIRim(); ++h) flat.AddIRim(toFloat(rg.IRim(h)));
        src = &flat;
    }
    JoinRimsAtTouches(*src, &joined, origin);
    poly->clear();
    poly->reserve(origin->size());
    for (const CPt2D<int>& o : *origin) poly->push_back(o.x == 0 ? rg.ORim()[o.y] : rg.IRim(o.x - 1)[o.y]);
    if (!poly->empty()) TriangulatePolygon(poly->data(), static_cast<int>(poly->size()), idx);
}

// The pieces of the joined polygon: where the polygon passes a point twice
// and the loop between the two passes turns like the whole as does the rest
// (a hole touching the outline in two points cuts a piece off there), that
// loop is a piece of its own; a bridge's repeated ends enclose a hole, which
// turns the other way, so bridges stay joined. piece(ring) gets every loop
// cut off (indices into poly) as it is found, then the rest. False, with no
// rest given, when the polygon has fewer than 3 points or no area, or a
// point is not a number (the pieces before it have been given); *cuts
// counts the loops cut off.
template <class T, class Piece> bool WalkPieces(const std::vector<CPt2D<T>>& poly, Piece&& piece, int* cuts)
{
    *cuts = 0;
    const int n = static_cast<int>(poly.size());
    if (n < 3) return false;
    const auto cross = [&](int a, int b) {
        return static_cast<double>(poly[a].x) * poly[b].y - static_cast<double>(poly[a].y) * poly[b].x;
    };
    double total = 0;
    for (int k = 0; k < n; ++k) total += cross(k, k + 1 == n ? 0 : k + 1);
    const int s = Sign(total);
    if (s == 0) return false;
    const auto less = [](const CPt2D<T>& a, const CPt2D<T>& b) {
        return a.x < b.x || (a.x == b.x && a.y < b.y);
    };
    std::map<CPt2D<T>, int, decltype(less)> last(less);
    std::vector<int> stack, ring;
    std::vector<double> pre; // pre[t]: the sum of the crosses of stack[0..t]
    double cut = 0;          // the area of the pieces cut off so far
    for (int k = 0; k < n; ++k) {
        if (!Finite(poly[k])) return false;
        auto it = last.find(poly[k]);
        if (it != last.end() && it->second < static_cast<int>(stack.size()) &&
            poly[stack[it->second]] == poly[k]) {
            const int i = it->second, top = static_cast<int>(stack.size()) - 1;
            const double loop = pre[top] - pre[i] + cross(stack[top], stack[i]);
            if (top - i >= 2 && Sign(loop) == s && Sign(total - cut - loop) == s) {
                ring.assign(stack.begin() + i, stack.end());
                piece(ring);
                ++*cuts;
                cut += loop;
                stack.resize(i + 1);
                pre.resize(i + 1);
                continue;
            }
        }
        if (!stack.empty())
            pre.push_back(pre.back() + cross(stack.back(), k));
        else
            pre.push_back(0);
        last[poly[k]] = static_cast<int>(stack.size());
        stack.push_back(k);
    }
    piece(stack);
    return true;
}

// The joined polygon cut into triangles piece by piece (WalkPieces).
template <class T> void CutInPieces(const std::vector<CPt2D<T>>& poly, std::vector<int>* idx)
{
    idx->clear();
    std::vector<CPt2D<T>> pts;
    std::vector<int> tris;
    int cuts = 0;
    WalkPieces(
        poly,
        [&](const std::vector<int>& ring) {
            pts.clear();
            for (int k : ring) pts.push_back(poly[k]);
            TriangulatePolygon(pts.data(), static_cast<int>(pts.size()), &tris);
            for (int k : tris) idx->push_back(ring[k]);
        },
        &cuts);
}

// Whether CutInPieces cuts the joined polygon into the very triangles of
// its clipping as a whole: nothing is cut off and the polygon is whole
// (the rest is then the polygon itself, clipped the same way).
template <class T> bool PiecesAreWhole(const std::vector<CPt2D<T>>& poly)
{
    int cuts = 0;
    return WalkPieces(
               poly, [](const std::vector<int>&) {}, &cuts) &&
           cuts == 0;
}

using detail::AddSide;
using detail::MergeSides;
using detail::PtLess;
using detail::SWSide;

// Points filed in the cells of a grid over them, so that a segment reads
// only the points in the cells it passes through instead of every point in
// its range of x (long sides of many holes made that quadratic).
template <class T> class CFiledPoints {
public:
    explicit CFiledPoints(const std::vector<CPt2D<T>>& pts) : m_pts(pts)
    {
        const int m = static_cast<int>(pts.size());
        m_grid.Init(pts.data(), m, m);
        std::vector<size_t> cellOf(static_cast<size_t>(m));
        m_first.assign(m_grid.Count() + 1, 0);
        for (int k = 0; k < m; ++k) {
            if (Finite(pts[k])) {
                cellOf[k] = m_grid.At(static_cast<double>(pts[k].x), static_cast<double>(pts[k].y));
                ++m_first[cellOf[k] + 1];
            } else {
                m_wild.push_back(k);
            }
        }
        for (size_t c = 1; c < m_first.size(); ++c) m_first[c] += m_first[c - 1];
        m_at.resize(m_first.back());
        std::vector<size_t> fill(m_first.begin(), m_first.end() - 1);
        for (int k = 0; k < m; ++k)
            if (Finite(pts[k])) m_at[fill[cellOf[k]]++] = k;
    }
    // Calls f(k) with every point k in the cells the segment a-b passes
    // through or comes within tol of, and with every point that is not a
    // number; with every point where a or b is not a number.
    template <class F> void Near(const CPt2D<T>& a, const CPt2D<T>& b, double tol, F f) const
    {
        for (int k : m_wild) f(k);
        if (!Finite(a) || !Finite(b)) {
            for (int k = 0; k < static_cast<int>(m_pts.size()); ++k) f(k);
            return;
        }
        m_grid.Along(static_cast<double>(a.x), static_cast<double>(a.y), static_cast<double>(b.x),
                     static_cast<double>(b.y), tol, [&](size_t c) {
                         for (size_t i = m_first[c]; i < m_first[c + 1]; ++i) f(m_at[i]);
                     });
    }

private:
    const std::vector<CPt2D<T>>& m_pts;
    CRankGrid m_grid;
    // Cell c holds m_at[m_first[c]] .. m_at[m_first[c + 1] - 1].
    std::vector<size_t> m_first;
    std::vector<int> m_at, m_wild;
};

// Adds the three sides of every triangle of idx (corners in poly), each of
// weight 1.
template <class T>
void AddTriangleSides(const std::vector<CPt2D<T>>& poly, const std::vector<int>& idx,
                      std::vector<SWSide<T>>* sides)
{
    for (size_t k = 0; k + 2 < idx.size(); k += 3) {
        const CPt2D<T>&a = poly[idx[k]], &b = poly[idx[k + 1]], &c = poly[idx[k + 2]];
        AddSide(sides, a, b, 1);
        AddSide(sides, b, c, 1);
        AddSide(sides, c, a, 1);
    }
}

// The end points of the sides, sorted and each once.
template <class T> std::vector<CPt2D<T>> SideEnds(const std::vector<SWSide<T>>& sides)
{
    std::vector<CPt2D<T>> ends;
    ends.reserve(2 * sides.size());
    for (const SWSide<T>& s : sides) {
        ends.push_back(s.a);
        ends.push_back(s.b);
    }
    std::sort(ends.begin(), ends.end(), PtLess<T>);
    ends.erase(std::unique(ends.begin(), ends.end()), ends.end());
    return ends;
}

// The weighted sides added up as pieces of lines: equal sides first, then
// what is left cut at every end point of the sides left that lies inside
// another of them (a point where one chain has a corner and the other runs
// straight on), and added up again. Empty when the sides cancel as chains.
template <class T> void CancelSides(std::vector<SWSide<T>>* sides)
{
    MergeSides(sides);
    if (sides->empty()) return;
    const std::vector<CPt2D<T>> ends = SideEnds(*sides);
    // A side reads the ends in the cells it passes through, widened by the
    // rounding of the side test (an end that the test puts on the side lies
    // that near it).
    const CFiledPoints<T> filed(ends);
    std::vector<SWSide<T>> cut;
    std::vector<std::pair<double, CPt2D<T>>> on;
    for (const SWSide<T>& s : *sides) {
        on.clear();
        // a.x <= b.x: only the ends in that range of x can lie inside.
        const double ly = std::min<double>(s.a.y, s.b.y), hy = std::max<double>(s.a.y, s.b.y);
        const auto check = [&](int k) {
            const CPt2D<T>& p = ends[static_cast<size_t>(k)];
            if (p == s.a || p == s.b || p.x < s.a.x || p.x > s.b.x || p.y < ly || p.y > hy) return;
            if (Cross(s.a, s.b, s.a, p) != 0) return;
            on.emplace_back(Sq2(s.a, p), p);
        };
        filed.Near(s.a, s.b, Rounding(s.a, s.b), check);
        if (on.empty()) {
            cut.push_back(s);
            continue;
        }
        std::sort(on.begin(), on.end(), [](const auto& u, const auto& v) { return u.first < v.first; });
        CPt2D<T> from = s.a;
        for (const auto& [d, p] : on) {
            AddSide(&cut, from, p, s.w);
            from = p;
        }
        AddSide(&cut, from, s.b, s.w);
    }
    sides->swap(cut);
    MergeSides(sides);
}

// Where a point of a rim lies on a side of a rim (another, or its own away
// from the point) up to the rounding of the coordinates but not exactly
// (a point of a region turned in 3D, or turned in the plane, that lay
// inside another rim's side, both rounded), the side takes that point, so
// that the rims touch there as they did: *split receives the region with
// those points put in, and *from per rim (0 the outer rim, h + 1 hole h)
// the origin entry in rg of each of its points. The rounding is 8 units in
// the last place of the largest coordinate, of float for regions flattened
// from 3D through float, else (`planar`) of T; planar, the points that the
// side test rounds onto a side are put in too, with the others. False
// when there is no point off a side that it takes (planar: off it by the
// side test from either end).
template <class T>
bool SplitAtNearPoints(const CRing2D<T>& rg, CRing2D<T>* split, std::vector<std::vector<CPt2D<int>>>* from,
                       bool planar = false)
{
    std::vector<CPt2D<T>> pts;
    std::vector<CPt2D<int>> of;
    double m = 0;
    for (int r = -1; r < rg.CountIRim(); ++r) {
        const std::vector<CPt2D<T>>& rim = r < 0 ? rg.ORim() : rg.IRim(r);
        for (int k = 0; k < static_cast<int>(rim.size()); ++k) {
            pts.push_back(rim[k]);
            of.emplace_back(r + 1, k);
            if (Finite(rim[k]))
                m = std::max(
                    {m, std::fabs(static_cast<double>(rim[k].x)), std::fabs(static_cast<double>(rim[k].y))});
        }
    }
    if (!(m > 0) || !std::isfinite(m)) return false;
    // Each coordinate is off by half a unit in its last place; sides and
    // points off by a few of them still touch.
    const double unit = planar && std::is_same<T, double>::value ? std::numeric_limits<double>::epsilon()
                                                                 : std::numeric_limits<float>::epsilon();
    const double tol = 8 * unit * m;
    // A region whose own sides are not much longer than that (small, far
    // from the origin) has gaps the rounding could close: a point near a
    // side there may truly lie apart from it, and nothing is split.
    if (planar)
        for (int r = -1; r < rg.CountIRim(); ++r) {
            const std::vector<CPt2D<T>>& rim = r < 0 ? rg.ORim() : rg.IRim(r);
            for (size_t k = 0; k < rim.size(); ++k) {
                const CPt2D<T>&a = rim[k], &b = rim[k + 1 == rim.size() ? 0 : k + 1];
                const double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
                if (!(a == b) && dx * dx + dy * dy < 256 * tol * tol) return false;
            }
        }
    const CFiledPoints<T> filed(pts);
    // Per rim and side, the points to put in: (place along the side, point).
    std::vector<std::vector<std::vector<std::pair<double, int>>>> ins(static_cast<size_t>(rg.CountIRim()) +
                                                                      1);
    bool found = false;
    for (int r = -1; r < rg.CountIRim(); ++r) {
        const std::vector<CPt2D<T>>& rim = r < 0 ? rg.ORim() : rg.IRim(r);
        const int n = static_cast<int>(rim.size());
        ins[r + 1].resize(rim.size());
        for (int k = 0; k < n; ++k) {
            const CPt2D<T>&a = rim[k], &b = rim[k + 1 == n ? 0 : k + 1];
            if (!Finite(a) || !Finite(b) || a == b) continue;
            const double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
            const double len2 = dx * dx + dy * dy;
            filed.Near(a, b, tol + Rounding(a, b), [&](int q) {
                const CPt2D<T>& x = pts[static_cast<size_t>(q)];
                if (!Finite(x) || x == a || x == b) return;
                const double ux = static_cast<double>(x.x) - a.x, uy = static_cast<double>(x.y) - a.y;
                const double along = ux * dx + uy * dy, cross = ux * dy - uy * dx;
                // Exactly on the side: the joinings see that touch, where
                // it is exact; a point of a turned region that the cross
                // product rounds onto the side may lie off it all the same.
                if ((cross == 0 && !planar) || !(along > 0 && along < len2) ||
                    cross * cross > tol * tol * len2)
                    return;
                ins[r + 1][k].emplace_back(along / len2, q);
                // The side sums (CancelSides) cut a side at a point only
                // where the side test from its lesser end puts it there,
                // which for a turned side may differ from this one: a
                // point on it here and off it there is split at too.
                const CPt2D<T>&lo = PtLess(a, b) ? a : b, &hi = PtLess(a, b) ? b : a;
                found |= cross != 0 || (planar && Cross(lo, hi, lo, x) != 0);
            });
        }
    }
    if (!found) return false;
    split->Clear();
    from->assign(ins.size(), {});
    for (int r = -1; r < rg.CountIRim(); ++r) {
        const std::vector<CPt2D<T>>& rim = r < 0 ? rg.ORim() : rg.IRim(r);
        std::vector<CPt2D<T>> out;
        std::vector<CPt2D<int>>& fr = (*from)[r + 1];
        for (int k = 0; k < static_cast<int>(rim.size()); ++k) {
            out.push_back(rim[k]);
            fr.emplace_back(r + 1, k);
            auto& on = ins[r + 1][k];
            std::sort(on.begin(), on.end());
            for (const auto& [t, q] : on) {
                // A point found from more than one cell, or several rims'
                // points at one place, goes in once.
                if (pts[static_cast<size_t>(q)] == out.back()) continue;
                out.push_back(pts[static_cast<size_t>(q)]);
                fr.push_back(of[static_cast<size_t>(q)]);
            }
        }
        if (r < 0)
            split->ORim() = std::move(out);
        else
            split->AddIRim(out);
    }
    return true;
}

// Sign of the outer rim and the weights of the rims' sides as the region's
// boundary: the outer rim as it runs, each hole against it (a hole running
// like the outer rim counts backwards). False when a point is not a number
// or the outer rim has no area.
template <class T> bool RimSides(const CRing2D<T>& rg, int w, std::vector<SWSide<T>>* sides, int* s)
{
    const std::vector<CPt2D<T>>& outer = rg.ORim();
    *s = Sign(Area2(outer.data(), static_cast<int>(outer.size())));
    if (*s == 0) return false;
    for (int r = -1; r < rg.CountIRim(); ++r) {
        const std::vector<CPt2D<T>>& rim = r < 0 ? outer : rg.IRim(r);
        const int m = static_cast<int>(rim.size());
        const int dir = r < 0 || Sign(Area2(rim.data(), m)) != *s ? 1 : -1;
        for (int k = 0; k < m; ++k) {
            if (!Finite(rim[k])) return false;
            AddSide(sides, rim[k], rim[k + 1 == m ? 0 : k + 1], w * dir);
        }
    }
    return true;
}

// Whether one of the triangles (three indices into poly each) turns
// against the outer rim, whose orientation is s. Three points of a line
// turned by any angle (the corners of holes in a row of a checkerboard)
// are rounded off it, and the flat triangle an ear clipping cuts there
// turns either way by the rounding of the points alone: one that turns
// against by no more than a few units in the last place of its largest
// coordinate times its extent still covers nothing, and does not count.
// Slivers of points rounded to float (loops turned in 3D) lie far beyond
// double's rounding, and still count.
template <class T> bool TurnsAgainst(int s, const std::vector<CPt2D<T>>& poly, const std::vector<int>& idx)
{
    for (size_t k = 0; k + 2 < idx.size(); k += 3) {
        const CPt2D<T>&a = poly[idx[k]], &b = poly[idx[k + 1]], &c = poly[idx[k + 2]];
        const double area = Area2(a, b, c);
        if (Sign(area) != -s) continue;
        if (!std::is_floating_point<T>::value) return true;
        double m = 0, lx = 0, hx = 0, ly = 0, hy = 0;
        bool first = true;
        for (const CPt2D<T>* p : {&a, &b, &c}) {
            const double x = static_cast<double>(p->x), y = static_cast<double>(p->y);
            m = std::max(m, std::max(std::fabs(x), std::fabs(y)));
            lx = first ? x : std::min(lx, x);
            hx = first ? x : std::max(hx, x);
            ly = first ? y : std::min(ly, y);
            hy = first ? y : std::max(hy, y);
            first = false;
        }
        const double extent = std::max(hx - lx, hy - ly);
        if (!(std::fabs(area) <= 16 * std::numeric_limits<double>::epsilon() * m * extent)) return true;
    }
    return false;
}

// Whether the triangles (three indices into poly each) cover the region rg
// once: none turns against its outer rim, and their sides, added up as
// pieces of lines, are the sides of the rims, the outer rim as it runs and
// every hole against it. Then every point is covered as often as the outer
// rim winds round it less the holes, which is once in the region and never
// outside it, also where holes share sides with the outer rim or with each
// other (those sides cancel) or loops touch themselves.
template <class T>
bool CoversRims(const CRing2D<T>& rg, const std::vector<CPt2D<T>>& poly, const std::vector<int>& idx)
{
    // A triangle turning the wrong way is found before any side is summed:
    // float points rounded off a line (loops turned in 3D) make the ear
    // clipping leave such slivers in every joining the triangulation tries.
    const std::vector<CPt2D<T>>& outer = rg.ORim();
    const int s = Sign(Area2(outer.data(), static_cast<int>(outer.size())));
    if (s == 0 || TurnsAgainst(s, poly, idx)) return false;
    std::vector<SWSide<T>> sides;
    // Every rim side and three sides a triangle: growing the vector as it
    // fills cost as much as the sums on regions of many small parts.
    size_t count = rg.ORim().size() + idx.size();
    for (int r = 0; r < rg.CountIRim(); ++r) count += rg.IRim(r).size();
    sides.reserve(count);
    int rs = 0;
    if (!RimSides(rg, -1, &sides, &rs)) return false;
    AddTriangleSides(poly, idx, &sides);
    CancelSides(&sides);
    return sides.empty();
}

// Whether the triangles cover the region once up to the rounding of its
// points, where CoversRims finds they do not exactly: none turns against
// the outer rim, their areas add up to the region's, and the sides left
// once all are added up as pieces of lines (CancelSides) cancel too when
// cut at the ends of other such sides lying off them by no more than 8
// units in the last place of the region's largest coordinate (a hole's
// corner that lay on the outline's side, rounded off it). What the
// triangles then cover differs from the region only in slivers that
// narrow along those sides; triangles that cover part of a hole or leave
// part of the region bare leave sides far longer than that. Always false
// for whole numbers, whose differences are exact.
template <class T>
bool CoversRimsNearly(const CRing2D<T>& rg, const std::vector<CPt2D<T>>& poly, const std::vector<int>& idx)
{
    if (!std::is_floating_point<T>::value || !CoversRegion(rg, poly, idx)) return false;
    const std::vector<CPt2D<T>>& outer = rg.ORim();
    const int s = Sign(Area2(outer.data(), static_cast<int>(outer.size())));
    if (s == 0 || TurnsAgainst(s, poly, idx)) return false;
    std::vector<SWSide<T>> sides;
    int rs = 0;
    if (!RimSides(rg, -1, &sides, &rs)) return false;
    double m = 0;
    for (const SWSide<T>& w : sides)
        m = std::max({m, std::fabs(static_cast<double>(w.a.x)), std::fabs(static_cast<double>(w.a.y)),
                      std::fabs(static_cast<double>(w.b.x)), std::fabs(static_cast<double>(w.b.y))});
    AddTriangleSides(poly, idx, &sides);
    CancelSides(&sides);
    if (sides.empty()) return true;
    const double tol = 8 * std::numeric_limits<T>::epsilon() * m;
    const std::vector<CPt2D<T>> ends = SideEnds(sides);
    const CFiledPoints<T> filed(ends);
    std::vector<SWSide<T>> cut;
    std::vector<std::pair<double, CPt2D<T>>> on;
    for (const SWSide<T>& w : sides) {
        const double dx = static_cast<double>(w.b.x) - w.a.x, dy = static_cast<double>(w.b.y) - w.a.y;
        const double len2 = dx * dx + dy * dy;
        on.clear();
        filed.Near(w.a, w.b, tol + Rounding(w.a, w.b), [&](int k) {
            const CPt2D<T>& p = ends[static_cast<size_t>(k)];
            if (p == w.a || p == w.b) return;
            const double ux = static_cast<double>(p.x) - w.a.x, uy = static_cast<double>(p.y) - w.a.y;
            const double along = ux * dx + uy * dy, cross = ux * dy - uy * dx;
            if (along > 0 && along < len2 && cross * cross <= tol * tol * len2) on.emplace_back(along, p);
        });
        std::sort(on.begin(), on.end(), [](const auto& u, const auto& v) { return u.first < v.first; });
        CPt2D<T> from = w.a;
        for (const auto& [d, p] : on) {
            AddSide(&cut, from, p, w.w);
            from = p;
        }
        AddSide(&cut, from, w.b, w.w);
    }
    MergeSides(&cut);
    return cut.empty();
}

// How far SplitAtNearPoints may move the sides of a region flattened from
// 3D, by far: the points it puts in lie within 8 float units in the last
// place of its largest coordinate of a side, and the rounding of the side.
template <class T> double FlattenedSlack(const CRing2D<T>& rg)
{
    double m = 0;
    for (int r = -1; r < rg.CountIRim(); ++r)
        for (const CPt2D<T>& p : r < 0 ? rg.ORim() : rg.IRim(r))
            if (Finite(p))
                m = std::max({m, std::fabs(static_cast<double>(p.x)), std::fabs(static_cast<double>(p.y))});
    return 128 * std::numeric_limits<float>::epsilon() * m;
}

// Whether sides of two of the region's rims cross where the rims' sides,
// taken as TriangulateRegion's check takes them (the outer rim as it runs,
// every hole against it), wind round some nearby point less than zero
// times: there the region lies inside more holes than outlines (two holes
// overlapping, or a hole reaching out of the outline), and no triangles
// that turn with the outer rim (all the check accepts) cover it as those
// sides say; their corners, the rims' own points, cannot make the points
// where the rims cross. Found only where it is sure: a crossing clear of
// the rounding of its sides' tests (by `slack` more, the distance the
// sides of a flattened region may move when split at near points), a
// point beside it clear of every side, and an outer rim that neither
// crosses nor touches itself (its own sides meeting only where they
// follow each other), whose loops keep their result; false where the
// search would cost more than a few times the sides.
template <class T> bool RimsOverlap(const CRing2D<T>& rg, double slack)
{
    struct SEdge {
        double ax, ay, bx, by;
        int rim, seq, w;
    };
    const std::vector<CPt2D<T>>& outer = rg.ORim();
    const int s = Sign(Area2(outer.data(), static_cast<int>(outer.size())));
    if (s == 0 || rg.CountIRim() == 0) return false;
    std::vector<SEdge> edge;
    std::vector<CPt2D<T>> pts;
    int outerSides = 0;
    for (int r = -1; r < rg.CountIRim(); ++r) {
        const std::vector<CPt2D<T>>& rim = r < 0 ? outer : rg.IRim(r);
        const int m = static_cast<int>(rim.size());
        const int w = r < 0 || Sign(Area2(rim.data(), m)) != s ? 1 : -1;
        for (int k = 0; k < m; ++k) {
            const CPt2D<T>&a = rim[k], &b = rim[k + 1 == m ? 0 : k + 1];
            if (!Finite(a)) return false;
            pts.push_back(a);
            if (a == b) continue;
            edge.push_back({static_cast<double>(a.x), static_cast<double>(a.y), static_cast<double>(b.x),
                            static_cast<double>(b.y), r + 1, r < 0 ? outerSides++ : 0, w});
        }
    }
    // The rounding of a side test at points of magnitude m, by far: float
    // regions are checked with differences formed in float.
    const double rel = std::is_same<T, float>::value ? 1e-5 : 1e-10;
    const auto mag = [](double x, double y) { return std::max(std::fabs(x), std::fabs(y)); };
    const auto orient = [](double ax, double ay, double bx, double by, double cx, double cy) {
        return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
    };
    const size_t ne = edge.size();
    const double budget = 32.0 * static_cast<double>(ne) + 1e6;
    CRankGrid grid;
    grid.Init(pts.data(), static_cast<int>(pts.size()), static_cast<int>(pts.size()));
    std::vector<std::pair<size_t, int>> filed;
    filed.reserve(2 * ne);
    for (size_t e = 0; e < ne; ++e) {
        const SEdge& E = edge[e];
        grid.Along(E.ax, E.ay, E.bx, E.by, 0, [&](size_t c) { filed.emplace_back(c, static_cast<int>(e)); });
        if (static_cast<double>(filed.size()) > budget) return false;
    }
    std::sort(filed.begin(), filed.end());
    double pairs = 0;
    for (size_t i = 0, j; i < filed.size(); i = j) {
        for (j = i + 1; j < filed.size() && filed[j].first == filed[i].first;) ++j;
        pairs += 0.5 * static_cast<double>(j - i) * static_cast<double>(j - i - 1);
    }
    if (pairs > budget) return false;

    // The winding of the sides round q times the outer rim's own (its
    // inside +1), or false where a side comes too near q to say.
    const double turn = -s; // Area2 is positive for clockwise on the y-up plane
    const auto windsAt = [&](double qx, double qy, int* wind) {
        int sum = 0;
        for (const SEdge& E : edge) {
            const double tol = rel * std::max({mag(E.ax, E.ay), mag(E.bx, E.by), mag(qx, qy)}) + slack;
            // Distance from q to the side.
            const double dx = E.bx - E.ax, dy = E.by - E.ay, ux = qx - E.ax, uy = qy - E.ay;
            const double t = std::clamp((ux * dx + uy * dy) / (dx * dx + dy * dy), 0.0, 1.0);
            const double ex = ux - t * dx, ey = uy - t * dy;
            if (!(ex * ex + ey * ey > tol * tol)) return false;
            if (E.ay <= qy && qy < E.by) {
                if (orient(E.ax, E.ay, E.bx, E.by, qx, qy) > 0) sum += E.w;
            } else if (E.by <= qy && qy < E.ay) {
                if (orient(E.ax, E.ay, E.bx, E.by, qx, qy) < 0) sum -= E.w;
            }
        }
        *wind = static_cast<int>(turn) * sum;
        return true;
    };
    // Each point tried beside a crossing costs a pass over the sides. The
    // outer rim's sides are read against each other first.
    int evals = 64;
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t i = 0, j; i < filed.size(); i = j) {
            for (j = i + 1; j < filed.size() && filed[j].first == filed[i].first;) ++j;
            for (size_t u = i; u < j; ++u) {
                const SEdge& A = edge[static_cast<size_t>(filed[u].second)];
                const double alx = std::min(A.ax, A.bx), ahx = std::max(A.ax, A.bx);
                const double aly = std::min(A.ay, A.by), ahy = std::max(A.ay, A.by);
                for (size_t v = u + 1; v < j; ++v) {
                    const SEdge& B = edge[static_cast<size_t>(filed[v].second)];
                    if (std::max(B.ax, B.bx) < alx || std::min(B.ax, B.bx) > ahx ||
                        std::max(B.ay, B.by) < aly || std::min(B.ay, B.by) > ahy)
                        continue;
                    if ((A.rim == B.rim) != (pass == 0) || (A.rim == B.rim && A.rim != 0)) continue;
                    const double o1 = orient(A.ax, A.ay, A.bx, A.by, B.ax, B.ay);
                    const double o2 = orient(A.ax, A.ay, A.bx, A.by, B.bx, B.by);
                    const double o3 = orient(B.ax, B.ay, B.bx, B.by, A.ax, A.ay);
                    const double o4 = orient(B.ax, B.ay, B.bx, B.by, A.bx, A.by);
                    if (A.rim == B.rim) {
                        const int d = std::abs(A.seq - B.seq);
                        if (d == 1 || d == outerSides - 1) continue;
                    }
                    const double la = std::hypot(A.bx - A.ax, A.by - A.ay),
                                 lb = std::hypot(B.bx - B.ax, B.by - B.ay);
                    const double m =
                        std::max({mag(A.ax, A.ay), mag(A.bx, A.by), mag(B.ax, B.ay), mag(B.bx, B.by)});
                    const double tol = rel * m + slack, ta = tol * la, tb = tol * lb;
                    if (A.rim == B.rim) {
                        // Sides of the outer rim that meet, or come as near as
                        // the rounding reaches: its loops keep what they get.
                        if (!(o1 > ta && o2 > ta) && !(o1 < -ta && o2 < -ta) && !(o3 > tb && o4 > tb) &&
                            !(o3 < -tb && o4 < -tb))
                            return false;
                        continue;
                    }
                    if (evals <= 0 || !(o1 * o2 < 0 && o3 * o4 < 0) ||
                        !(std::fabs(o1) > ta && std::fabs(o2) > ta && std::fabs(o3) > tb &&
                          std::fabs(o4) > tb))
                        continue;
                    const double t = o3 / (o3 - o4);
                    const double px = A.ax + t * (A.bx - A.ax), py = A.ay + t * (A.by - A.ay);
                    const double ux = (A.bx - A.ax) / la, uy = (A.by - A.ay) / la;
                    const double vx = (B.bx - B.ax) / lb, vy = (B.by - B.ay) / lb;
                    double h =
                        0.25 * std::min({std::hypot(px - A.ax, py - A.ay), std::hypot(px - A.bx, py - A.by),
                                         std::hypot(px - B.ax, py - B.ay), std::hypot(px - B.bx, py - B.by)});
                    // A point in each of the four corners at the crossing,
                    // nearer where other sides pass close by.
                    for (int q = 0; q < 4; ++q) {
                        const double sa = (q & 1) ? -1 : 1, sb = (q & 2) ? -1 : 1;
                        double hq = h;
                        for (int halve = 0; halve < 8 && evals > 0; ++halve, hq *= 0.5) {
                            int wind = 0;
                            --evals;
                            if (!windsAt(px + hq * (sa * ux + sb * vx), py + hq * (sa * uy + sb * vy), &wind))
                                continue;
                            if (wind < 0) return true;
                            break;
                        }
                    }
                }
            }
        }
    }
    return false;
}

template <class T>
bool CutTrueBoundary(const CRing2D<T>& rg, bool raysFirst, std::vector<CPt2D<T>>* poly,
                     std::vector<CPt2D<int>>* origin, std::vector<int>* idx);
bool CutInDouble(const CRing2D<float>& rg, bool raysFirst, std::vector<CPt2D<float>>* poly,
                 std::vector<CPt2D<int>>* origin, std::vector<int>* idx, bool anyway = false);
template <class T>
bool CutSplitAtNearPoints(const CRing2D<T>& rg, bool raysFirst, std::vector<CPt2D<T>>* poly,
                          std::vector<CPt2D<int>>* origin, std::vector<int>* idx, bool planar = false);
template <class T>
bool CutWithoutCoveredHoles(const CRing2D<T>& rg, bool raysFirst, std::vector<CPt2D<T>>* poly,
                            std::vector<CPt2D<int>>* origin, std::vector<int>* idx, int flat, bool* covers);

// Whether two holes of rg have the same number of points and the same box,
// as copies of a hole have: one pass over the points and a sort of the
// holes.
template <class T> bool HolesShareBoxes(const CRing2D<T>& rg)
{
    const int h = rg.CountIRim();
    if (h < 2) return false;
    struct SKey {
        size_t n;
        T x0, y0, x1, y1;
    };
    std::vector<SKey> keys;
    keys.reserve(static_cast<size_t>(h));
    for (int k = 0; k < h; ++k) {
        const std::vector<CPt2D<T>>& rim = rg.IRim(k);
        if (rim.empty()) continue;
        SKey key{rim.size(), rim[0].x, rim[0].y, rim[0].x, rim[0].y};
        for (const CPt2D<T>& p : rim) {
            // A point that is not a number boxes nothing: such holes are left
            // to the joinings.
            if (!(p.x == p.x) || !(p.y == p.y)) return false;
            key.x0 = std::min(key.x0, p.x), key.y0 = std::min(key.y0, p.y);
            key.x1 = std::max(key.x1, p.x), key.y1 = std::max(key.y1, p.y);
        }
        keys.push_back(key);
    }
    const auto tie = [](const SKey& k) { return std::make_tuple(k.n, k.x0, k.y0, k.x1, k.y1); };
    std::sort(keys.begin(), keys.end(), [&](const SKey& a, const SKey& b) { return tie(a) < tie(b); });
    for (size_t k = 1; k < keys.size(); ++k)
        if (tie(keys[k]) == tie(keys[k - 1])) return true;
    return false;
}
// Only float regions are cut again in double.
template <class T>
bool CutInDouble(const CRing2D<T>&, bool, std::vector<CPt2D<T>>*, std::vector<CPt2D<int>>*, std::vector<int>*,
                 bool = false)
{
    return false;
}

// Whether the holes meet each other in points as the squares of a
// checkerboard do at their corners: as many points shared by two holes as
// there are holes, or more. A few such touches the joinings meet well.
template <class T> bool HolesMeetInPoints(const CRing2D<T>& rg)
{
    std::vector<std::pair<CPt2D<T>, int>> pts;
    for (int h = 0; h < rg.CountIRim(); ++h)
        for (const CPt2D<T>& p : rg.IRim(h)) pts.emplace_back(p, h);
    std::sort(pts.begin(), pts.end(), [](const auto& u, const auto& v) {
        return PtLess(u.first, v.first) || (u.first == v.first && u.second < v.second);
    });
    int meet = 0;
    for (size_t k = 1; k < pts.size(); ++k)
        if (pts[k].first == pts[k - 1].first && pts[k].second != pts[k - 1].second &&
            (k < 2 || !(pts[k - 2].first == pts[k].first)))
            ++meet;
    return meet >= rg.CountIRim();
}

// The region's rims joined into one polygon and cut into triangles, as
// indices into *poly with origin entries in *origin: joined one way first
// (CombineRim, or JoinRimsAtTouches when raysFirst), and where those
// triangles do not cover the region once (CoversRims; rims that touch in a
// point, in a side or at a corner are the usual cause), the other way, and
// then by rays on the region mirrored and turned (bridges from the other
// sides of the holes), then cut piece by piece, and then (rebuild) from the
// region's true boundary; the first triangles that cover it are taken,
// else the first that cover it up to rounding (CoversRimsNearly; without
// holes, the first whose areas add up), else the first. A float region
// (rebuild) is cut in double last, or, where flat says it was flattened
// from 3D (1, or 2 with its sides split at near points already) and its
// first triangles turn against its outer rim somewhere, right after those;
// flattened (1) and still not covered, it is cut with its sides split at
// the points near them (CutSplitAtNearPoints). True where the triangles
// taken were found to cover the region (CoversRims); false tells nothing.
// *wholeOutline (when given): a region without holes whose first clipping
// of its outline as it runs used up every point, none of its triangles
// turning against it, which covers it once.
template <class T>
bool TriangulateRegion(const CRing2D<T>& rg, bool raysFirst, bool rebuild, std::vector<CPt2D<T>>* poly,
                       std::vector<CPt2D<int>>* origin, std::vector<int>* idx, int flat,
                       bool* wholeOutline = nullptr)
{
    if (wholeOutline) *wholeOutline = false;
    // Many copies of one hole stack in the joined polygon, whose clipping
    // then grows with the square of their number: holes of equal count and
    // box (copies among them) are left out before the first clipping.
    if (rebuild && HolesShareBoxes(rg)) {
        bool covers = false;
        if (CutWithoutCoveredHoles(rg, raysFirst, poly, origin, idx, flat, &covers)) return covers;
    }
    // Whether the region split at its near points was cut already and
    // found not to be covered: the same cut below would find the same.
    bool splitTried = false;
    if (raysFirst) {
        CutByRays(rg, 0, poly, origin, idx);
    } else if (!CutCombinedWithin(rg, poly, origin, idx)) {
        // Holes touching the outline's sides up to rounding (a comb of
        // notches turned by any angle): each ray starts on a side, the
        // points along it tie in angle, and the search for the visible one
        // reads all of them, pass after pass (or, turned the other way, the
        // triangle of each ray spans them). Split at those points, the
        // region touches exactly (see below), and its joining is quick.
        if (rebuild && flat == 0 && std::is_floating_point<T>::value) {
            if (CutSplitAtNearPoints(rg, raysFirst, poly, origin, idx, true)) return true;
            splitTried = true;
        }
        CutCombined(rg, poly, origin, idx);
    }
    if (poly->empty()) return false;
    // Without holes, triangles that turn alike and add up to the outline's
    // area are taken as they are where the clipping used up the outline
    // (every cut takes one point, so n points give n - 2 triangles only
    // when nothing is left uncut) or the sums agree exactly; elsewhere the
    // sides decide, as a sum that agrees only up to rounding can hide a
    // small piece of an outline touching itself left uncut beside a large
    // one. Comparing sides only there keeps large outlines quick. The other
    // joinings give the same polygon, and an outline touching itself is
    // cut piece by piece below.
    const int joinings = rg.CountIRim() > 0 ? 8 : 0;
    bool exact = false;
    bool kept = CoversRegion(rg, *poly, *idx, &exact);
    const bool usedUp = poly->size() >= 3 && idx->size() == 3 * (poly->size() - 2);
    std::vector<CPt2D<T>> poly2;
    std::vector<CPt2D<int>> origin2;
    std::vector<int> idx2;
    const auto take = [&]() {
        poly->swap(poly2);
        origin->swap(origin2);
        idx->swap(idx2);
        return true;
    };
    const bool flattened = flat == 1 || flat == 2;
    bool trueTried = false;
    if (joinings > 0) {
        if (CoversRims(rg, *poly, *idx)) return true;
        // Rims that overlap: no joining covers the region, and each one
        // tried costs a full clipping of a polygon crossing itself.
        if (rebuild && RimsOverlap(rg, flattened ? FlattenedSlack(rg) : 0)) {
            poly->clear();
            origin->clear();
            idx->clear();
            return false;
        }
        // Holes given twice or lying inside another hole add nothing to
        // what the region is, but no joining can cover them as holes.
        bool covers = false;
        if (rebuild && CutWithoutCoveredHoles(rg, raysFirst, poly, origin, idx, flat, &covers)) return covers;
        // Holes that touch the outline or each other only up to the
        // rounding of their points (a region turned by any angle): no
        // joining meets those touches as touches, and every one tried
        // costs a full clipping. With its sides split at those points the
        // region touches exactly, as it does on the axes.
        if (rebuild && flat == 0 && !splitTried && std::is_floating_point<T>::value &&
            CutSplitAtNearPoints(rg, raysFirst, &poly2, &origin2, &idx2, true))
            return take();
        // Holes meeting each other in corner points (a checkerboard) make
        // the joined polygon pass each such point twice, each time on a
        // wedge that spans the other hole too; turned by any angle, the
        // corners of holes in a row are in line only up to rounding, and
        // the ear clipping runs dry there in every joining, each a full
        // clipping. The true boundary turns at those points into the
        // region alone, and comes apart into small parts.
        if (rebuild && HolesMeetInPoints(rg)) {
            trueTried = true;
            if (CutTrueBoundary(rg, raysFirst, &poly2, &origin2, &idx2) && CoversRims(rg, poly2, idx2))
                return take();
        }
    } else if (kept && (usedUp || exact || CoversRims(rg, *poly, *idx))) {
        // A clipping of the outline as it runs that used it up: every side
        // of its triangles runs once each way or along the outline.
        if (wholeOutline && usedUp) {
            const size_t n = rg.ORim().size();
            bool asItRuns = origin->size() == n;
            for (size_t k = 0; k < n && asItRuns; ++k)
                asItRuns = (*origin)[k].x == 0 && static_cast<size_t>((*origin)[k].y) ==
                                                      (static_cast<size_t>((*origin)[0].y) + k) % n;
            *wholeOutline = asItRuns;
        }
        return false;
    }
    // Points of a region turned in 3D and rounded to float lie off the
    // lines they lay on by less than float differences resolve, and the
    // ear test, misled there, leaves slivers turning the wrong way in
    // most joinings of a large region, every one of which costs a full
    // clipping; in double it is not misled. The same holds for a float
    // region turned in the plane whose sides were split at the points near
    // them (flat 3): each split side bends by less than float resolves (a
    // turned comb of notches, thousands of them along one side), and its
    // first joining not covering it, it is cut in double right away.
    bool inDouble = false;
    if ((flattened || flat == 3) && rebuild && std::is_same<T, float>::value) {
        const std::vector<CPt2D<T>>& outer = rg.ORim();
        if (flat == 3 ||
            TurnsAgainst(Sign(Area2(outer.data(), static_cast<int>(outer.size()))), *poly, *idx)) {
            inDouble = true;
            if (CutInDouble(rg, raysFirst, &poly2, &origin2, &idx2)) return take();
        }
    }
    // whole[k]: the joining by rays mirrored as k says has no piece to cut
    // off, so cutting it piece by piece below would give the triangles it
    // gave as a whole, already found not to cover the region. Where holes
    // touch nowhere (regions turned in 3D, whose rounding can defeat every
    // joining) that pass is skipped, and with it most of the time.
    std::vector<char> whole(static_cast<size_t>(std::max(joinings, 1)), 0);
    if (raysFirst && joinings > 0) whole[0] = PiecesAreWhole(*poly);
    // With holes, triangles whose areas add up may still cover part of a
    // hole and leave as much of the region bare (a turned board whose
    // holes meet at a point): only those that cover it up to rounding are
    // kept without a sure one.
    if (kept && joinings > 0) kept = CoversRimsNearly(rg, *poly, *idx);
    for (int attempt = 0; attempt < joinings; ++attempt) {
        const bool rays = attempt > 0 || !raysFirst;
        if (rays)
            CutByRays(rg, attempt, &poly2, &origin2, &idx2);
        else
            CutCombined(rg, &poly2, &origin2, &idx2);
        if (CoversRims(rg, poly2, idx2)) return take();
        if (rays) whole[static_cast<size_t>(attempt)] = PiecesAreWhole(poly2);
        // Without a sure one, the first that covers the region up to
        // rounding serves.
        if (!kept && CoversRimsNearly(rg, poly2, idx2)) {
            take();
            kept = true;
        }
    }
    // Still not covered: a hole touching the outline in two points cuts
    // the region into pieces, which no single ear clipping of the joined
    // polygon covers; cut them one by one.
    for (int attempt = 0; attempt < std::max(joinings, 1); ++attempt) {
        if (whole[static_cast<size_t>(attempt)]) continue;
        CutByRays(rg, attempt, &poly2, &origin2, &idx2);
        CutInPieces(poly2, &idx2);
        if (CoversRims(rg, poly2, idx2)) return take();
    }
    // Holes sharing sides with the outline or with each other: the joined
    // polygon runs along such a side twice, and what it encloses is not
    // the region.
    if (!rebuild) return false;
    if (!trueTried && CutTrueBoundary(rg, raysFirst, &poly2, &origin2, &idx2) && CoversRims(rg, poly2, idx2))
        return take();
    if (!inDouble && CutInDouble(rg, raysFirst, &poly2, &origin2, &idx2)) return take();
    return flat == 1 && CutSplitAtNearPoints(rg, raysFirst, &poly2, &origin2, &idx2) && take();
}

// Copies of a hole, and holes inside another, leave out nothing more of
// the region, but they make every joining's triangles fail the check
// (their sides count twice against the outer rim's), so that the first
// ones were given, covering such a hole's area as often as it was given
// less once. The region without them (FindCoveredHoles) is cut instead,
// its origin entries naming rg's own holes; false, with nothing cut,
// where no hole is left out. *covers: TriangulateRegion's result.
template <class T>
bool CutWithoutCoveredHoles(const CRing2D<T>& rg, bool raysFirst, std::vector<CPt2D<T>>* poly,
                            std::vector<CPt2D<int>>* origin, std::vector<int>* idx, int flat, bool* covers)
{
    std::vector<int> keep;
    CRing2D<T> fewer;
    if (!detail::WithoutCoveredHoles(rg, &fewer, &keep)) return false;
    *covers = TriangulateRegion(fewer, raysFirst, true, poly, origin, idx, flat);
    for (CPt2D<int>& o : *origin)
        if (o.x > 0) o.x = keep[static_cast<size_t>(o.x - 1)] + 1;
    return true;
}

// A region flattened from 3D whose rims touched inside a side (a point of
// one on a side of another) has the touch rounded off: the rims cross or
// miss each other there by a few units of the last place, and no joining
// covers what they bound. The region with those sides split at the points
// near them (SplitAtNearPoints) is cut instead; true, with its triangles
// and the origin entries of rg's points, where they cover it.
template <class T>
bool CutSplitAtNearPoints(const CRing2D<T>& rg, bool raysFirst, std::vector<CPt2D<T>>* poly,
                          std::vector<CPt2D<int>>* origin, std::vector<int>* idx, bool planar)
{
    CRing2D<T> split;
    std::vector<std::vector<CPt2D<int>>> from;
    if (!SplitAtNearPoints(rg, &split, &from, planar)) return false;
    if (!TriangulateRegion(split, raysFirst, true, poly, origin, idx, planar ? 3 : 2) &&
        !CoversRims(split, *poly, *idx))
        return false;
    for (CPt2D<int>& o : *origin) o = from[static_cast<size_t>(o.x)][static_cast<size_t>(o.y)];
    return true;
}

// Float points whose sides turn by less than single precision resolves
// (straight sides of loops turned in 3D and rounded) can make the ear test
// of float differences cut an ear across a side. The same region in
// double, where differences of float points are exact, is cut again; true,
// with its triangles, where they cover the region (anyway: its triangles
// are given all the same, and true where they cover it).
bool CutInDouble(const CRing2D<float>& rg, bool raysFirst, std::vector<CPt2D<float>>* poly,
                 std::vector<CPt2D<int>>* origin, std::vector<int>* idx, bool anyway)
{
    const auto wide = [](const std::vector<CPt2D<float>>& rim) {
        std::vector<CPt2D<double>> v;
        v.reserve(rim.size());
        for (const CPt2D<float>& p : rim) v.emplace_back(p.x, p.y);
        return v;
    };
    CRing2D<double> rd(wide(rg.ORim()));
    for (int h = 0; h < rg.CountIRim(); ++h) rd.AddIRim(wide(rg.IRim(h)));
    std::vector<CPt2D<double>> pd;
    // Found to cover by the cutting itself, or else checked here.
    const bool covers =
        TriangulateRegion(rd, raysFirst, true, &pd, origin, idx, 0) || CoversRims(rd, pd, *idx);
    if (!covers && !anyway) return false;
    poly->clear();
    for (const CPt2D<double>& p : pd) poly->emplace_back(static_cast<float>(p.x), static_cast<float>(p.y));
    return covers;
}

// The region cut into triangles from its true boundary: the rims' sides
// added up as pieces of lines (sides that holes share with the outer rim
// or with each other cancel), traced into loops that keep one side of the
// region on their inner side at every point (at a point the boundary
// passes twice, the loop turns as sharply as it can towards the region),
// so that parts of the region that meet only in points come apart and a
// hole touching an outline in a point becomes part of it; every hole loop
// goes to the smallest outline around it. Each part is triangulated on
// its own and the triangles are put together, with the origin entries of
// rg's rims (the first rim point at the same place). False where the
// boundary does not come out as loops of one weight a side, a hole lies in
// no outline, or a part yields no triangles.
template <class T>
bool CutTrueBoundary(const CRing2D<T>& rg, bool raysFirst, std::vector<CPt2D<T>>* poly,
                     std::vector<CPt2D<int>>* origin, std::vector<int>* idx)
{
    std::vector<SWSide<T>> sides;
    int s = 0;
    if (!RimSides(rg, 1, &sides, &s)) return false;
    CancelSides(&sides);
    if (sides.empty()) return false;
    // The boundary's sides, directed: the region lies on their inner side.
    struct SEdge {
        CPt2D<T> a, b;
    };
    std::vector<SEdge> edge;
    edge.reserve(sides.size());
    for (const SWSide<T>& w : sides) {
        if (w.w != 1 && w.w != -1) return false;
        edge.push_back(w.w > 0 ? SEdge{w.a, w.b} : SEdge{w.b, w.a});
    }
    std::sort(edge.begin(), edge.end(), [](const SEdge& u, const SEdge& v) { return PtLess(u.a, v.a); });
    const int ne = static_cast<int>(edge.size());
    std::vector<char> used(static_cast<size_t>(ne), 0);
    std::vector<std::vector<CPt2D<T>>> loops;
    for (int e0 = 0; e0 < ne; ++e0) {
        if (used[e0]) continue;
        std::vector<CPt2D<T>> loop;
        int e = e0;
        for (;;) {
            used[e] = 1;
            loop.push_back(edge[e].a);
            const CPt2D<T>&from = edge[e].a, &at = edge[e].b;
            // Of the sides leaving at, the first one met turning from the
            // way back towards the region's side; every side arriving at a
            // point so takes another side leaving it.
            int best = -1;
            double bestTurn = 0;
            auto it = std::lower_bound(edge.begin(), edge.end(), at,
                                       [](const SEdge& u, const CPt2D<T>& p) { return PtLess(u.a, p); });
            const double bx = Dif(from.x, at.x), by = Dif(from.y, at.y);
            for (; it != edge.end() && it->a == at; ++it) {
                const double dx = Dif(it->b.x, at.x), dy = Dif(it->b.y, at.y);
                // Angle from the way back to the side, turning the way in
                // which the region lies beside a side (s < 0: clockwise on
                // the y-up plane), in (0, 2 pi].
                double t = std::atan2(-s * (dx * by - dy * bx), dx * bx + dy * by);
                if (t <= 0) t += 6.283185307179586;
                if (best < 0 || t < bestTurn) {
                    best = static_cast<int>(it - edge.begin());
                    bestTurn = t;
                }
            }
            if (best == e0) break;
            if (best < 0 || used[best]) return false;
            e = best;
        }
        loops.push_back(std::move(loop));
    }
    // Outlines turn like the outer rim, holes against it.
    std::vector<int> outl, holes;
    std::vector<double> area(loops.size());
    for (size_t k = 0; k < loops.size(); ++k) {
        area[k] = Area2(loops[k].data(), static_cast<int>(loops[k].size()));
        if (Sign(area[k]) == s)
            outl.push_back(static_cast<int>(k));
        else if (Sign(area[k]) == -s)
            holes.push_back(static_cast<int>(k));
    }
    std::vector<CRing2D<T>> parts(outl.size());
    for (size_t k = 0; k < outl.size(); ++k) parts[k].ORim() = loops[static_cast<size_t>(outl[k])];
    std::vector<std::vector<CPt2D<double>>> outline(holes.empty() ? 0 : outl.size());
    // Each outline's box, widened a little: a point off it is not inside
    // (PointInPolygon needs crossings on both sides), so most outlines are
    // passed over without a walk round them.
    std::vector<std::array<double, 4>> box(outline.size());
    for (size_t k = 0; k < outline.size(); ++k) {
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        for (const CPt2D<T>& p : loops[static_cast<size_t>(outl[k])]) {
            outline[k].emplace_back(p.x, p.y);
            const CPt2D<double>& q = outline[k].back();
            if (outline[k].size() == 1) {
                x0 = x1 = q.x;
                y0 = y1 = q.y;
            }
            x0 = std::min(x0, q.x);
            x1 = std::max(x1, q.x);
            y0 = std::min(y0, q.y);
            y1 = std::max(y1, q.y);
        }
        const double e = 1e-9 * (std::fabs(x0) + std::fabs(x1) + std::fabs(y0) + std::fabs(y1));
        box[k] = {x0 - e, x1 + e, y0 - e, y1 + e};
    }
    for (int h : holes) {
        // The middle of a side of the hole lies on no other loop's side.
        const std::vector<CPt2D<T>>& l = loops[static_cast<size_t>(h)];
        const double x = 0.5 * (static_cast<double>(l[0].x) + l[1].x),
                     y = 0.5 * (static_cast<double>(l[0].y) + l[1].y);
        int in = -1;
        for (size_t k = 0; k < outl.size(); ++k) {
            const int o = outl[k];
            if ((in < 0 || std::fabs(area[o]) < std::fabs(area[outl[in]])) && x >= box[k][0] &&
                x <= box[k][1] && y >= box[k][2] && y <= box[k][3] &&
                PointInPolygon(CPt2D<double>(x, y), outline[k].data(), static_cast<int>(outline[k].size())) ==
                    1)
                in = static_cast<int>(k);
        }
        if (in < 0) return false;
        parts[static_cast<size_t>(in)].AddIRim(l);
    }
    // Origin entries by place: the first rim point there.
    std::map<CPt2D<T>, CPt2D<int>, bool (*)(const CPt2D<T>&, const CPt2D<T>&)> place(PtLess<T>);
    for (int r = -1; r < rg.CountIRim(); ++r) {
        const std::vector<CPt2D<T>>& rim = r < 0 ? rg.ORim() : rg.IRim(r);
        for (int k = 0; k < static_cast<int>(rim.size()); ++k) place.emplace(rim[k], CPt2D<int>(r + 1, k));
    }
    poly->clear();
    origin->clear();
    idx->clear();
    std::vector<CPt2D<T>> pp;
    std::vector<CPt2D<int>> po;
    std::vector<int> pi;
    for (const CRing2D<T>& part : parts) {
        TriangulateRegion(part, raysFirst, false, &pp, &po, &pi, 0);
        if (pi.empty()) return false;
        const int base = static_cast<int>(poly->size());
        for (const CPt2D<T>& p : pp) {
            poly->push_back(p);
            origin->push_back(place.at(p));
        }
        for (int k : pi) idx->push_back(base + k);
    }
    return true;
}

// Sides of the rims that an ear test of differences rounded to eps times
// the region's largest coordinate M cannot resolve: shorter than eps * M,
// though far longer than the rounding of their own coordinates (16 eps
// times their largest), as the sides of a hole or a pocket lying far
// nearer the origin than the outline reaches (a circle of radius 1e9
// inside one of 1e30). Their points are one point in every difference
// with the outline's, so the ear test cuts wrong ears among them, and the
// rounding allowance of a diagonal that reaches them spans them all, so
// that every test there reads every one of them: a clipping costs about
// the square of their number, and each joining tried fails alike. Sides
// at the rounding of their own coordinates (points repeated but for a
// unit in the last place) are not counted: the clipping handles those.
// *below receives the count for eps = double's epsilon, *belowT for T's.
template <class T> void CountUnresolvedSides(const CRing2D<T>& rg, size_t* below, size_t* belowT)
{
    *below = *belowT = 0;
    if (std::is_integral<T>::value) return; // differences formed exactly
    // The largest finite coordinate (comparisons with a NaN are false).
    double m = 0;
    for (int r = -1; r < rg.CountIRim(); ++r)
        for (const CPt2D<T>& p : r < 0 ? rg.ORim() : rg.IRim(r)) {
            const double x = std::fabs(static_cast<double>(p.x)), y = std::fabs(static_cast<double>(p.y));
            if (x > m && x < HUGE_VAL) m = x;
            if (y > m && y < HUGE_VAL) m = y;
        }
    const double e = std::numeric_limits<double>::epsilon();
    const double et = std::is_floating_point<T>::value ? std::numeric_limits<T>::epsilon() : e;
    const double res = e * m, resT = et * m;
    const auto side = [&](const CPt2D<T>& a, const CPt2D<T>& b) {
        const double dx = static_cast<double>(b.x) - static_cast<double>(a.x);
        const double dy = static_cast<double>(b.y) - static_cast<double>(a.y);
        const double len = std::max(std::fabs(dx), std::fabs(dy));
        // Not a number, or no side at all: nothing to count.
        if (!(len > 0) || !(len < resT)) return;
        const double own =
            std::max({std::fabs(static_cast<double>(a.x)), std::fabs(static_cast<double>(a.y)),
                      std::fabs(static_cast<double>(b.x)), std::fabs(static_cast<double>(b.y))});
        if (len > 16 * et * own) ++*belowT;
        if (len < res && len > 16 * e * own) ++*below;
    };
    for (int r = -1; r < rg.CountIRim(); ++r) {
        const std::vector<CPt2D<T>>& rim = r < 0 ? rg.ORim() : rg.IRim(r);
        const size_t n = rim.size();
        if (n == 0) continue;
        // Most sides are far longer: a plain pass finds whether any is not.
        bool any = false;
        for (size_t k = 0; k + 1 < n; ++k)
            any |= std::fabs(static_cast<double>(rim[k + 1].x) - static_cast<double>(rim[k].x)) < resT &&
                   std::fabs(static_cast<double>(rim[k + 1].y) - static_cast<double>(rim[k].y)) < resT;
        if (!any) {
            side(rim[n - 1], rim[0]);
            continue;
        }
        for (size_t k = 0; k < n; ++k) side(rim[k], rim[k + 1 == n ? 0 : k + 1]);
    }
}

// More sides below the resolution than this are not cut: a few cost the
// clipping little, and are taken as the repeated points they appear to be.
constexpr size_t kMostUnresolvedSides = 64;

// The region's triangles as TriangulateRegion cuts them, but none where
// its rims lie below the resolution of its coordinates (RimsResolved);
// a float region whose rims only double resolves is cut in double alone,
// as its float clippings would all fail.
template <class T>
bool TriangulateResolved(const CRing2D<T>& rg, bool raysFirst, std::vector<CPt2D<T>>* poly,
                         std::vector<CPt2D<int>>* origin, std::vector<int>* idx, int flat,
                         bool* wholeOutline = nullptr)
{
    size_t below = 0, belowT = 0;
    CountUnresolvedSides(rg, &below, &belowT);
    if (below > kMostUnresolvedSides || belowT > kMostUnresolvedSides) {
        poly->clear();
        origin->clear();
        idx->clear();
        if (wholeOutline) *wholeOutline = false;
        if (below > kMostUnresolvedSides) return false;
        if (CutInDouble(rg, raysFirst, poly, origin, idx, true)) return true;
    } else if (TriangulateRegion(rg, raysFirst, true, poly, origin, idx, flat, wholeOutline)) {
        return true;
    }
    // Triangles of a region with holes that were not found to cover it,
    // not even up to the rounding of its points, miss or repeat some of it
    // (areas that add up do not tell: a triangle across a hole can leave
    // as much of the region bare): none is an honest answer, as rims that
    // overlap give.
    if (rg.CountIRim() > 0 && !idx->empty() && !CoversRimsNearly(rg, *poly, *idx)) {
        poly->clear();
        origin->clear();
        idx->clear();
    }
    return false;
}

// The region's triangles as the origin entries of their corners, three a
// triangle, into *out (cleared first); returns their number.
template <class T>
int TriangulateToOrigins(const CRing2D<T>& rg, bool raysFirst, int flat, std::vector<CPt2D<int>>* out,
                         bool* wholeOutline = nullptr)
{
    out->clear();
    std::vector<CPt2D<T>> poly;
    std::vector<CPt2D<int>> origin;
    std::vector<int> idx;
    TriangulateResolved(rg, raysFirst, &poly, &origin, &idx, flat, wholeOutline);
    out->reserve(idx.size());
    for (int k : idx) out->push_back(origin[static_cast<size_t>(k)]);
    return static_cast<int>(out->size());
}

} // namespace

template <class T> int CRing2D<T>::Triangulate(std::vector<CPt2D<T>>* out) const
{
    out->clear();
    Rim poly;
    std::vector<CPt2D<int>> origin;
    std::vector<int> idx;
    TriangulateResolved(*this, false, &poly, &origin, &idx, 0);
    out->reserve(idx.size());
    for (int k : idx) out->push_back(poly[static_cast<size_t>(k)]);
    return static_cast<int>(out->size() / 3);
}

template <class T> int CRing2D<T>::TriangulateIdx(std::vector<CPt2D<int>>* out) const
{
    return TriangulateToOrigins(*this, false, 0, out);
}

int TriangulateFlattenedIdx(const CRing2D<float>& rg, std::vector<CPt2D<int>>* out)
{
    return TriangulateToOrigins(rg, false, 1, out);
}

int TriangulateByRays(const CRing2D<float>& rg, std::vector<CPt2D<int>>* out, bool* usedUp)
{
    return TriangulateToOrigins(rg, true, 0, out, usedUp);
}

namespace detail {

std::uint64_t EarTests() { return t_earTests; }

} // namespace detail

template <class T> bool RimsResolved(const CRing2D<T>& rg)
{
    size_t below = 0, belowT = 0;
    CountUnresolvedSides(rg, &below, &belowT);
    return below <= kMostUnresolvedSides;
}

bool TrianglesCoverRegion(const CRing2D<float>& rg, const std::vector<CPt2D<int>>& tri)
{
    std::vector<CPt2D<float>> poly;
    std::vector<int> idx;
    poly.reserve(tri.size());
    idx.reserve(tri.size());
    for (const CPt2D<int>& o : tri) {
        const std::vector<CPt2D<float>>& rim = o.x == 0 ? rg.ORim() : rg.IRim(o.x - 1);
        idx.push_back(static_cast<int>(poly.size()));
        poly.push_back(rim[static_cast<size_t>(o.y)]);
    }
    return CoversRims(rg, poly, idx);
}

#define VOQ_TRIANGULATE_INST(T)                                                                              \
    template int TriangulatePolygon<T>(const CPt2D<T>*, int, std::vector<int>*);                             \
    template int TriangulatePolygon<T>(const CPt2D<T>*, int, std::vector<CPt2D<T>>*);                        \
    template int VertexTurn<T>(const CPt2D<T>*, const char*, int, int);                                      \
    template bool FindNeighbourOffLine<T>(const CPt2D<T>*, const char*, int, int, int, int*, int*);          \
    template bool DiagonalInCorner<T>(const CPt2D<T>*, const char*, int, int, int, int);                     \
    template bool TestEar<T>(const CPt2D<T>*, char*, int, int, int, double*);                                \
    template int CRing2D<T>::Triangulate(std::vector<CPt2D<T>>*) const;                                      \
    template int CRing2D<T>::TriangulateIdx(std::vector<CPt2D<int>>*) const;                                 \
    template bool RimsResolved<T>(const CRing2D<T>&);

VOQ_TRIANGULATE_INST(int)
VOQ_TRIANGULATE_INST(float)
VOQ_TRIANGULATE_INST(double)

} // namespace VOQ
