#include "voq/region2d/Bridge.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "voq/geometry2d/Distance.h"
#include "voq/geometry2d/Intersect.h"
#include "voq/geometry2d/detail/Arith.h"
#include "voq/region2d/RgPosition.h"

namespace VOQ {

namespace {

// A scan pass that needs more line pairs than this is given up: w is then
// tiny against the regions' extent and the work would have no useful end.
constexpr double kMaxLinePairs = 1000000.0;
constexpr double kOneDegree = 0.017453292519943295;

template <class T> CPt2D<double> Mid(const CPt2D<T>& a, const CPt2D<T>& b)
{
    return CPt2D<double>((static_cast<double>(a.x) + b.x) * 0.5, (static_cast<double>(a.y) + b.y) * 0.5);
}

// The rim a record names, or null when the record names none.
template <class T>
const std::vector<CPt2D<T>>* RecordRim(const std::vector<CRing2D<T>>& regions, const SIntsec<T>& r)
{
    if (r.nObj < 0 || static_cast<size_t>(r.nObj) >= regions.size()) return nullptr;
    const CRing2D<T>& rg = regions[static_cast<size_t>(r.nObj)];
    if (r.nRim < 0) return &rg.ORim();
    if (r.nRim >= rg.CountIRim()) return nullptr;
    return &rg.IRim(r.nRim);
}

// The rim edge starting at vertex e, closing back to vertex 0 after the last.
template <class T> bool RimEdge(const std::vector<CPt2D<T>>& rim, int e, CLine2D<T>* edge)
{
    const int n = static_cast<int>(rim.size());
    if (e < 0 || e >= n) return false;
    *edge = CLine2D<T>(rim[static_cast<size_t>(e)], rim[static_cast<size_t>(e + 1 < n ? e + 1 : 0)]);
    return true;
}

// Edge index k of a rim of n vertices after the rim's vertex order is reversed.
int ReversedEdge(int k, int n)
{
    const int r = n - 2 - k;
    return r < 0 ? n - 1 : r;
}

// The line a x + b y = c through two distinct points.
template <class T> void LineThrough(const CPt2D<T>& p1, const CPt2D<T>& p2, double* a, double* b, double* c)
{
    const double x1 = p1.x, y1 = p1.y, x2 = p2.x, y2 = p2.y;
    *a = y2 - y1;
    *b = x1 - x2;
    *c = x1 * y2 - x2 * y1;
    if (*c == 0) {
        if (x2 == 0 && y2 == 0) {
            *a = -y1;
            *b = x1;
        } else {
            *a = -y2;
            *b = x2;
        }
    }
}

// Cuts a rim opened at the strip: vertex `from` becomes vertex 0, the rim runs
// forward to the edge holding the other record (index k after the turn) and
// ends there; its two ends become the two records' points.
template <class T> void OpenRim(std::vector<CPt2D<T>>* rim, SIntsec<T>* start, SIntsec<T>* end)
{
    const int n = static_cast<int>(rim->size());
    std::rotate(rim->begin(), rim->begin() + start->nEdge, rim->end());
    int k = end->nEdge - start->nEdge;
    if (k < 0) k += n;
    end->nEdge = k;
    start->nEdge = 0;
    if (k > 0)
        rim->resize(static_cast<size_t>(k) + 1);
    else
        rim->push_back((*rim)[0]);
    (*rim)[0] = start->pt;
    rim->push_back(end->pt);
}

// Answers ClosestEdgePoint on one closed rim for many query points, with the
// same result (the first edge of least distance, vertex 0 unless an edge is
// nearer than it), without measuring every edge for every query: edges are
// binned by their boxes on a grid and only bins near the query are measured.
// Joined rims grow with every bridge, and each join refreshes the edge index
// of every record on the rim.
template <class T> class CEdgeIndex {
public:
    explicit CEdgeIndex(const std::vector<CPt2D<T>>& rim) : m_rim(rim), m_n(static_cast<int>(rim.size()))
    {
        if (m_n < 2) return;
        double x0 = rim[0].x, y0 = rim[0].y, x1 = x0, y1 = y0;
        for (const CPt2D<T>& p : rim) {
            x0 = std::min<double>(x0, p.x);
            y0 = std::min<double>(y0, p.y);
            x1 = std::max<double>(x1, p.x);
            y1 = std::max<double>(y1, p.y);
        }
        if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return;
        const int side = std::max(1, std::min(1024, static_cast<int>(std::sqrt(static_cast<double>(m_n)))));
        m_x0 = x0;
        m_y0 = y0;
        m_cell = std::max((x1 - x0), (y1 - y0)) / side;
        if (!(m_cell > 0)) m_cell = 1;
        m_nx = std::min(side, static_cast<int>((x1 - x0) / m_cell) + 1);
        m_ny = std::min(side, static_cast<int>((y1 - y0) / m_cell) + 1);
        m_bins.assign(static_cast<size_t>(m_nx) * m_ny, {});
        for (int i = 0; i < m_n; ++i) {
            const CPt2D<T>&a = rim[static_cast<size_t>(i)],
                  &b = rim[static_cast<size_t>(i + 1 < m_n ? i + 1 : 0)];
            const int cx0 = Cx(std::min<double>(a.x, b.x)), cx1 = Cx(std::max<double>(a.x, b.x));
            const int cy0 = Cy(std::min<double>(a.y, b.y)), cy1 = Cy(std::max<double>(a.y, b.y));
            if (static_cast<long long>(cx1 - cx0 + 1) * (cy1 - cy0 + 1) > 64) {
                m_wide.push_back(i);
                continue;
            }
            for (int cy = cy0; cy <= cy1; ++cy)
                for (int cx = cx0; cx <= cx1; ++cx) m_bins[static_cast<size_t>(cy) * m_nx + cx].push_back(i);
        }
        m_ok = true;
    }

    int Closest(const CPt2D<T>& q) const
    {
        CPt2D<T> foot;
        double dist;
        if (!m_ok || !std::isfinite(static_cast<double>(q.x)) || !std::isfinite(static_cast<double>(q.y)))
            return ClosestEdgePoint(m_rim.data(), m_n, true, q, &foot, &dist);
        double best = Distance(q, m_rim[0]);
        int bestIdx = -1; // -1: vertex 0 so far
        auto measure = [&](int i) {
            const CLine2D<T> e(m_rim[static_cast<size_t>(i)],
                               m_rim[static_cast<size_t>(i + 1 < m_n ? i + 1 : 0)]);
            const double d = DistPtSeg(q, e, &foot);
            if (d < best || (d == best && bestIdx >= 0 && i < bestIdx)) {
                best = d;
                bestIdx = i;
            }
        };
        for (int i : m_wide) measure(i);
        const int qx = Cx(q.x), qy = Cy(q.y);
        // Rings of bins around the query's bin; a ring whose nearest point lies
        // farther than the best distance (with a margin for rounding) can hold
        // no nearer or equally near edge.
        for (int r = 0;; ++r) {
            const double reach = (r - 1) * m_cell;
            if (r > 0 && reach > best * (1 + 1e-9) + 1e-300) break;
            if (qx - r < 0 && qy - r < 0 && qx + r >= m_nx && qy + r >= m_ny) break;
            for (int cy = qy - r; cy <= qy + r; ++cy) {
                if (cy < 0 || cy >= m_ny) continue;
                const bool rowEdge = cy == qy - r || cy == qy + r;
                for (int cx = qx - r; cx <= qx + r; cx += (rowEdge || r == 0) ? 1 : 2 * r) {
                    if (cx < 0 || cx >= m_nx) continue;
                    for (int i : m_bins[static_cast<size_t>(cy) * m_nx + cx]) measure(i);
                }
            }
        }
        // An edge is measured once per bin it lies in; the first of equally
        // near edges wins as in a plain walk, and vertex 0 wins over edges no
        // nearer than it.
        return bestIdx < 0 ? 0 : bestIdx;
    }

private:
    static int Bin(double v, double origin, double cell, int count)
    {
        const double c = std::floor((v - origin) / cell);
        return c <= 0 ? 0 : c >= count - 1 ? count - 1 : static_cast<int>(c);
    }
    int Cx(double x) const { return Bin(x, m_x0, m_cell, m_nx); }
    int Cy(double y) const { return Bin(y, m_y0, m_cell, m_ny); }

    const std::vector<CPt2D<T>>& m_rim;
    int m_n;
    bool m_ok = false;
    double m_x0 = 0, m_y0 = 0, m_cell = 1;
    int m_nx = 1, m_ny = 1;
    std::vector<std::vector<int>> m_bins;
    std::vector<int> m_wide;
};

} // namespace

// ------------------------------------------------------------------ SBri

template <class T>
CBridge<T>::SBri::SBri(const std::vector<CRing2D<T>>* regions, const SIntsec<T>* a, const SIntsec<T>* b)
{
    x[0] = a[0];
    x[1] = b[0];
    x[2] = a[1];
    x[3] = b[1];
    const double m = LenOfLongSide();
    q = 1.0 / m;
    if (x[0].nEdge != x[1].nEdge || x[2].nEdge != x[3].nEdge || !regions) return;
    const std::vector<CPt2D<T>>* rim1 = RecordRim(*regions, x[0]);
    const std::vector<CPt2D<T>>* rim2 = RecordRim(*regions, x[2]);
    CLine2D<T> e1, e2;
    if (!rim1 || !rim2 || !RimEdge(*rim1, x[0].nEdge, &e1) || !RimEdge(*rim2, x[2].nEdge, &e2)) return;
    const double l1 = e1.Length(), l2 = e2.Length();
    const double d1 = Distance(Mid(x[0].pt, x[1].pt), Mid(e1.start, e1.end));
    const double d2 = Distance(Mid(x[2].pt, x[3].pt), Mid(e2.start, e2.end));
    q = std::min(l1, l2) / (m * (1 + d1 / l1 + d2 / l2));
}

template <class T> double CBridge<T>::SBri::LenOfLongSide() const
{
    return std::max(Distance(x[0].pt, x[2].pt), Distance(x[1].pt, x[3].pt));
}

template <class T> bool CBridge<T>::SBri::Intsec(const SBri& o) const
{
    // Sides that meet share a point, so their boxes overlap: a cheap test
    // first, since every applied bridge is tested against every candidate.
    auto lo = [](const SIntsec<T>* r, bool y) {
        double v = y ? r[0].pt.y : r[0].pt.x;
        for (int k = 1; k < 4; ++k) v = std::min<double>(v, y ? r[k].pt.y : r[k].pt.x);
        return v;
    };
    auto hi = [](const SIntsec<T>* r, bool y) {
        double v = y ? r[0].pt.y : r[0].pt.x;
        for (int k = 1; k < 4; ++k) v = std::max<double>(v, y ? r[k].pt.y : r[k].pt.x);
        return v;
    };
    if (hi(x, false) < lo(o.x, false) || hi(o.x, false) < lo(x, false) || hi(x, true) < lo(o.x, true) ||
        hi(o.x, true) < lo(x, true))
        return false;
    const CLine2D<T> s[2] = {CLine2D<T>(x[0].pt, x[2].pt), CLine2D<T>(x[1].pt, x[3].pt)};
    const CLine2D<T> t[2] = {CLine2D<T>(o.x[0].pt, o.x[2].pt), CLine2D<T>(o.x[1].pt, o.x[3].pt)};
    for (const CLine2D<T>& a : s)
        for (const CLine2D<T>& b : t)
            if (IntsecSegSeg(a, b) > 0) return true;
    return false;
}

// ------------------------------------------------------------------ search

template <class T> int CBridge<T>::Gen(std::vector<CRing2D<T>>* regions, double w, double L)
{
    if (!(L > 0) || !(w > 0) || !regions || regions->empty()) return 0;
    m_pRegions = regions;
    m_dW = w;
    m_dL = L;
    m_rc = CRect<T>();
    m_vRc.assign(regions->size(), CRect<T>());
    m_vBri.clear();

    for (size_t i = 0; i < regions->size(); ++i) {
        const CRect<T> rc = (*regions)[i].BoundingRect();
        m_vRc[i] = rc;
        if (!(rc.left < rc.right && rc.top < rc.bottom)) continue;
        if (!(m_rc.left < m_rc.right && m_rc.top < m_rc.bottom)) {
            m_rc = rc;
        } else {
            m_rc.left = std::min(m_rc.left, rc.left);
            m_rc.top = std::min(m_rc.top, rc.top);
            m_rc.right = std::max(m_rc.right, rc.right);
            m_rc.bottom = std::max(m_rc.bottom, rc.bottom);
        }
    }

    if (ScanForBridge() == 0) return 0;
    ApplyBridge();

    for (size_t i = regions->size(); i-- > 0;)
        if ((*regions)[i].ORim().empty()) regions->erase(regions->begin() + static_cast<std::ptrdiff_t>(i));
    return 0;
}

template <class T> int CBridge<T>::ScanForBridge()
{
    if (!m_pRegions) return 0;
    const std::vector<CRing2D<T>>& regions = *m_pRegions;
    const double w = m_dW;
    const double left = m_rc.left, top = m_rc.top, right = m_rc.right, bottom = m_rc.bottom;
    if (!(left + 2 * w < right - 2 * w) || !(top + 2 * w < bottom - 2 * w)) return 0;
    if ((bottom - top - 6 * w) / (2 * w) > kMaxLinePairs ||
        (right - left - 6 * w) / (2 * w) > kMaxLinePairs) {
        m_vBri.clear();
        return 0;
    }

    std::vector<SIntsec<T>> a, b, xs;
    // One pass: line pairs at lo + 3w + 2kw -/+ w/2, counted from an integer so
    // that a w small against the coordinates still moves the lines on.
    auto pass = [&](bool horizontal, double lo, double hi) {
        for (long long k = 0;; ++k) {
            const double p = lo + 3 * w + 2 * static_cast<double>(k) * w;
            if (!(p + w <= hi - 2 * w)) break;
            const double p1 = p - w / 2, p2 = p + w / 2;
            a.clear();
            b.clear();
            for (size_t i = 0; i < regions.size(); ++i) {
                const CRect<T>& rc = m_vRc[i];
                const double near = horizontal ? rc.top : rc.left;
                const double far = horizontal ? rc.bottom : rc.right;
                // A line wholly past a region meets none of its rims: skip the
                // crossing search there (records come out the same).
                if (p1 > near && p1 <= far) {
                    IntsecLnRg(horizontal ? 0.0 : 1.0, horizontal ? 1.0 : 0.0, p1, regions[i], &xs);
                    for (SIntsec<T>& r : xs) r.nObj = static_cast<int>(i);
                    a.insert(a.end(), xs.begin(), xs.end());
                }
                if (far > p2 && p2 >= near) {
                    IntsecLnRg(horizontal ? 0.0 : 1.0, horizontal ? 1.0 : 0.0, p2, regions[i], &xs);
                    for (SIntsec<T>& r : xs) r.nObj = static_cast<int>(i);
                    b.insert(b.end(), xs.begin(), xs.end());
                }
            }
            if (horizontal) {
                std::stable_sort(a.begin(), a.end(), typename SIntsec<T>::CmpX());
                std::stable_sort(b.begin(), b.end(), typename SIntsec<T>::CmpX());
            } else {
                std::stable_sort(a.begin(), a.end(), typename SIntsec<T>::CmpY());
                std::stable_sort(b.begin(), b.end(), typename SIntsec<T>::CmpY());
            }
            RemoveUnfeasible(&a);
            RemoveUnfeasible(&b);
            PairUp(&a, &b, horizontal);
        }
    };
    pass(true, top, bottom);
    pass(false, left, right);

    std::stable_sort(m_vBri.begin(), m_vBri.end(), SBri::CmpQ);
    return static_cast<int>(m_vBri.size());
}

template <class T> void CBridge<T>::RemoveUnfeasible(std::vector<SIntsec<T>>* v)
{
    // One forward sweep with the same steps as removing from the list in place:
    // `cur` is the record at the current index, the next one is read on demand.
    std::vector<SIntsec<T>> out;
    out.reserve(v->size());
    bool haveCur = false;
    SIntsec<T> cur;
    size_t j = 0;
    const size_t n = v->size();
    for (;;) {
        if (!haveCur) {
            if (j >= n) break;
            cur = (*v)[j++];
            haveCur = true;
        }
        if (j >= n) break;
        const SIntsec<T>& next = (*v)[j++];
        if (cur.nObj != next.nObj) {
            out.push_back(cur);
            out.push_back(next);
            haveCur = false;
        } else if (cur.nRim == -1 || next.nRim == -1) {
            cur = next; // drop the current record alone
        } else {
            haveCur = false; // both on holes of one region: drop both
        }
    }
    // A record left over would make the count odd: it goes.
    v->swap(out);
}

template <class T>
void CBridge<T>::PairUp(std::vector<SIntsec<T>>* pa, std::vector<SIntsec<T>>* pb, bool horizontal)
{
    const std::vector<SIntsec<T>>& a = *pa;
    const std::vector<SIntsec<T>>& b = *pb;
    size_t ia = 0, ib = 0;
    while (ia + 1 < a.size() && ib + 1 < b.size()) {
        if (a[ia].nObj == b[ib].nObj && a[ia].nRim == b[ib].nRim && a[ia + 1].nObj == b[ib + 1].nObj &&
            a[ia + 1].nRim == b[ib + 1].nRim) {
            if (a[ia].nRim == -1 || a[ia + 1].nRim == -1) {
                SBri c(m_pRegions, &a[ia], &b[ib]);
                // Regions touching on both lines give a strip of no width: no bridge.
                if (c.LenOfLongSide() > 0 && std::isfinite(c.q)) m_vBri.push_back(c);
            }
            ia += 2;
            ib += 2;
        } else {
            const double ca = horizontal ? a[ia + 1].pt.x : a[ia + 1].pt.y;
            const double cb = horizontal ? b[ib + 1].pt.x : b[ib + 1].pt.y;
            if (cb > ca)
                ia += 2;
            else
                ib += 2;
        }
    }
    pa->clear();
    pb->clear();
}

// ------------------------------------------------------------------ application

template <class T> std::vector<CPt2D<T>>* CBridge<T>::RimOf(const SIntsec<T>& r)
{
    return const_cast<std::vector<CPt2D<T>>*>(RecordRim(*m_pRegions, r));
}

template <class T> void CBridge<T>::ApplyBridge()
{
    while (!m_vBri.empty()) {
        SBri c = m_vBri.back();
        m_vBri.pop_back();
        if (c.x[0].nObj == c.x[2].nObj) continue;
        if (c.LenOfLongSide() > m_dL) continue;
        std::vector<CPt2D<T>>* first = RimOf(c.x[0]);
        std::vector<CPt2D<T>>* second = RimOf(c.x[2]);
        if (!first || !second || first->empty() || second->empty()) continue;
        JoinRim(first, second, c.x);
        Update(*first, c.x[0].nObj, c.x[2].nObj, c.x[0].nRim, c.x[2].nRim);
        m_vBri.erase(
            std::remove_if(m_vBri.begin(), m_vBri.end(), [&c](const SBri& o) { return c.Intsec(o); }),
            m_vBri.end());
    }
}

template <class T>
void CBridge<T>::JoinRim(std::vector<CPt2D<T>>* first, std::vector<CPt2D<T>>* second, SIntsec<T>* r)
{
    const int n = static_cast<int>(first->size());
    const int m = static_cast<int>(second->size());
    CLine2D<T> e1, e2;
    if (!RimEdge(*first, r[0].nEdge, &e1) || !RimEdge(*second, r[2].nEdge, &e2) || r[1].nEdge < 0 ||
        r[1].nEdge >= n || r[3].nEdge < 0 || r[3].nEdge >= m)
        return;

    const double dx = static_cast<double>(r[2].pt.x) - r[0].pt.x;
    const double dy = static_cast<double>(r[2].pt.y) - r[0].pt.y;
    const bool horizontal = dx > dy;

    // The first rim's crossed edge must run towards smaller y (x), the second
    // rim's towards larger y (x), so that the joined rim keeps one direction.
    if (horizontal ? e1.end.y > e1.start.y : e1.end.x > e1.start.x) {
        std::reverse(first->begin(), first->end());
        r[0].nEdge = ReversedEdge(r[0].nEdge, n);
        r[1].nEdge = ReversedEdge(r[1].nEdge, n);
    }
    if (horizontal ? e2.start.y > e2.end.y : e2.start.x > e2.end.x) {
        std::reverse(second->begin(), second->end());
        r[2].nEdge = ReversedEdge(r[2].nEdge, m);
        r[3].nEdge = ReversedEdge(r[3].nEdge, m);
    }

    NormalToEdge(horizontal, e1, e2, r);

    OpenRim(first, &r[0], &r[1]);
    OpenRim(second, &r[3], &r[2]);
    first->insert(first->end(), second->begin(), second->end());
    second->clear();
}

template <class T> void CBridge<T>::NormalToEdge(bool horizontal, CLine2D<T> e1, CLine2D<T> e2, SIntsec<T>* r)
{
    if (r[0].nEdge != r[1].nEdge || r[2].nEdge != r[3].nEdge) return;

    // Each edge's lean away from the direction normal to the strip.
    auto tilt = [horizontal](const CLine2D<T>& e) {
        double g =
            std::atan2(-(static_cast<double>(e.end.y) - e.start.y), static_cast<double>(e.end.x) - e.start.x);
        if (horizontal)
            g = g >= 0 ? g - detail::kPi / 2 : g + detail::kPi / 2;
        else if (g > detail::kPi / 2)
            g -= detail::kPi;
        else if (g < -detail::kPi / 2)
            g += detail::kPi;
        return g;
    };
    const double theta = (tilt(e1) + tilt(e2)) / 2;
    if (!(std::fabs(theta) > kOneDegree)) return;
    double t = std::fmod(theta, detail::kTwoPi);
    if (t < 0) t += detail::kTwoPi;

    // Turns one long side about its midpoint and crosses both edges with it.
    auto side = [&](const CPt2D<T>& s, const CPt2D<T>& e, CPt2D<T>* on1, CPt2D<T>* on2) {
        const CPt2D<double> mid = Mid(s, e);
        const CPt2D<T> c(static_cast<T>(mid.x), static_cast<T>(mid.y));
        CPt2D<T> p = s, q = e;
        p.Rotate(t, c);
        q.Rotate(t, c);
        if (p == q) return false;
        double a, b, cc;
        LineThrough(p, q, &a, &b, &cc);
        const int k1 = IntsecSegLnEqu(e1, a, b, cc, on1);
        const int k2 = IntsecSegLnEqu(e2, a, b, cc, on2);
        auto found = [](int k) { return k == 1 || k == 3 || k == 5; };
        return found(k1) && found(k2);
    };
    CPt2D<T> p1, p2, p3, p4;
    if (!side(r[0].pt, r[2].pt, &p1, &p2)) return;
    if (!side(r[1].pt, r[3].pt, &p3, &p4)) return;
    r[0].pt = p1;
    r[1].pt = p3;
    r[2].pt = p2;
    r[3].pt = p4;
}

template <class T> void CBridge<T>::Update(const std::vector<CPt2D<T>>& rim, int i, int j, int ri, int rj)
{
    std::vector<CRing2D<T>>& regions = *m_pRegions;
    if (!rim.empty()) {
        const CEdgeIndex<T> index(rim);
        for (SBri& c : m_vBri)
            for (SIntsec<T>& x : c.x)
                if ((x.nObj == i && x.nRim == ri) || (x.nObj == j && x.nRim == rj))
                    x.nEdge = index.Closest(x.pt);
    }

    // Hand the holes over to the absorbing region and renumber the records.
    auto merge = [&](int from, int into, int rimOfOuter) {
        const int c = regions[static_cast<size_t>(into)].CountIRim();
        regions[static_cast<size_t>(into)].AddIRim(&regions[static_cast<size_t>(from)].AllIRim());
        for (SBri& b : m_vBri)
            for (SIntsec<T>& x : b.x)
                if (x.nObj == from) {
                    x.nObj = into;
                    x.nRim = x.nRim < 0 ? rimOfOuter : x.nRim + c;
                }
    };
    if (ri < 0 && rj < 0) {
        merge(j, i, -1);
    } else if (ri >= 0 && rj < 0) {
        merge(j, i, ri);
    } else if (ri < 0 && rj >= 0) {
        // The joined rim takes the place of the hole it was joined to.
        regions[static_cast<size_t>(i)].ORim().swap(regions[static_cast<size_t>(j)].IRim(rj));
        merge(i, j, rj);
    }
}

template class CBridge<double>;

} // namespace VOQ
