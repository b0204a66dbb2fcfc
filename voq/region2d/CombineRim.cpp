#include "voq/region2d/CombineRim.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <type_traits>
#include <vector>

#include "voq/foundation/KDTree.h"
#include "voq/geometry2d/Distance.h"
#include "voq/geometry2d/Line2D.h"
#include "voq/geometry2d/detail/Arith.h"
#include "voq/region2d/Area2.h"
#include "voq/region2d/RingCut.h"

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

// (a1 - a0) . (b1 - b0)
template <class T>
inline double Dot(const CPt2D<T>& a0, const CPt2D<T>& a1, const CPt2D<T>& b0, const CPt2D<T>& b1)
{
    return Dif(a1.x, a0.x) * Dif(b1.x, b0.x) + Dif(a1.y, a0.y) * Dif(b1.y, b0.y);
}

// Squared distance formed in T: single precision for float; for int in 64
// bits, falling back to double only where even that could overflow.
template <class T> inline double Dist2InT(const CPt2D<T>& a, const CPt2D<T>& b)
{
    const T dx = a.x - b.x, dy = a.y - b.y;
    return static_cast<double>(dx * dx + dy * dy);
}
template <> inline double Dist2InT<int>(const CPt2D<int>& a, const CPt2D<int>& b)
{
    const long long dx = static_cast<long long>(a.x) - b.x, dy = static_cast<long long>(a.y) - b.y;
    const long long lim = 1LL << 31;
    if (dx < lim && dx > -lim && dy < lim && dy > -lim) return static_cast<double>(dx * dx + dy * dy);
    return static_cast<double>(dx) * static_cast<double>(dx) +
           static_cast<double>(dy) * static_cast<double>(dy);
}

inline double SignOf(double v) { return v > 0 ? 1.0 : (v < 0 ? -1.0 : 0.0); }

template <class T> inline T PlusOne(T v) { return v + 1; }
template <> inline int PlusOne<int>(int v) { return v < std::numeric_limits<int>::max() ? v + 1 : v; }

template <class T> int Count(const std::vector<CPt2D<T>>& v, const CPt2D<T>& p)
{
    return static_cast<int>(std::count(v.begin(), v.end(), p));
}

// Common start of both methods: the outer rim alone with its origin entries.
// Returns true when there are inner rims to join, with the outer rim's
// orientation sign in *s.
template <class T>
bool StartJoin(const CRing2D<T>& rg, std::vector<CPt2D<T>>* pts, std::vector<CPt2D<int>>* origin, double* s)
{
    *pts = rg.ORim();
    const int n = static_cast<int>(pts->size());
    origin->resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) (*origin)[i] = CPt2D<int>(0, i);
    if (n == 0) return false;
    *s = SignOf(Area2(pts->data(), n));
    return *s != 0 && rg.CountIRim() > 0;
}

// Splices inner rim h into the polygon at polygon vertex v with rim vertex j.
template <class T>
void Splice(const CRing2D<T>& rg, int h, int v, int j, double s, std::vector<CPt2D<T>>* pts,
            std::vector<CPt2D<int>>* origin)
{
    std::vector<CPt2D<T>> hole = rg.IRim(h);
    const int m = static_cast<int>(hole.size());
    std::vector<CPt2D<int>> horg(static_cast<size_t>(m));
    for (int k = 0; k < m; ++k) horg[k] = CPt2D<int>(h + 1, k);
    if (Area2(hole.data(), m) * s > 0) {
        std::reverse(hole.begin(), hole.end());
        std::reverse(horg.begin(), horg.end());
        j = m - 1 - j;
    }
    auto splice = [v, j](auto& poly, const auto& rim) {
        std::remove_reference_t<decltype(poly)> r;
        r.reserve(poly.size() + rim.size() + 2);
        r.insert(r.end(), poly.begin(), poly.begin() + v + 1);
        r.insert(r.end(), rim.begin() + j, rim.end());
        r.insert(r.end(), rim.begin(), rim.begin() + j + 1);
        r.push_back(poly[static_cast<size_t>(v)]);
        r.insert(r.end(), poly.begin() + v + 1, poly.end());
        poly.swap(r);
    };
    splice(*pts, hole);
    splice(*origin, horg);
}

