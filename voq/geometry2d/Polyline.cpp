#include "voq/geometry2d/Polyline.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "voq/geometry2d/Intersect.h"
#include "voq/geometry2d/Line2D.h"
#include "voq/geometry2d/detail/Arith.h"

namespace VOQ {

namespace {

using detail::Dif;
using detail::kHalfPi;
using detail::kPi;
using detail::Sq2;

} // namespace

template <class T>
void DensifyVertex(const CPt2D<T>* pts, int n, bool closed, double spacing, std::vector<CPt2D<T>>* out)
{
    out->clear();
    // A spacing of 0 would ask for endless points on every edge.
    if (n <= 0 || !(spacing > 0)) return;
    CPt2D<T> prev = closed ? pts[n - 1] : pts[0];
    int first = 0;
    if (!closed) {
        out->push_back(pts[0]);
        first = 1;
    }
    for (int i = first; i < n; ++i) {
        const CPt2D<T>& q = pts[i];
        double len = std::sqrt(Sq2(q, prev));
        double m = std::trunc(len / spacing - 0.5);
        int count = (m > 0) ? (m < 2147483647.0 ? static_cast<int>(m) : 2147483647) : 0;
        const double px = static_cast<double>(prev.x), py = static_cast<double>(prev.y);
        const double qx = static_cast<double>(q.x), qy = static_cast<double>(q.y);
        for (int k = 1; k <= count; ++k) {
            double t = static_cast<double>(k) / (static_cast<double>(count) + 1.0);
            out->push_back(
                CPt2D<T>(CoordCast<T>((1 - t) * px + t * qx), CoordCast<T>((1 - t) * py + t * qy)));
        }
        out->push_back(q);
        prev = q;
    }
}

template <class T> void ReduceVertex(std::vector<CPt2D<T>>* pts, bool closed, double angle)
{
    std::vector<CPt2D<T>>& v = *pts;
    size_t p = 0;
    while (p < v.size() && v.size() >= 3) {
        const size_t n = v.size();
        double ang;
        if (!closed && (p == 0 || p == n - 1)) {
            ang = kHalfPi;
        } else {
            const CPt2D<T>& a = v[(p + n - 1) % n];
            const CPt2D<T>& b = v[(p + 1) % n];
            const CPt2D<T>& o = v[p];
            double ux = Dif(a.x, o.x), uy = Dif(a.y, o.y), wx = Dif(b.x, o.x), wy = Dif(b.y, o.y);
            ang = std::fabs(std::atan2(ux * wy - uy * wx, ux * wx + uy * wy));
        }
        if (ang >= angle && kPi - ang >= angle) {
            ++p;
        } else {
            v.erase(v.begin() + static_cast<std::ptrdiff_t>(p));
            if (p > 0) --p;
        }
    }
}

template <class T>
void SmoothVertex(const CPt2D<T>* pts, int n, bool closed, int window, std::vector<CPt2D<T>>* out)
{
    out->clear();
    if (n <= 0) return;
    out->assign(pts, pts + n);
    if (!closed && n < 3) return;
    const int h = (std::max(window, 3) | 1) / 2;
    const int lo = closed ? 0 : 1, hi = closed ? n : n - 1;
    for (int k = lo; k < hi; ++k) {
        double sx = 0, sy = 0;
        for (long long d = -h; d <= h; ++d) {
            long long idx = k + d;
            if (closed)
                idx = ((idx % n) + n) % n;
            else
                idx = std::min<long long>(std::max<long long>(idx, 0), n - 1);
            sx += static_cast<double>(pts[idx].x);
            sy += static_cast<double>(pts[idx].y);
        }
        const double w = 2.0 * h + 1.0;
        (*out)[k] = CPt2D<T>(CoordCast<T>(sx / w), CoordCast<T>(sy / w));
    }
}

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
template <class T> bool RemoveIntsecScan(std::vector<CPt2D<T>>& v, bool closed)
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

// The same scan on a linked list of the vertices, their original indices
// keeping the order (a kept loop's closing point takes the slot after the
// loop's last vertex), with a tree of edge boxes over those indices: the
// first later edge that crosses is found by descending, left first, only
// into boxes that meet the current edge's, and a position is a count of the
// vertices still alive before it.
template <class T> class CIntsecList {
public:
    explicit CIntsecList(const std::vector<CPt2D<T>>& v)
        : m_n(static_cast<int>(v.size())), m_pt(v), m_next(v.size()), m_prev(v.size()), m_alive(v.size(), 1),
          m_count(v.size() + 1, 0)
    {
        for (int k = 0; k < m_n; ++k) {
            m_next[k] = k + 1 < m_n ? k + 1 : -1;
            m_prev[k] = k - 1;
            for (int f = k + 1; f <= m_n; f += f & -f) ++m_count[f];
        }
        m_last = m_n - 1;
        m_size = 1;
        while (m_size < m_n) m_size *= 2;
        m_box.assign(2 * static_cast<size_t>(m_size), SBox<T>());
        for (int k = 0; k + 1 < m_n; ++k) m_box[m_size + k] = SBox<T>::Of(m_pt[k], m_pt[k + 1]);
        for (int b = m_size - 1; b >= 1; --b) m_box[b] = m_box[2 * b] | m_box[2 * b + 1];
    }

    bool Run(bool closed)
    {
        int i = closed ? m_first : m_next[m_first];
        CPt2D<T> prev = closed ? m_pt[m_last] : m_pt[m_first];
        bool cut = false;
        while (i >= 0) {
            const CLine2D<T> e(prev, m_pt[i]);
            const SBox<T> eb = SBox<T>::Of(prev, m_pt[i]);
            const int skip = i == m_first ? m_prev[m_last] : -1;
            CPt2D<T> x;
            const int j = First(1, 0, m_size, i + 1, m_last - 1, skip, e, eb, &x);
            if (j < 0) {
                prev = m_pt[i];
                i = m_next[i];
                continue;
            }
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
                SetEdge(j);
                SetEdge(t);
                i = m_first;
                prev = x;
            } else {
                m_pt[i] = x;
                const int after = m_next[j];
                for (int k = m_next[i]; k != after;) k = Drop(k);
                m_next[i] = after;
                if (after >= 0) m_prev[after] = i;
                SetEdge(i);
                if (m_prev[i] >= 0) SetEdge(m_prev[i]);
            }
        }
        return cut;
    }