// Picks, among the occurrences of the polygon vertex pts[*iv], the first whose
// corner holds q. False when none does or the polygon around it is
// degenerate.
template <class T>
bool ChooseOccurrence(const std::vector<CPt2D<T>>& pts, const CPt2D<T>& q, double s, int* iv)
{
    const int n = static_cast<int>(pts.size());
    if (n < 3) return false;
    const CPt2D<T> v = pts[*iv];
    for (int k = 0; k < n; ++k) {
        if (pts[k] != v) continue;
        int ip = -1;
        for (int t = 1; t <= n - 2; ++t) {
            const int i = (k - t + n) % n;
            if (pts[i] != v) {
                ip = i;
                break;
            }
        }
        if (ip < 0) return false;
        const CPt2D<T> prev = pts[ip];
        CPt2D<T> cur = v, nxt = v;
        double turn = 0;
        for (int t = 1; t <= n - 2; ++t) {
            nxt = pts[(k + t) % n];
            turn = Cross(prev, nxt, prev, cur);
            if (turn != 0) break;
            cur = nxt;
        }
        if (turn == 0) return false;
        const double d = Cross(prev, q, prev, cur) * s;
        const double e = Cross(q, nxt, q, cur) * s;
        const bool ok = turn * s > 0 ? (d > 0 && e > 0) : (d > 0 || e > 0);
        if (ok) {
            *iv = k;
            return true;
        }
    }
    return false;
}

} // namespace

template <class T>
double ClosestPointPair(const CPt2D<T>* a, int na, const CPt2D<T>* b, int nb, int* ia, int* ib)
{
    double best = std::numeric_limits<double>::max();
    if (na < 0) na = 0;
    if (nb < 0) nb = 0;
    const bool overA = na > nb;
    const CPt2D<T>* tp = overA ? a : b;
    const CPt2D<T>* qp = overA ? b : a;
    const int tn = overA ? na : nb, qn = overA ? nb : na;
    if (qn == 0) return best;
    std::unique_ptr<CKDNode<T, 2>> root(ConstructKDTree(tp, tn));
    for (int k = 0; k < qn; ++k) {
        const T q[2] = {qp[k].x, qp[k].y};
        const CKDNode<T, 2>* node = static_cast<const CKDNode<T, 2>*>(root.get())->ClosestNode(q);
        const double d = Dist2InT(qp[k], CPt2D<T>(node->m_pt[0], node->m_pt[1]));
        if (d < best) {
            best = d;
            *ia = overA ? node->m_nId : k;
            *ib = overA ? k : node->m_nId;
        }
    }
    return best;
}

template <class T> void CRing2D<T>::CombineRim(Rim* pts, std::vector<CPt2D<int>>* origin) const
{
    try {
        if (!CombineRim_Algo1(pts, origin)) CombineRim_Algo2(pts, origin);
    } catch (...) {
        pts->clear();
        origin->clear();
    }
}

template <class T> bool CRing2D<T>::CombineRim_Algo1(Rim* pts, std::vector<CPt2D<int>>* origin) const
{
    double s = 0;
    if (!StartJoin(*this, pts, origin, &s)) return true;
    const int nh = CountIRim();
    CRing2D<T> work(*this);
    std::vector<bool> joined(static_cast<size_t>(nh), false);
    Rim left, scratch;
    for (int pass = 0; pass < nh; ++pass) {
        left.clear();
        for (int h = 0; h < nh; ++h)
            if (!joined[h]) left.insert(left.end(), m_irim[h].begin(), m_irim[h].end());
        if (left.empty()) return true;

        int iv = -1, il = -1;
        ClosestPointPair(pts->data(), static_cast<int>(pts->size()), left.data(),
                         static_cast<int>(left.size()), &iv, &il);
        // Only coordinates that compare with nothing (NaN) leave no pair.
        if (iv < 0 || il < 0) return false;
        int h = 0, j = il;
        for (; h < nh; ++h) {
            if (joined[h]) continue;
            const int m = static_cast<int>(m_irim[h].size());
            if (j < m) break;
            j -= m;
        }
        const CPt2D<T> q = m_irim[h][j];
        if (Count(m_irim[h], q) > 1) return false;
        if (Count(*pts, (*pts)[iv]) > 1 && !ChooseOccurrence(*pts, q, s, &iv)) return false;
        if (IntsecLnRg(CLine2D<T>((*pts)[iv], q), work, &scratch, nullptr) > 0) return false;

        Splice(*this, h, iv, j, s, pts, origin);
        work.ORim() = *pts;
        work.IRim(h).clear();
        joined[h] = true;
    }
    return true;
}

template <class T> void CRing2D<T>::CombineRim_Algo2(Rim* pts, std::vector<CPt2D<int>>* origin) const
{
    double s = 0;
    if (!StartJoin(*this, pts, origin, &s)) return;
    const int nh = CountIRim();
    std::vector<bool> joined(static_cast<size_t>(nh), false);
    const CRect<T> rc = BoundingRect();
    // In double, so that the bound stays below the left edge for any float.
    const double start = static_cast<double>(rc.left) - 1;
    const T right = PlusOne(rc.right);
    Rim xp;
    std::vector<int> xe;
    const double kTwoPi = 6.283185307179586;

    for (int pass = 0; pass < nh; ++pass) {
        double best = start;
        int o = -1, j = -1;
        for (int h = 0; h < nh; ++h) {
            if (joined[h]) continue;
            const Rim& r = m_irim[h];
            for (int k = 0; k < static_cast<int>(r.size()); ++k) {
                if (static_cast<double>(r[k].x) > best) {
                    best = static_cast<double>(r[k].x);
                    o = h;
                    j = k;
                }
            }
        }
        // No rim left with a vertex: nothing more can be joined, and no rim
        // may be spliced twice.
        if (o < 0) return;
        const CPt2D<T> mv = m_irim[o][j];
        const Rim& p = *pts;
        const int n = static_cast<int>(p.size());
        const int cnt = IntsecHLnPy(mv.x, right, mv.y, p.data(), n, true, &xp, &xe);
        if (cnt == 0) {
            joined[o] = true;
            continue;
        }

        CPt2D<T> ip = xp[0];
        int c = xe[0], e = (c + 1) % n, b = (c - 1 + n) % n;
        for (int x = 1; x < cnt; ++x) {
            const CPt2D<T> xpt = xp[x];
            const int k = xe[x], kn = (k + 1) % n, kb = (k - 1 + n) % n;
            bool take = false;
            if (p[c] == p[kn] && p[e] == p[k]) {
                // The same edge run the other way, as along a bridge: take
                // the side that faces M.
                const double t = Cross(p[e], p[c], p[e], mv);
                take = t != 0 ? t * s < 0 : xpt.x < ip.x;
            } else if (ip == p[c] && p[k] == p[c]) {
                // Two edges leave the point the ray meets.
                const double u = Cross(p[c], p[e], p[c], mv);
                if (u * s > 0) {
                    if (p[b] == p[kn])
                        take = Cross(p[c], p[kn], p[c], xpt) * s < 0;
                    else if (p[e] == p[kb])
                        take = Cross(p[e], p[c], p[e], xpt) * s < 0;
                } else if (Cross(p[c], p[kn], p[c], xpt) * s < 0) {
                    const double a1 = std::fabs(std::atan2(Cross(mv, ip, mv, p[e]), Dot(mv, ip, mv, p[e])));
                    const double a2 =
                        std::fabs(std::atan2(Cross(xpt, ip, xpt, p[kn]), Dot(xpt, ip, xpt, p[kn])));
                    take = a2 < a1;
                }
            } else {
                take = xpt.x < ip.x;
            }
            if (take) {
                ip = xpt;
                c = k;
                e = kn;
                b = kb;
            }
        }

        int v = c;
        if (!(ip == p[c])) {
            if (p[c].x < p[e].x) v = e;
            const CPt2D<T> tri[3] = {mv, ip, p[v]};
            double best_a = kTwoPi;
            for (int t = 0; t < n; ++t) {
                const int pin = PointInPolygon<T, T>(p[t], tri, 3);
                if (pin != 1 && pin != 2) continue;
                const CPt2D<T>& pp = p[(t - 1 + n) % n];
                const CPt2D<T>& pn = p[(t + 1) % n];
                if (!(Cross(pp, pn, pp, p[t]) * s < 0)) continue;
                const double a = std::fabs(std::atan2(Cross(mv, p[t], mv, ip), Dot(mv, p[t], mv, ip)));
                if (a < best_a || (a == best_a && p[t].x < p[v].x)) {
                    v = t;
                    best_a = a;
                }
            }
        }
        Splice(*this, o, v, j, s, pts, origin);
        joined[o] = true;
    }
}

#define VOQ_COMBINERIM_INST(T)                                                                               \
    template double ClosestPointPair<T>(const CPt2D<T>*, int, const CPt2D<T>*, int, int*, int*);             \
    template void CRing2D<T>::CombineRim(std::vector<CPt2D<T>>*, std::vector<CPt2D<int>>*) const;            \
    template bool CRing2D<T>::CombineRim_Algo1(std::vector<CPt2D<T>>*, std::vector<CPt2D<int>>*) const;      \
    template void CRing2D<T>::CombineRim_Algo2(std::vector<CPt2D<T>>*, std::vector<CPt2D<int>>*) const;

VOQ_COMBINERIM_INST(int)
VOQ_COMBINERIM_INST(float)
VOQ_COMBINERIM_INST(double)

} // namespace VOQ