    void Output(std::vector<CPt2D<T>>* v) const
    {
        v->clear();
        for (int k = m_first; k >= 0; k = m_next[k]) v->push_back(m_pt[k]);
    }

private:
    // Removes vertex k from the list and the tree; returns its successor.
    int Drop(int k)
    {
        const int nx = m_next[k];
        m_alive[k] = 0;
        --m_nAlive;
        for (int f = k + 1; f <= m_n; f += f & -f) --m_count[f];
        SetBox(k, SBox<T>());
        return nx;
    }
    // Vertices alive before k.
    int Rank(int k) const
    {
        int r = 0;
        for (int f = k; f > 0; f -= f & -f) r += m_count[f];
        return r;
    }
    void SetEdge(int k) { SetBox(k, m_next[k] >= 0 ? SBox<T>::Of(m_pt[k], m_pt[m_next[k]]) : SBox<T>()); }
    void SetBox(int k, const SBox<T>& b)
    {
        int at = m_size + k;
        m_box[at] = b;
        for (at /= 2; at >= 1; at /= 2) m_box[at] = m_box[2 * at] | m_box[2 * at + 1];
    }
    // The first edge k in lo .. hi (original indices), other than skip, that
    // crosses e, searched in the tree node b covering [l, r); -1 when none.
    int First(int b, int l, int r, int lo, int hi, int skip, const CLine2D<T>& e, const SBox<T>& eb,
              CPt2D<T>* x) const
    {
        if (r <= lo || l > hi || !m_box[b].Meets(eb)) return -1;
        if (r - l == 1) {
            if (l == skip || !m_alive[l] || m_next[l] < 0) return -1;
            return Crosses(e, eb, CLine2D<T>(m_pt[l], m_pt[m_next[l]]), x) ? l : -1;
        }
        const int mid = (l + r) / 2;
        const int k = First(2 * b, l, mid, lo, hi, skip, e, eb, x);
        return k >= 0 ? k : First(2 * b + 1, mid, r, lo, hi, skip, e, eb, x);
    }

    int m_n;
    std::vector<CPt2D<T>> m_pt;
    std::vector<int> m_next, m_prev;
    std::vector<char> m_alive;
    std::vector<int> m_count; // Fenwick tree of the alive flags
    int m_nAlive = m_n;
    int m_first = 0, m_last = 0;
    int m_size = 1;
    std::vector<SBox<T>> m_box; // m_box[m_size + k]: box of the edge from k
};

// Below this many vertices the plain scan is as quick.
constexpr size_t kListFrom = 48;

template <class T> bool AllFinite(const std::vector<CPt2D<T>>& v)
{
    for (const CPt2D<T>& p : v)
        if (!std::isfinite(static_cast<double>(p.x)) || !std::isfinite(static_cast<double>(p.y)))
            return false;
    return true;
}

} // namespace

template <class T> bool RemoveIntsec(std::vector<CPt2D<T>>* pts, bool closed)
{
    std::vector<CPt2D<T>>& v = *pts;
    if (v.empty()) return false;
    // Non-finite coordinates make every box test meaningless: the plain scan.
    if (v.size() < kListFrom || !AllFinite(v)) return RemoveIntsecScan(v, closed);
    CIntsecList<T> list(v);
    if (!list.Run(closed)) return false;
    list.Output(&v);
    return true;
}

template <class T> void RemoveSpike(std::vector<CPt2D<T>>* pts, int window)
{
    std::vector<CPt2D<T>>& v = *pts;
    if (v.size() < 4) return;
    int c = std::min(window, static_cast<int>(v.size()) / 2);
    int i = 0;
    while (i < static_cast<int>(v.size())) {
        const int s = static_cast<int>(v.size());
        const int next = (i + 1) % s;
        int g = next;
        if (c >= 1) {
            double best = std::numeric_limits<double>::infinity();
            for (int k = 1; k <= c; ++k) {
                int idx = (i + k) % s;
                double d = Sq2(v[i], v[idx]);
                if (d <= best) {
                    best = d;
                    g = idx;
                }
            }
        }
        if (g != next) {
            if (g > i) {
                v.erase(v.begin() + i + 1, v.begin() + g);
            } else {
                // The window wrapped: drop the tail after i and the head
                // before g; i is then the last vertex and the scan ends.
                v.erase(v.begin() + i + 1, v.end());
                v.erase(v.begin(), v.begin() + g);
                return;
            }
            if (v.size() < 4) return;
            c = std::min(c, static_cast<int>(v.size()) / 2);
        }
        ++i;
    }
}

template void DensifyVertex<float>(const CPt2D<float>*, int, bool, double, std::vector<CPt2D<float>>*);
template void ReduceVertex<int>(std::vector<CPt2D<int>>*, bool, double);
template void ReduceVertex<float>(std::vector<CPt2D<float>>*, bool, double);
template void ReduceVertex<double>(std::vector<CPt2D<double>>*, bool, double);
template void SmoothVertex<float>(const CPt2D<float>*, int, bool, int, std::vector<CPt2D<float>>*);
template void SmoothVertex<double>(const CPt2D<double>*, int, bool, int, std::vector<CPt2D<double>>*);
template bool RemoveIntsec<int>(std::vector<CPt2D<int>>*, bool);
template bool RemoveIntsec<float>(std::vector<CPt2D<float>>*, bool);
template bool RemoveIntsec<double>(std::vector<CPt2D<double>>*, bool);
template void RemoveSpike<double>(std::vector<CPt2D<double>>*, int);

} // namespace VOQ
