#include "voq/region2d/CombineRim.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <queue>
#include <set>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "voq/foundation/KDTree.h"
#include "voq/geometry2d/Distance.h"
#include "voq/geometry2d/Intersect.h"
#include "voq/geometry2d/Line2D.h"
#include "voq/geometry2d/detail/Arith.h"
#include "voq/region2d/Area2.h"
#include "voq/region2d/RingCut.h"
#include "voq/region2d/detail/CombineRimRef.h"
#include "voq/region2d/detail/CombineRimWithin.h"
#include "voq/region2d/detail/EarWork.h"
#include "voq/region2d/detail/TieTree.h"

namespace VOQ {

namespace {

thread_local std::uint64_t t_joinPairs = 0;
thread_local std::uint64_t t_rankedRayJoins = 0;

// Pairs of points near the least distance that the joining of many holes
// weighs in all, beyond a floor: so many a point of the region (its outer
// rim and holes). Only the pairs of a polygon point beyond its first few
// count: in a grille of equal holes each point ties with one rim point or
// two, pass after pass, which comes to far more pairs than points in all.
constexpr size_t kPairsPerPoint = 8;
constexpr size_t kPairsFloor = 65536;
constexpr size_t kTiesFree = 4;
// Tree sides up to this many points settle ties on a copy of the array.
constexpr int kTieTreeFloor = 64;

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

// Whether the polygon's corner at a vertex v holds q: before(t) and after(t)
// give the points t = 1, 2, ... steps before and after that vertex, asked in
// that order, over a polygon of n vertices. -1 when the polygon around v is
// degenerate, which refuses the bridge.
template <class T, class Before, class After>
int CornerHolds(const CPt2D<T>& v, const CPt2D<T>& q, double s, int n, Before before, After after)
{
    // The corner's sides skip repeats of v and, ahead, straight runs.
    bool found = false;
    CPt2D<T> prev = v;
    for (int t = 1; t <= n - 2 && !found; ++t) {
        prev = before(t);
        found = prev != v;
    }
    if (!found) return -1;
    CPt2D<T> cur = v, nxt = v;
    double turn = 0;
    for (int t = 1; t <= n - 2; ++t) {
        nxt = after(t);
        turn = Cross(prev, nxt, prev, cur);
        if (turn != 0) break;
        cur = nxt;
    }
    if (turn == 0) return -1;
    const double d = Cross(prev, q, prev, cur) * s;
    const double e = Cross(q, nxt, q, cur) * s;
    return (turn * s > 0 ? (d > 0 && e > 0) : (d > 0 || e > 0)) ? 1 : 0;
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
        const int held = CornerHolds(
            v, q, s, n, [&](int t) { return pts[(k - t + n) % n]; }, [&](int t) { return pts[(k + t) % n]; });
        if (held < 0) return false;
        if (held > 0) {
            *iv = k;
            return true;
        }
    }
    return false;
}

// The crossing of the ray from mv that the ray joining keeps, among the
// crossings 0 .. count - 1 in polygon order: at(i) is a crossing's point,
// edge(i) the polygon vertex its edge leaves; pt, next and prev read the
// polygon. The edge's start goes to *c.
template <class T, class At, class Edge, class Pt, class Next, class Prev>
void KeepCrossing(const CPt2D<T>& mv, double s, int count, At at, Edge edge, Pt pt, Next next, Prev prev,
                  CPt2D<T>* ipOut, int* cOut)
{
    CPt2D<T> ip = at(0);
    int c = edge(0), e = next(c), b = prev(c);
    for (int x = 1; x < count; ++x) {
        const CPt2D<T> xpt = at(x);
        const int k = edge(x), kn = next(k), kb = prev(k);
        bool take = false;
        if (pt(c) == pt(kn) && pt(e) == pt(k)) {
            // The same edge run the other way, as along a bridge: take the
            // side that faces M.
            const double t = Cross(pt(e), pt(c), pt(e), mv);
            take = t != 0 ? t * s < 0 : xpt.x < ip.x;
        } else if (ip == pt(c) && pt(k) == pt(c)) {
            // Two edges leave the point the ray meets.
            const double u = Cross(pt(c), pt(e), pt(c), mv);
            if (u * s > 0) {
                if (pt(b) == pt(kn))
                    take = Cross(pt(c), pt(kn), pt(c), xpt) * s < 0;
                else if (pt(e) == pt(kb))
                    take = Cross(pt(e), pt(c), pt(e), xpt) * s < 0;
            } else if (Cross(pt(c), pt(kn), pt(c), xpt) * s < 0) {
                const double a1 = std::fabs(std::atan2(Cross(mv, ip, mv, pt(e)), Dot(mv, ip, mv, pt(e))));
                const double a2 =
                    std::fabs(std::atan2(Cross(xpt, ip, xpt, pt(kn)), Dot(xpt, ip, xpt, pt(kn))));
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
    *ipOut = ip;
    *cOut = c;
}

// Whether q lies inside the triangle or on a side, but not on a corner.
template <class T> inline bool InView(const CPt2D<T>& q, const CPt2D<T>* tri)
{
    const int pin = PointInPolygon<T, T>(q, tri, 3);
    return pin == 1 || pin == 2;
}

// For a reflex polygon vertex q (between pp and pn), the angle at mv between
// q and the ray through ip; -1 for a vertex that is not reflex.
template <class T>
inline double ReflexAngle(const CPt2D<T>& q, const CPt2D<T>& pp, const CPt2D<T>& pn, const CPt2D<T>& mv,
                          const CPt2D<T>& ip, double s)
{
    if (!(Cross(pp, pn, pp, q) * s < 0)) return -1;
    return std::fabs(std::atan2(Cross(mv, q, mv, ip), Dot(mv, q, mv, ip)));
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
    detail::CombineRimWithin(*this, std::numeric_limits<double>::infinity(), pts, origin);
}

namespace detail {

std::uint64_t JoinPairs() { return t_joinPairs; }
std::uint64_t RankedRayJoins() { return t_rankedRayJoins; }

template <class T>
bool CombineRimAlgo1Plain(const CRing2D<T>& rg, std::vector<CPt2D<T>>* pts, std::vector<CPt2D<int>>* origin)
{
    using Rim = std::vector<CPt2D<T>>;
    double s = 0;
    if (!StartJoin(rg, pts, origin, &s)) return true;
    const int nh = rg.CountIRim();
    CRing2D<T> work(rg);
    std::vector<bool> joined(static_cast<size_t>(nh), false);
    Rim left, scratch;
    for (int pass = 0; pass < nh; ++pass) {
        left.clear();
        for (int h = 0; h < nh; ++h)
            if (!joined[h]) left.insert(left.end(), rg.IRim(h).begin(), rg.IRim(h).end());
        if (left.empty()) return true;

        int iv = -1, il = -1;
        ClosestPointPair(pts->data(), static_cast<int>(pts->size()), left.data(),
                         static_cast<int>(left.size()), &iv, &il);
        // Only coordinates that compare with nothing (NaN) leave no pair.
        if (iv < 0 || il < 0) return false;
        int h = 0, j = il;
        for (; h < nh; ++h) {
            if (joined[h]) continue;
            const int m = static_cast<int>(rg.IRim(h).size());
            if (j < m) break;
            j -= m;
        }
        const CPt2D<T> q = rg.IRim(h)[j];
        if (Count(rg.IRim(h), q) > 1) return false;
        if (Count(*pts, (*pts)[iv]) > 1 && !ChooseOccurrence(*pts, q, s, &iv)) return false;
        if (IntsecLnRg(CLine2D<T>((*pts)[iv], q), work, &scratch, nullptr) > 0) return false;

        Splice(rg, h, iv, j, s, pts, origin);
        work.ORim() = *pts;
        work.IRim(h).clear();
        joined[h] = true;
    }
    return true;
}

} // namespace detail

namespace {

// Squared distance with the k-d tree's arithmetic.
template <class T> inline double TreeDist(const CPt2D<T>& a, const CPt2D<T>& b)
{
    const T pa[2] = {a.x, a.y}, pb[2] = {b.x, b.y};
    return CKDNode<T, 2>::DistSq(pa, pb);
}

template <class T> inline bool Finite(T v)
{
    if constexpr (std::is_floating_point_v<T>)
        return std::isfinite(v);
    else
        return true;
}

// Side value of x against the line through a towards b, as the segment
// crossing search forms it.
template <class T> inline double SideOf(const CPt2D<T>& a, const CPt2D<T>& b, const CPt2D<T>& x)
{
    return Dif(x.x, a.x) * Dif(b.y, a.y) - Dif(x.y, a.y) * Dif(b.x, a.x);
}
inline bool Opposite(double u, double v) { return (u > 0 && v < 0) || (u < 0 && v > 0); }

// The k-d tree of ClosestPointPair breaks ties between equally near points
// by its own search order: the first such point in the in-order walk that
// visits, at every node, the child on the query's side first, then the
// node, then the other child. Only the nodes on the way to the tied points
// matter, so the tree is built lazily along that way with the very selection
// steps the full build makes. v holds the tree's points, in any order (the
// selection orders them by key); cand lists the ids of the tied ones, candPt
// their points (every entry of an id lies at its point).
template <class T>
int TreeTieWinner(std::vector<SIdPt<T, 2>>& v, const CPt2D<T>& q, const std::vector<int>& cand,
                  const std::vector<CPt2D<T>>& candPt)
{
    const int n = static_cast<int>(v.size());
    // The candidates within the range walked down, as indices into cand.
    std::vector<int> in(cand.size()), nearIn;
    for (size_t k = 0; k < cand.size(); ++k) in[k] = static_cast<int>(k);
    auto isCand = [&](int id) {
        for (int k : in)
            if (cand[static_cast<size_t>(k)] == id) return true;
        return false;
    };
    const T qq[2] = {q.x, q.y};
    int lo = 0, hi = n - 1, depth = 0;
    while (lo <= hi) {
        const int axis = depth % 2;
        const int mid = lo + (hi - lo) / 2;
        // The selection looks at coordinates only, so the ids may name
        // anything; here they name the candidates' sites or vertices.
        const typename CKDNode<T, 2>::CompareKey before(axis);
        std::nth_element(v.begin() + lo, v.begin() + mid, v.begin() + hi + 1, before);
        const SIdPt<T, 2> med = v[mid];
        const bool goLeft = qq[axis] < med.pt[axis];
        const int nearLo = goLeft ? lo : mid + 1, nearHi = goLeft ? mid - 1 : hi;
        // The selection leaves every key below the median's before it and
        // every one above after it: only candidates with the median's key
        // (the median itself, or the same site) may lie on either side, and
        // only those are looked for.
        nearIn.clear();
        bool onLine = false;
        auto keyOf = [&](int k) {
            SIdPt<T, 2> e;
            e.id = cand[static_cast<size_t>(k)];
            e.pt[0] = candPt[static_cast<size_t>(k)].x;
            e.pt[1] = candPt[static_cast<size_t>(k)].y;
            return e;
        };
        for (int k : in) {
            const SIdPt<T, 2> e = keyOf(k);
            if (before(e, med) ? goLeft : (before(med, e) ? !goLeft : (onLine = true, false)))
                nearIn.push_back(k);
        }
        if (onLine) {
            for (int k : in) {
                const SIdPt<T, 2> e = keyOf(k);
                if (before(e, med) || before(med, e)) continue;
                const int id = cand[static_cast<size_t>(k)];
                for (int j = nearLo; j <= nearHi; ++j)
                    if (v[j].id == id) {
                        nearIn.push_back(k);
                        break;
                    }
            }
        }
        if (!nearIn.empty()) {
            in.swap(nearIn);
            lo = nearLo;
            hi = nearHi;
        } else if (isCand(v[mid].id)) {
            return v[mid].id;
        } else if (goLeft) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
        ++depth;
    }
    return -1;
}

// Labels that keep the order of a linked list under insertions (the
// list-labelling scheme with relabelling of the smallest sparse enough label
// range): comparing two labels compares two positions.
class COrderLabels {
public:
    static constexpr int kBits = 62;
    // Node 0 is the list's head sentinel with label 0.
    std::vector<unsigned long long> lab;
    std::vector<int> prv, nxt;

    COrderLabels() { Add(); }
    int Add()
    {
        lab.push_back(0);
        prv.push_back(-1);
        nxt.push_back(-1);
        return static_cast<int>(lab.size()) - 1;
    }
    // Inserts node y (already added) after node x.
    void InsertAfter(int x, int y)
    {
        const unsigned long long top = 1ULL << kBits;
        unsigned long long hiLab = nxt[x] >= 0 ? lab[nxt[x]] : top;
        if (hiLab - lab[x] < 2) {
            Relabel(x);
            hiLab = nxt[x] >= 0 ? lab[nxt[x]] : top;
        }
        lab[y] = lab[x] + (hiLab - lab[x]) / 2;
        prv[y] = x;
        nxt[y] = nxt[x];
        if (nxt[x] >= 0) prv[nxt[x]] = y;
        nxt[x] = y;
    }

private:
    // Spreads the labels of the smallest aligned label range around x whose
    // nodes (with one more) stay below the density (3/4)^i.
    void Relabel(int x)
    {
        int first = x, last = x;
        long long count = 1;
        double limit = 1.0;
        for (int i = 1; i <= kBits; ++i) {
            const unsigned long long size = 1ULL << i;
            const unsigned long long base = lab[x] & ~(size - 1);
            while (prv[first] >= 0 && lab[prv[first]] >= base) {
                first = prv[first];
                ++count;
            }
            while (nxt[last] >= 0 && lab[nxt[last]] < base + size && lab[nxt[last]] >= base) {
                last = nxt[last];
                ++count;
            }
            limit *= 4.0 / 3.0;
            if (static_cast<double>(count + 1) <= limit || i == kBits) {
                const unsigned long long step = size / static_cast<unsigned long long>(count + 1);
                unsigned long long l = base + (first == 0 ? 0 : step / 2);
                if (first == 0) l = 0;
                for (int y = first;; y = nxt[y]) {
                    lab[y] = l;
                    l += step;
                    if (y == last) break;
                }
                return;
            }
        }
    }
};

// Every vertex of the region under one id: the outer rim's first, then each
// inner rim's from off[h]; holeOf names the inner rim of each id from n0 on,
// org the origin entry of each id.
template <class T>
void GatherRims(const CRing2D<T>& rg, int* n0, int* nAll, std::vector<int>* off, std::vector<int>* holeOf,
                std::vector<CPt2D<T>>* pt, std::vector<CPt2D<int>>* org)
{
    const int nh = rg.CountIRim();
    *n0 = static_cast<int>(rg.ORim().size());
    off->resize(static_cast<size_t>(nh));
    long long total = *n0;
    for (int h = 0; h < nh; ++h) {
        (*off)[h] = static_cast<int>(total);
        total += static_cast<long long>(rg.IRim(h).size());
    }
    if (total > std::numeric_limits<int>::max() / 2) throw std::bad_alloc();
    *nAll = static_cast<int>(total);
    pt->reserve(static_cast<size_t>(*nAll));
    org->reserve(static_cast<size_t>(*nAll));
    for (int i = 0; i < *n0; ++i) {
        pt->push_back(rg.ORim()[i]);
        org->push_back(CPt2D<int>(0, i));
    }
    holeOf->resize(static_cast<size_t>(*nAll - *n0));
    for (int h = 0; h < nh; ++h) {
        const std::vector<CPt2D<T>>& r = rg.IRim(h);
        for (int k = 0; k < static_cast<int>(r.size()); ++k) {
            pt->push_back(r[k]);
            org->push_back(CPt2D<int>(h + 1, k));
            (*holeOf)[(*off)[h] + k - *n0] = h;
        }
    }
}

// The bounding box of a k-d subtree's points.
template <class T> struct SPtBox {
    T x0, x1, y0, y1;
};

// Builds an implicit k-d tree over the ids tid[lo .. hi] (median at the
// middle of each range, x and y in turn) with each subtree's box at its
// middle position; sizes, when given, receives each subtree's id count.
template <class T>
void BuildBoxTree(std::vector<int>& tid, const std::vector<CPt2D<T>>& pt, std::vector<SPtBox<T>>& box,
                  std::vector<int>* sizes, int lo, int hi, int depth)
{
    if (lo > hi) return;
    const int mid = lo + (hi - lo) / 2;
    const bool ax = depth % 2 == 0;
    std::nth_element(tid.begin() + lo, tid.begin() + mid, tid.begin() + hi + 1,
                     [&](int a, int b) { return ax ? pt[a].x < pt[b].x : pt[a].y < pt[b].y; });
    BuildBoxTree(tid, pt, box, sizes, lo, mid - 1, depth + 1);
    BuildBoxTree(tid, pt, box, sizes, mid + 1, hi, depth + 1);
    const CPt2D<T>& q = pt[tid[mid]];
    SPtBox<T> b{q.x, q.x, q.y, q.y};
    auto grow = [&](int l2, int h2) {
        if (l2 > h2) return;
        const SPtBox<T>& c = box[l2 + (h2 - l2) / 2];
        b.x0 = std::min(b.x0, c.x0);
        b.x1 = std::max(b.x1, c.x1);
        b.y0 = std::min(b.y0, c.y0);
        b.y1 = std::max(b.y1, c.y1);
    };
    grow(lo, mid - 1);
    grow(mid + 1, hi);
    box[mid] = b;
    if (sizes) (*sizes)[mid] = hi - lo + 1;
}

// Splices inner rim h (its vertex ids from off) into a polygon held as a
// linked list, at list node x with rim vertex j. The new nodes go before x,
// so x keeps its edge to the next node: a new copy of x's vertex first, the
// rim, its vertex j again, then x as the repeated polygon vertex. The rim's
// edge records (edgeOfHole, by id - n0) pass to the nodes they now leave.
// newNode(id) adds a node, insertAfter(a, b) links b after a. Returns the new
// copy of x; *nodes receives the rim's m + 1 nodes.
template <class T, class NewNode, class InsertAfter>
int SpliceRim(const CRing2D<T>& rg, double s, int h, int j, int x, int off, int n0,
              const std::vector<int>& prv, const std::vector<int>& gOf, const std::vector<int>& edgeOfHole,
              std::vector<int>* owner, std::vector<int>* nodes, NewNode newNode, InsertAfter insertAfter)
{
    const std::vector<CPt2D<T>>& r = rg.IRim(h);
    const int m = static_cast<int>(r.size());
    const bool backwards = Area2(r.data(), m) * s > 0;
    int at = prv[x];
    const int vNew = newNode(gOf[x]);
    insertAfter(at, vNew);
    at = vNew;
    nodes->assign(static_cast<size_t>(m) + 1, 0);
    for (int k = 0; k <= m; ++k) {
        const int idx = backwards ? ((j - k) % m + m) % m : (j + k) % m;
        const int y = newNode(off + idx);
        insertAfter(at, y);
        at = y;
        (*nodes)[k] = y;
    }
    if (m >= 2) {
        for (int k = 0; k < m; ++k) {
            const int idx = backwards ? ((j - k) % m + m) % m : (j + k) % m;
            // Edge from node k runs to node k + 1: forwards that is the rim's
            // edge idx, backwards the edge of the vertex before idx.
            const int edgeVertex = backwards ? (idx - 1 + m) % m : idx;
            (*owner)[edgeOfHole[off + edgeVertex - n0]] = (*nodes)[k];
        }
    }
    return vNew;
}

// A grid over a box whose cells list the edge records that may touch them,
// each filed with a margin: the records known at the start packed, those
// added later aside. Its cells are even steps over the box; Ranked ones are
// bounded by given cuts instead (SizeRanked), for points crowded in a small
// part of a far larger box.
template <class T, bool Ranked = false> class CEdgeCells {
public:
    // Sizes the grid for about ne records over the box; the margin is at
    // least minEps.
    void Size(double x0, double y0, double x1, double y1, double ne, double minEps)
    {
        const double w = x1 - x0, hgt = y1 - y0;
        const double ext = std::max(std::max(w, hgt), std::max(std::fabs(x0), std::fabs(y0)) * 1e-9);
        m_eps = std::max(ext * 1e-6 + std::numeric_limits<double>::min(), minEps);
        ne = std::max(1.0, ne);
        const double area = std::max(w, ext * 1e-3) * std::max(hgt, ext * 1e-3);
        const double cell = std::sqrt(area / ne);
        m_nx = static_cast<int>(std::min(4096.0, std::max(1.0, std::ceil(std::max(w, ext * 1e-3) / cell))));
        m_ny = static_cast<int>(std::min(4096.0, std::max(1.0, std::ceil(std::max(hgt, ext * 1e-3) / cell))));
        m_gx0 = x0;
        m_gy0 = y0;
        m_cw = std::max(w / m_nx, std::numeric_limits<double>::min());
        m_ch = std::max(hgt / m_ny, std::numeric_limits<double>::min());
    }
    // Sizes a Ranked grid: about sqrt(ne) columns and rows, each holding
    // about as many of the points, their cuts at least two margins apart.
    void SizeRanked(const std::vector<CPt2D<T>>& pts, double ne, double eps)
    {
        static_assert(Ranked, "cuts only bound a ranked grid");
        m_eps = std::max(eps, std::numeric_limits<double>::min());
        eps = m_eps;
        const int n =
            static_cast<int>(std::min(4096.0, std::max(1.0, std::ceil(std::sqrt(std::max(1.0, ne))))));
        std::vector<double> v(pts.size());
        auto cut = [&](std::vector<double>* cuts, int* cells, auto coord) {
            for (size_t k = 0; k < pts.size(); ++k) v[k] = coord(pts[k]);
            std::sort(v.begin(), v.end());
            cuts->assign(1, v.front());
            for (int k = 1; k < n; ++k) {
                const double c = v[static_cast<size_t>(static_cast<double>(k) * (v.size() - 1) / n)];
                if (c >= cuts->back() + 2 * eps) cuts->push_back(c);
            }
            if (v.back() > cuts->back() || cuts->size() < 2) cuts->push_back(v.back());
            *cells = static_cast<int>(cuts->size()) - 1;
        };
        cut(&m_xcut, &m_nx, [](const CPt2D<T>& p) { return static_cast<double>(p.x); });
        cut(&m_ycut, &m_ny, [](const CPt2D<T>& p) { return static_cast<double>(p.y); });
    }
    // Files the records 0 .. ne - 1; ends(e, &a, &b) gives a record's ends.
    template <class Ends> void File(int ne, Ends ends)
    {
        const size_t ncell = static_cast<size_t>(m_nx) * static_cast<size_t>(m_ny);
        m_cellStart.assign(ncell + 1, 0);
        CPt2D<T> a, b;
        for (int e = 0; e < ne; ++e) {
            ends(e, &a, &b);
            ForCells(a, b, [&](long long c) { ++m_cellStart[static_cast<size_t>(c) + 1]; });
        }
        for (size_t c = 0; c < ncell; ++c) m_cellStart[c + 1] += m_cellStart[c];
        m_cellEdges.resize(static_cast<size_t>(m_cellStart[ncell]));
        std::vector<int> fill(m_cellStart.begin(), m_cellStart.end() - 1);
        for (int e = 0; e < ne; ++e) {
            ends(e, &a, &b);
            ForCells(a, b, [&](long long c) {
                m_cellEdges[static_cast<size_t>(fill[static_cast<size_t>(c)]++)] = e;
            });
        }
    }
    // Files record e in the cells of the rows nextRow(r) picks (the next row
    // at or after r worth filing in, or past the last row).
    template <class NextRow> void FileMore(int e, const CPt2D<T>& a, const CPt2D<T>& b, NextRow nextRow)
    {
        if (m_extraHead.empty())
            m_extraHead.assign(static_cast<size_t>(m_nx) * static_cast<size_t>(m_ny), -1);
        ForCells(
            a, b,
            [&](long long c) {
                m_extraNext.push_back(m_extraHead[static_cast<size_t>(c)]);
                m_extraRec.push_back(e);
                m_extraHead[static_cast<size_t>(c)] = static_cast<int>(m_extraRec.size()) - 1;
            },
            nextRow);
    }
    void FileMore(int e, const CPt2D<T>& a, const CPt2D<T>& b)
    {
        FileMore(e, a, b, [](int r) { return r; });
    }
    // Calls f(record) for every record filed in cell c.
    template <class F> void ForRecords(long long c, F&& f) const
    {
        for (int k = m_cellStart[static_cast<size_t>(c)]; k < m_cellStart[static_cast<size_t>(c) + 1]; ++k)
            f(m_cellEdges[static_cast<size_t>(k)]);
        if (m_extraHead.empty()) return;
        for (int k = m_extraHead[static_cast<size_t>(c)]; k >= 0; k = m_extraNext[static_cast<size_t>(k)])
            f(m_extraRec[static_cast<size_t>(k)]);
    }

    int CellX(double x) const
    {
        if constexpr (Ranked) return Cut(m_xcut, x);
        const double c = std::floor((x - m_gx0) / m_cw);
        return c < 0 ? 0 : (c >= m_nx ? m_nx - 1 : static_cast<int>(c));
    }
    int CellY(double y) const
    {
        if constexpr (Ranked) return Cut(m_ycut, y);
        const double c = std::floor((y - m_gy0) / m_ch);
        return c < 0 ? 0 : (c >= m_ny ? m_ny - 1 : static_cast<int>(c));
    }
    // Where column c and row r begin.
    double ColX(int c) const
    {
        if constexpr (Ranked) return m_xcut[static_cast<size_t>(c)];
        return m_gx0 + c * m_cw;
    }
    double RowY(int r) const
    {
        if constexpr (Ranked) return m_ycut[static_cast<size_t>(r)];
        return m_gy0 + r * m_ch;
    }
    // Calls f(cell) for every cell the segment a-b may touch, with a margin.
    template <class F> void ForCells(const CPt2D<T>& a, const CPt2D<T>& b, F f) const
    {
        ForCells(a, b, f, [](int r) { return r; });
    }
    template <class F, class NextRow>
    void ForCells(const CPt2D<T>& a, const CPt2D<T>& b, F f, NextRow nextRow) const
    {
        const double ax = static_cast<double>(a.x), ay = static_cast<double>(a.y);
        const double bx = static_cast<double>(b.x), by = static_cast<double>(b.y);
        const double ylo = std::min(ay, by) - m_eps, yhi = std::max(ay, by) + m_eps;
        const double xlo = std::min(ax, bx) - m_eps, xhi = std::max(ax, bx) + m_eps;
        const int r0 = CellY(ylo), r1 = CellY(yhi);
        const double dy = by - ay;
        for (int r = nextRow(r0); r <= r1; r = nextRow(r + 1)) {
            double x0 = xlo, x1 = xhi;
            if (r0 != r1 && std::fabs(dy) > 4 * m_eps) {
                // The part of the segment within this row, with the margin.
                const double y0 = r == 0 ? ylo : std::max(ylo, RowY(r) - m_eps);
                const double y1 = r == m_ny - 1 ? yhi : std::min(yhi, RowY(r + 1) + m_eps);
                const double t0 = std::min(std::max((y0 - ay) / dy, 0.0), 1.0);
                const double t1 = std::min(std::max((y1 - ay) / dy, 0.0), 1.0);
                const double u0 = ax + t0 * (bx - ax), u1 = ax + t1 * (bx - ax);
                x0 = std::max(xlo, std::min(u0, u1) - m_eps);
                x1 = std::min(xhi, std::max(u0, u1) + m_eps);
            }
            const int c0 = CellX(std::min(x0, x1)), c1 = CellX(std::max(x0, x1));
            for (int c = c0; c <= c1; ++c) f(static_cast<long long>(r) * m_nx + c);
        }
    }

protected:
    // The cell of v among the cuts: the last one that begins at or before
    // v, the first and the last cell taking whatever lies beyond them.
    static int Cut(const std::vector<double>& cuts, double v)
    {
        return static_cast<int>(std::upper_bound(cuts.begin() + 1, cuts.end() - 1, v) - (cuts.begin() + 1));
    }

    double m_gx0 = 0, m_gy0 = 0, m_cw = 1, m_ch = 1, m_eps = 0;
    int m_nx = 1, m_ny = 1;
    std::vector<double> m_xcut, m_ycut; // a Ranked grid's cell bounds, nx + 1 and ny + 1
    std::vector<int> m_cellStart, m_cellEdges;
    // Records filed later: a list per cell, head per cell and links.
    std::vector<int> m_extraHead, m_extraNext, m_extraRec;
};

// Joins the rims as CombineRim_Algo1 defines it, with structures that keep
// every pass small: the polygon as a labelled linked list, the nearest rim
// vertex of every polygon vertex in a heap over a k-d tree of the rims not
// joined yet (from which vertices are removed), the multiplicity of every
// point, and a grid of all edges and bridges for the crossing search.
template <class T> class CJoin : private CEdgeCells<T> {
public:
    using Rim = std::vector<CPt2D<T>>;

    CJoin(const CRing2D<T>& rg, double s) : m_rg(rg), m_s(s), m_touchNodes(SListOrder{&m_list}) {}

    // True when joined, false when refused; the outputs hold the polygon
    // built so far either way.
    bool Run(Rim* pts, std::vector<CPt2D<int>>* origin)
    {
        Setup();
        const int nh = m_rg.CountIRim();
        bool ok = true;
        for (int pass = 0; pass < nh; ++pass) {
            if (m_aliveL == 0) break;
            int x = -1, l = -1;
            // Distances that overflow to infinity leave no pair at all, and
            // the plain search refuses then too.
            if (!FindPair(&x, &l)) {
                ok = false;
                break;
            }
            const int h = m_holeOf[l - m_n0];
            const int j = l - m_off[h];
            if (m_repeated[l - m_n0]) {
                ok = false;
                break;
            }
            const CPt2D<T> q = m_pt[l];
            if (OccCount(m_site[m_gOf[x]]) > 1 && !ChooseOccurrence(q, &x)) {
                ok = false;
                break;
            }
            if (Crosses(CLine2D<T>(m_pt[m_gOf[x]], q))) {
                ok = false;
                break;
            }
            Join(h, j, x);
        }
        Output(pts, origin);
        return ok;
    }

private:
    const CRing2D<T>& m_rg;
    const double m_s;
    int m_n0 = 0, m_nAll = 0;
    std::vector<int> m_off;    // global id of the first vertex of each inner rim
    std::vector<int> m_holeOf; // inner rim of each inner-rim vertex (by id - n0)
    std::vector<CPt2D<T>> m_pt;
    std::vector<CPt2D<int>> m_org;
    std::vector<int> m_site;      // equal points share a site
    std::vector<char> m_repeated; // inner-rim vertex that occurs twice in its rim
    // List nodes of each site in the polygon: the first one, and any further
    // ones (bridge ends, touching rims) aside.
    std::vector<int> m_occFirst;
    std::unordered_map<int, std::vector<int>> m_occMore;
    std::vector<char> m_joined;

    // The polygon: list nodes after the sentinel 0, each naming a vertex.
    COrderLabels m_list;
    std::vector<int> m_gOf;
    int m_last = 0, m_count = 0;

    // K-d tree over the inner-rim vertices with live counts per subtree.
    using SBox = SPtBox<T>;
    std::vector<int> m_tid;  // vertex id at each tree position
    std::vector<int> m_tpos; // tree position of each inner-rim vertex
    std::vector<SBox> m_box;
    std::vector<int> m_live;
    std::vector<char> m_alive;
    std::vector<int> m_path;
    int m_aliveL = 0;
    size_t m_pairsLeft = 0; // of the joining's budget (Frontier)

    struct SEntry {
        double key;
        int g, l;
        bool operator<(const SEntry& o) const { return key > o.key; }
    };
    std::vector<SEntry> m_heap;
    // The rim vertices each polygon vertex found within the radius of its
    // last look (none: a negative radius). Vertices are only ever removed
    // from the tree, so while the least distance, and with it the radius,
    // stays the same (a grille of equal holes, pass after pass), the same
    // look finds the same vertices less those joined since, in the same
    // order.
    std::vector<double> m_nearR;
    std::vector<std::vector<int>> m_nearFound;
    // Scratch of the tie settling, kept between passes.
    std::vector<SIdPt<T, 2>> m_tieV;
    std::vector<int> m_tieCand;
    std::vector<CPt2D<T>> m_tieCandPt;
    // Each list node's point under its site, as the tie settling reads the
    // polygon.
    std::vector<SIdPt<T, 2>> m_nodeRec;
    // Past a few hundred points the tie settling walks a tree of the sites
    // instead, weighted by the entries each site has on the tree's side (the
    // polygon's occurrences, or the rim vertices not joined yet), kept up to
    // date from the first tie on; m_tieSide names that side (-1 none yet,
    // 0 rims, 1 polygon). The tree's side only ever passes from the rims to
    // the polygon, as the one grows and the other shrinks.
    std::vector<CPt2D<T>> m_sitePt;
    std::vector<int> m_siteRimAt, m_siteRims; // rim vertex ids of each site, in id order
    std::unique_ptr<detail::CTieTree<T>> m_tieTree;
    int m_tieSide = -1;

    // Touches: a polygon site and a rim vertex not joined yet at tree
    // distance 0, as rims meeting the polygon in a point give them. Where
    // many rims touch it, the least distance stays 0 pass after pass, and
    // gathering every such pair anew made each pass as long as their
    // number; they are kept instead, each site's looked up once as it joins
    // the polygon, with the query points in the order that settles a tie.
    struct STouches {
        std::vector<int> verts; // rim vertex ids (joined ones dropped when met)
        int live = 0;           // how many of them are not joined yet
    };
    std::unordered_map<int, STouches> m_touches;            // by polygon site
    std::unordered_map<int, std::vector<int>> m_touchSites; // polygon sites by rim vertex id
    // Rim vertex ids with touches, least first; joined ones leave at the top.
    std::priority_queue<int, std::vector<int>, std::greater<int>> m_touchVerts;
    struct SListOrder {
        const COrderLabels* list;
        bool operator()(int a, int b) const { return list->lab[a] < list->lab[b]; }
    };
    // List nodes of the sites with touches, in list order (relabelling keeps
    // it); a site's nodes leave at the front once its touches are joined.
    std::set<int, SListOrder> m_touchNodes;

    // Edge grid. An edge record is owned by a list node (the edge from it to
    // the next node) or, while its rim is not joined, by an inner-rim vertex
    // (code -1 - id, the edge to the rim's next vertex).
    std::vector<int> m_owner;
    std::vector<int> m_edgeOfHole; // edge record of each inner-rim vertex's edge
    std::vector<int> m_stamp;
    int m_stampNow = 0;

    int RingNext(int x) const { return m_list.nxt[x] >= 0 ? m_list.nxt[x] : m_list.nxt[0]; }
    int RingPrev(int x) const { return m_list.prv[x] > 0 ? m_list.prv[x] : m_last; }
    const CPt2D<T>& P(int x) const { return m_pt[m_gOf[x]]; }

    int OccCount(int site) const
    {
        const auto it = m_occMore.find(site);
        return (m_occFirst[site] >= 0 ? 1 : 0) +
               (it == m_occMore.end() ? 0 : static_cast<int>(it->second.size()));
    }
    std::vector<int> Occurrences(int site) const
    {
        std::vector<int> v;
        if (m_occFirst[site] >= 0) v.push_back(m_occFirst[site]);
        const auto it = m_occMore.find(site);
        if (it != m_occMore.end()) v.insert(v.end(), it->second.begin(), it->second.end());
        return v;
    }
    int NewNode(int g)
    {
        const int y = m_list.Add();
        m_gOf.push_back(g);
        const int site = m_site[g];
        SIdPt<T, 2> rec;
        rec.id = site;
        rec.pt[0] = m_pt[g].x;
        rec.pt[1] = m_pt[g].y;
        m_nodeRec.push_back(rec);
        if (m_tieSide == 1) m_tieTree->Add(site, 1);
        if (m_fValid) m_newNodes.push_back(y);
        if (m_occFirst[site] < 0)
            m_occFirst[site] = y;
        else
            m_occMore[site].push_back(y);
        ++m_count;
        return y;
    }
    void InsertAfter(int x, int y)
    {
        m_list.InsertAfter(x, y);
        if (x == m_last) m_last = y;
    }

    void Setup()
    {
        const int nh = m_rg.CountIRim();
        GatherRims(m_rg, &m_n0, &m_nAll, &m_off, &m_holeOf, &m_pt, &m_org);
        // Sites: sort the ids by point, equal points share one.
        std::vector<int> ord(static_cast<size_t>(m_nAll));
        for (int i = 0; i < m_nAll; ++i) ord[i] = i;
        std::sort(ord.begin(), ord.end(), [this](int a, int b) {
            const CPt2D<T>&p = m_pt[a], &q = m_pt[b];
            return p.x < q.x || (p.x == q.x && (p.y < q.y || (p.y == q.y && a < b)));
        });
        m_site.assign(static_cast<size_t>(m_nAll), 0);
        m_repeated.assign(static_cast<size_t>(m_nAll - m_n0), 0);
        int sites = 0;
        for (int k = 0; k < m_nAll; ++k) {
            const bool same = k > 0 && m_pt[ord[k]] == m_pt[ord[k - 1]];
            if (!same) ++sites;
            m_site[ord[k]] = sites - 1;
            // Within a site the ids ascend, so those of one rim are adjacent.
            if (same && ord[k - 1] >= m_n0 && m_holeOf[ord[k - 1] - m_n0] == m_holeOf[ord[k] - m_n0]) {
                m_repeated[ord[k] - m_n0] = 1;
                m_repeated[ord[k - 1] - m_n0] = 1;
            }
        }
        m_occFirst.assign(static_cast<size_t>(sites), -1);
        m_joined.assign(static_cast<size_t>(nh), 0);
        m_sitePt.resize(static_cast<size_t>(sites));
        m_siteRimAt.assign(static_cast<size_t>(sites) + 1, 0);
        for (int k = 0; k < m_nAll; ++k) {
            const int g = ord[k];
            m_sitePt[m_site[g]] = m_pt[g];
            if (g >= m_n0) {
                m_siteRims.push_back(g);
                ++m_siteRimAt[m_site[g] + 1];
            }
        }
        for (int i = 0; i < sites; ++i) m_siteRimAt[i + 1] += m_siteRimAt[i];
        m_siteIds = ord;
        m_siteIdAt.assign(static_cast<size_t>(sites) + 1, 0);
        for (int k = 0; k < m_nAll; ++k) ++m_siteIdAt[m_site[ord[k]] + 1];
        for (int i = 0; i < sites; ++i) m_siteIdAt[i + 1] += m_siteIdAt[i];

        // The polygon starts as the outer rim.
        m_gOf.push_back(-1); // sentinel
        m_nodeRec.push_back(SIdPt<T, 2>{});
        int prev = 0;
        for (int i = 0; i < m_n0; ++i) {
            const int y = NewNode(i);
            InsertAfter(prev, y);
            prev = y;
        }

        BuildTree();
        BuildGrid();
        for (int i = 0; i < m_n0; ++i)
            if (PushNearest(i) == 0) NoteTouches(i);
    }

    // --- k-d tree of the inner-rim vertices not joined yet ---
    void BuildTree()
    {
        const int n = m_nAll - m_n0;
        m_tid.resize(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) m_tid[i] = m_n0 + i;
        m_box.resize(static_cast<size_t>(n));
        m_live.assign(static_cast<size_t>(n), 0);
        BuildBoxTree(m_tid, m_pt, m_box, &m_live, 0, n - 1, 0);
        m_tpos.resize(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) m_tpos[m_tid[i] - m_n0] = i;
        m_alive.assign(static_cast<size_t>(n), 1);
        m_aliveL = n;
        m_pairsLeft = kPairsFloor + kPairsPerPoint * static_cast<size_t>(m_nAll);
    }
    // Removes vertex g and shrinks the boxes on its way to the root, so that
    // searches stop early among the vertices already joined.
    void Kill(int g)
    {
        const int pos = m_tpos[g - m_n0];
        m_alive[g - m_n0] = 0;
        --m_aliveL;
        if (m_tieSide == 0) m_tieTree->Add(m_site[g], -1);
        int lo = 0, hi = m_nAll - m_n0 - 1;
        m_path.clear();
        for (;;) {
            const int mid = lo + (hi - lo) / 2;
            --m_live[mid];
            m_path.push_back(lo);
            m_path.push_back(hi);
            if (mid == pos) break;
            if (pos < mid)
                hi = mid - 1;
            else
                lo = mid + 1;
        }
        for (size_t k = m_path.size(); k >= 2; k -= 2) {
            const int l2 = m_path[k - 2], h2 = m_path[k - 1], mid = l2 + (h2 - l2) / 2;
            if (m_live[mid] == 0) continue;
            bool any = false;
            SBox bx{};
            auto grow = [&](const SBox& c) {
                if (!any) {
                    bx = c;
                    any = true;
                    return;
                }
                bx.x0 = std::min(bx.x0, c.x0);
                bx.x1 = std::max(bx.x1, c.x1);
                bx.y0 = std::min(bx.y0, c.y0);
                bx.y1 = std::max(bx.y1, c.y1);
            };
            const int g2 = m_tid[mid];
            if (m_alive[g2 - m_n0]) grow(SBox{m_pt[g2].x, m_pt[g2].x, m_pt[g2].y, m_pt[g2].y});
            if (l2 <= mid - 1 && m_live[l2 + (mid - 1 - l2) / 2] > 0) grow(m_box[l2 + (mid - 1 - l2) / 2]);
            if (mid + 1 <= h2 && m_live[mid + 1 + (h2 - mid - 1) / 2] > 0)
                grow(m_box[mid + 1 + (h2 - mid - 1) / 2]);
            m_box[mid] = bx;
        }
    }
    // The distance to the box's nearest point: per axis it grows with the
    // coordinate difference, so it bounds the distance to any point inside.
    static double BoxBound(const SBox& b, const CPt2D<T>& q)
    {
        const T cx = q.x < b.x0 ? b.x0 : (q.x > b.x1 ? b.x1 : q.x);
        const T cy = q.y < b.y0 ? b.y0 : (q.y > b.y1 ? b.y1 : q.y);
        return TreeDist(CPt2D<T>(cx, cy), q);
    }
    void Nearest(int lo, int hi, const CPt2D<T>& q, double* best, int* id) const
    {
        while (lo <= hi) {
            const int mid = lo + (hi - lo) / 2;
            if (m_live[mid] == 0 || BoxBound(m_box[mid], q) >= *best) return;
            const int g = m_tid[mid];
            if (m_alive[g - m_n0]) {
                const double d = TreeDist(m_pt[g], q);
                if (d < *best) {
                    *best = d;
                    *id = g;
                }
            }
            // Nearer child first, the other one by recursion into the loop.
            const int llo = lo, lhi = mid - 1, rlo = mid + 1, rhi = hi;
            const bool leftFirst = llo <= lhi && (rlo > rhi || BoxBound(m_box[llo + (lhi - llo) / 2], q) <=
                                                                   BoxBound(m_box[rlo + (rhi - rlo) / 2], q));
            if (leftFirst) {
                Nearest(llo, lhi, q, best, id);
                lo = rlo;
            } else {
                Nearest(rlo, rhi, q, best, id);
                lo = llo;
                hi = lhi;
            }
        }
    }
    void Within(int lo, int hi, const CPt2D<T>& q, double r2, std::vector<int>* out) const
    {
        while (lo <= hi) {
            const int mid = lo + (hi - lo) / 2;
            if (m_live[mid] == 0 || BoxBound(m_box[mid], q) > r2) return;
            const int g = m_tid[mid];
            if (m_alive[g - m_n0] && TreeDist(m_pt[g], q) <= r2) out->push_back(g);
            Within(lo, mid - 1, q, r2, out);
            lo = mid + 1;
        }
    }
    // The rim vertices not joined yet within r2 of polygon vertex g, in
    // the tree's order, into *out.
    void NearWithin(int g, double r2, std::vector<int>* out)
    {
        out->clear();
        if (m_nearR.empty()) {
            m_nearR.assign(static_cast<size_t>(m_nAll), -1.0);
            m_nearFound.resize(static_cast<size_t>(m_nAll));
        }
        std::vector<int>& kept = m_nearFound[static_cast<size_t>(g)];
        if (m_nearR[static_cast<size_t>(g)] == r2) {
            for (int l : kept)
                if (m_alive[l - m_n0]) out->push_back(l);
        } else {
            Within(0, m_nAll - m_n0 - 1, m_pt[g], r2, out);
            m_nearR[static_cast<size_t>(g)] = r2;
        }
        kept = *out;
    }
    // Returns the distance of the nearest vertex, infinite when none is.
    double PushNearest(int g)
    {
        double best = std::numeric_limits<double>::infinity();
        if (m_aliveL == 0) return best;
        int id = -1;
        Nearest(0, m_nAll - m_n0 - 1, m_pt[g], &best, &id);
        if (id < 0) return best;
        m_heap.push_back(SEntry{best, g, id});
        std::push_heap(m_heap.begin(), m_heap.end());
        return best;
    }
    SEntry PopHeap()
    {
        std::pop_heap(m_heap.begin(), m_heap.end());
        const SEntry e = m_heap.back();
        m_heap.pop_back();
        return e;
    }

    // A query point of ClosestPointPair near the least distance, with its
    // partners on the tree's side.
    struct SQuery {
        int q;                 // rim vertex id, or a polygon vertex id of the site
        std::vector<int> tied; // tree-side partners (sites or rim ids) at the least tree distance
        double d;              // the pair's distance as ClosestPointPair forms it
        bool resolved;
        int winner; // tree-side partner chosen
    };

    // The polygon points within a hair of the least distance between the
    // polygon and the rims not joined yet (the frontier), each with its rim
    // vertices there, and the query points of ClosestPointPair among them
    // with their nearest partners, ordered by distance and query order. Kept
    // from pass to pass while the least distance and the tree's side stay (a
    // grille of equal holes, pass after pass): a join changes them only where
    // its rim's vertices left the tree or its new polygon points came near,
    // and only those are looked at again. Anything else gathers them anew.
    struct SQKey {
        double d;
        int order; // the query's rim vertex id, or the list node of its site met first
        int q;     // the query: a rim vertex id, or a polygon site
    };
    bool Before(const SQKey& a, const SQKey& b) const
    {
        if (a.d < b.d) return true;
        if (b.d < a.d) return false;
        return m_fTop ? a.order < b.order : m_list.lab[a.order] < m_list.lab[b.order];
    }
    struct SKeptQuery {
        SQuery sq;
        SQKey key;
        bool live = false;
        unsigned ver = 0; // heap entries of an older version are stale
    };
    struct SHeapQuery {
        SQKey key;
        unsigned ver;
    };
    bool m_fValid = false, m_fTop = false;
    double m_fStar = 0, m_fThresh = 0;
    std::vector<char> m_inF;                // by polygon point id
    std::vector<std::vector<int>> m_nearBy; // by rim vertex id - n0: frontier points listing it
    std::vector<int> m_fPoints;             // frontier points (some may have left since)
    std::vector<int> m_siteIdAt, m_siteIds; // the vertex ids of each site
    // Scratch of the passes, kept for its memory.
    std::vector<int> m_dirty, m_renew, m_found;
    std::vector<std::pair<int, int>> m_qPairs, m_gathered;
    std::vector<SEntry> m_held;
    SQuery m_qTmp;
    // Whether the frontier is kept: from a pass that gathers kKeepFrom pairs
    // or more, until one gathers kKeepTill or fewer. Few pairs are gathered
    // anew each pass more cheaply than they are kept.
    static constexpr size_t kKeepFrom = 24, kKeepTill = 6;
    bool m_keep = false;
    size_t m_fAll = 0, m_fCounted = 0; // listed rim vertices, and those past kTiesFree a point
    std::vector<std::pair<int, double>>
        m_newPts;                // polygon points the last joins brought, with their distance
    std::vector<int> m_killed;   // rim vertices the last joins took
    std::vector<int> m_newNodes; // list nodes the last joins added
    // The queries by query point, and a heap of their places whose
    // outdated entries leave as they come to the top. A point's entry stays
    // once made, so that queries coming and going take no memory anew.
    std::unordered_map<int, SKeptQuery> m_qs;
    std::vector<int> m_qLive; // query points with a query (some may have lost it since)
    std::vector<SHeapQuery> m_qHeap;
    size_t m_qCount = 0;
    // Queries whose distance came from settling a tie, which the tree's
    // every change may move: looked at again every pass.
    std::set<int> m_qTied;

    static size_t PastFree(size_t k) { return k > kTiesFree ? k - kTiesFree : 0; }
    void FrontierAdd(int g, const std::vector<int>& near)
    {
        m_inF[static_cast<size_t>(g)] = 1;
        m_fAll += near.size();
        m_fCounted += PastFree(near.size());
        for (int l : near) m_nearBy[static_cast<size_t>(l - m_n0)].push_back(g);
        m_fPoints.push_back(g);
    }
    // g leaves the frontier with the list it entered with.
    void FrontierDrop(int g)
    {
        const std::vector<int>& near = m_nearFound[static_cast<size_t>(g)];
        m_inF[static_cast<size_t>(g)] = 0;
        m_fAll -= near.size();
        m_fCounted -= PastFree(near.size());
        auto erase = [](std::vector<int>& v, int x) {
            const auto it = std::find(v.begin(), v.end(), x);
            if (it != v.end()) v.erase(it);
        };
        for (int l : near) erase(m_nearBy[static_cast<size_t>(l - m_n0)], g);
    }
    void QueryErase(int q)
    {
        const auto it = m_qs.find(q);
        if (it == m_qs.end() || !it->second.live) return;
        SKeptQuery& k = it->second;
        k.live = false;
        ++k.ver;
        --m_qCount;
        m_qTied.erase(q);
    }
    bool IsQuery(int q) const
    {
        const auto it = m_qs.find(q);
        return it != m_qs.end() && it->second.live;
    }
    // The heap's order: its top is the least place.
    auto HeapLess()
    {
        return [this](const SHeapQuery& a, const SHeapQuery& b) { return Before(b.key, a.key); };
    }
    bool Stale(const SHeapQuery& e) const
    {
        const SKeptQuery& k = m_qs.find(e.key.q)->second;
        return !k.live || k.ver != e.ver;
    }
    // Enters sq (its memory passes to the query) as its query point's query.
    void QueryInsert(SQuery& sq)
    {
        const int q = m_fTop ? sq.q : m_site[sq.q];
        SKeptQuery& k = m_qs[q];
        if (k.live) QueryErase(q);
        k.key.d = sq.d;
        k.key.q = q;
        k.key.order = m_fTop ? q : EarliestNode(q);
        if (sq.tied.size() > 1 && sq.resolved) m_qTied.insert(q);
        std::swap(k.sq, sq);
        k.live = true;
        ++k.ver;
        ++m_qCount;
        m_qLive.push_back(q);
        // Outdated entries are dropped once they outnumber the live ones.
        if (m_qHeap.size() > 2 * m_qCount + 64) {
            m_qHeap.erase(std::remove_if(m_qHeap.begin(), m_qHeap.end(),
                                         [this](const SHeapQuery& e) { return Stale(e); }),
                          m_qHeap.end());
            std::make_heap(m_qHeap.begin(), m_qHeap.end(), HeapLess());
            std::sort(m_qLive.begin(), m_qLive.end());
            m_qLive.erase(std::unique(m_qLive.begin(), m_qLive.end()), m_qLive.end());
            m_qLive.erase(std::remove_if(m_qLive.begin(), m_qLive.end(),
                                         [this](int x) { return !m_qs.find(x)->second.live; }),
                          m_qLive.end());
        }
        m_qHeap.push_back(SHeapQuery{k.key, k.ver});
        std::push_heap(m_qHeap.begin(), m_qHeap.end(), HeapLess());
    }
    // The query at the least place, null when there is none.
    const SKeptQuery* QueryFirst()
    {
        while (!m_qHeap.empty() && Stale(m_qHeap.front())) {
            std::pop_heap(m_qHeap.begin(), m_qHeap.end(), HeapLess());
            m_qHeap.pop_back();
        }
        return m_qHeap.empty() ? nullptr : &m_qs.find(m_qHeap.front().key.q)->second;
    }
    // Query q's partners, its nearest among them and its place, from the
    // frontier as it stands.
    void QueryRenew(int q)
    {
        std::vector<std::pair<int, int>>& pairs = m_qPairs;
        pairs.clear();
        if (m_fTop) {
            if (m_alive[q - m_n0])
                for (int g : m_nearBy[static_cast<size_t>(q - m_n0)]) pairs.emplace_back(g, q);
        } else {
            for (int k = m_siteIdAt[q]; k < m_siteIdAt[q + 1]; ++k) {
                const int g = m_siteIds[k];
                if (!m_inF[static_cast<size_t>(g)]) continue;
                for (int l : m_nearFound[static_cast<size_t>(g)])
                    if (m_alive[l - m_n0]) pairs.emplace_back(g, l);
            }
        }
        if (pairs.empty()) {
            QueryErase(q);
            return;
        }
        SortPairs(pairs, m_fTop);
        SQuery& sq = m_qTmp;
        OneQuery(pairs, 0, pairs.size(), m_fTop, &sq);
        SKeptQuery& kept = m_qs[q];
        // Mostly the place stays: the entry is kept, its partners renewed.
        if (kept.live && kept.key.d == sq.d && (m_fTop || kept.key.order == EarliestNode(q))) {
            if (sq.tied.size() > 1 && sq.resolved)
                m_qTied.insert(q);
            else
                m_qTied.erase(q);
            std::swap(kept.sq, sq);
            return;
        }
        QueryInsert(sq);
    }
    int EarliestNode(int site) const
    {
        int best = m_occFirst[site];
        const auto it = m_occMore.find(site);
        if (it != m_occMore.end())
            for (int y : it->second)
                if (best < 0 || m_list.lab[y] < m_list.lab[best]) best = y;
        return best;
    }

    // Brings the frontier up to date; false when no pair is at a finite
    // distance, or when the pairs of the passes so far outnumber the
    // joining's budget (kPairsPerPoint a point of the region, past kTiesFree
    // a frontier point): a cluster of hole points far inside an outline whose
    // points lie at about one distance from it (a circle about it) pairs
    // every point of the one with every point of the other, and the plain
    // form's nearest search, which cannot pass over any of them either,
    // reads all those pairs as well. The pairs count as if gathered anew
    // every pass, as the plain form reads them.
    bool Frontier()
    {
        double dStar = 0;
        if (!LeastDistance(&dStar)) return false;
        const bool top = m_count > m_aliveL;
        if (m_fValid && dStar == m_fStar && top == m_fTop) {
            std::vector<int>&dirty = m_dirty, &renew = m_renew;
            dirty.clear();
            renew.clear();
            for (int l : m_killed) {
                std::vector<int>& by = m_nearBy[static_cast<size_t>(l - m_n0)];
                dirty.insert(dirty.end(), by.begin(), by.end());
                if (m_fTop) renew.push_back(l);
            }
            for (const auto& [g, d] : m_newPts)
                if (d <= m_fThresh) dirty.push_back(g);
            std::sort(dirty.begin(), dirty.end());
            dirty.erase(std::unique(dirty.begin(), dirty.end()), dirty.end());
            std::vector<int>& found = m_found;
            for (int g : dirty) {
                const bool was = m_inF[static_cast<size_t>(g)] != 0;
                if (was) FrontierDrop(g);
                NearWithin(g, m_fThresh, &found);
                if (!found.empty()) FrontierAdd(g, found);
                if (!m_fTop)
                    renew.push_back(m_site[g]);
                else if (!was)
                    renew.insert(renew.end(), found.begin(), found.end());
            }
            if (!m_fTop)
                for (int y : m_newNodes)
                    if (IsQuery(m_site[m_gOf[y]])) renew.push_back(m_site[m_gOf[y]]);
            renew.insert(renew.end(), m_qTied.begin(), m_qTied.end());
            std::sort(renew.begin(), renew.end());
            renew.erase(std::unique(renew.begin(), renew.end()), renew.end());
            for (int q : renew) QueryRenew(q);
            m_killed.clear();
            m_newPts.clear();
            m_newNodes.clear();
            t_joinPairs += m_fAll;
            if (m_fCounted > m_pairsLeft) return false;
            m_pairsLeft -= m_fCounted;
        } else {
            m_killed.clear();
            m_newPts.clear();
            m_newNodes.clear();
            if (!Regather(dStar, top)) return false;
        }
        return QueryFirst() != nullptr;
    }
    // Gathers the frontier anew for least distance dStar; false, as soon
    // as it shows, when its pairs pass the budget.
    bool Regather(double dStar, bool top)
    {
        if (m_inF.empty()) {
            m_inF.assign(static_cast<size_t>(m_nAll), 0);
            m_nearBy.resize(static_cast<size_t>(m_nAll - m_n0));
        }
        for (int g : m_fPoints) {
            if (!m_inF[static_cast<size_t>(g)]) continue;
            m_inF[static_cast<size_t>(g)] = 0;
            for (int l : m_nearFound[static_cast<size_t>(g)]) m_nearBy[static_cast<size_t>(l - m_n0)].clear();
        }
        m_fPoints.clear();
        for (int q : m_qLive) QueryErase(q);
        m_qLive.clear();
        m_qHeap.clear();
        m_qTied.clear();
        m_fAll = m_fCounted = 0;
        m_fValid = true;
        m_fTop = top;
        m_fStar = dStar;
        m_fThresh = Hair(dStar);
        std::vector<std::pair<int, int>>& pairs = m_gathered;
        pairs.clear();
        if (!Gather(m_fThresh, true, &pairs)) {
            m_fValid = false;
            return false;
        }
        for (SQuery& sq : Queries(pairs, top)) QueryInsert(sq);
        // Few pairs are gathered anew more cheaply than kept.
        if (pairs.size() <= kKeepTill) {
            m_keep = false;
            m_fValid = false;
        }
        return true;
    }
    // The smallest distance between the polygon and the rims: an entry
    // whose rim vertex is gone is looked up again. False when none is left.
    bool LeastDistance(double* dStar)
    {
        for (;;) {
            if (m_heap.empty()) return false;
            if (m_alive[m_heap.front().l - m_n0]) break;
            const SEntry e = PopHeap();
            PushNearest(e.g);
        }
        *dStar = m_heap.front().key;
        return true;
    }
    // Every pair within a hair of the least distance: the pair's own sum of
    // squares, which decides later, differs from the tree's by rounding only.
    static double Hair(double dStar) { return dStar + dStar * 1e-5; }
    // Every pair (polygon vertex id, rim vertex id) within thresh, each
    // polygon point's counted against the budget as it is read (false as
    // soon as they pass it); keep enters the points in the frontier.
    bool Gather(double thresh, bool keep, std::vector<std::pair<int, int>>* pairs)
    {
        std::vector<SEntry>& held = m_held;
        std::vector<int>& found = m_found;
        held.clear();
        while (!m_heap.empty() && m_heap.front().key <= thresh) {
            const SEntry e = PopHeap();
            if (!m_alive[e.l - m_n0]) {
                PushNearest(e.g);
                continue;
            }
            held.push_back(e);
            NearWithin(e.g, thresh, &found);
            t_joinPairs += found.size();
            if (PastFree(found.size()) > m_pairsLeft) return false;
            m_pairsLeft -= PastFree(found.size());
            if (keep) FrontierAdd(e.g, found);
            for (int l : found) pairs->emplace_back(e.g, l);
        }
        for (const SEntry& e : held) {
            m_heap.push_back(e);
            std::push_heap(m_heap.begin(), m_heap.end());
        }
        return true;
    }

    // Sorts the pairs by query point (a polygon site, or a rim vertex), then
    // by partner.
    void SortPairs(std::vector<std::pair<int, int>>& pairs, bool treeOverPolygon) const
    {
        std::sort(pairs.begin(), pairs.end(),
                  [&](const std::pair<int, int>& a, const std::pair<int, int>& b) {
                      const int ka = treeOverPolygon ? a.second : m_site[a.first];
                      const int kb = treeOverPolygon ? b.second : m_site[b.first];
                      if (ka != kb) return ka < kb;
                      const int ta = treeOverPolygon ? m_site[a.first] : a.second;
                      const int tb = treeOverPolygon ? m_site[b.first] : b.second;
                      return ta < tb;
                  });
    }
    // The query of the sorted pairs[a, b), all of one query point, with its
    // nearest partner found as the tree would; sq's memory is reused.
    void OneQuery(const std::vector<std::pair<int, int>>& pairs, size_t a, size_t b, bool treeOverPolygon,
                  SQuery* sq)
    {
        sq->q = treeOverPolygon ? pairs[a].second : pairs[a].first;
        sq->tied.clear();
        const CPt2D<T> qp = m_pt[sq->q];
        // The partners: rim ids, or polygon vertex ids one a site.
        auto each = [&](auto f) {
            int lastTree = -1;
            for (size_t k = a; k < b; ++k) {
                const int t = treeOverPolygon ? m_site[pairs[k].first] : pairs[k].second;
                if (t == lastTree) continue;
                lastTree = t;
                f(treeOverPolygon ? pairs[k].first : pairs[k].second);
            }
        };
        double md = std::numeric_limits<double>::infinity();
        each([&](int t) { md = std::min(md, TreeDist(qp, m_pt[t])); });
        each([&](int t) {
            if (TreeDist(qp, m_pt[t]) == md) sq->tied.push_back(t);
        });
        sq->resolved = sq->tied.size() == 1;
        sq->winner = sq->tied.front();
        sq->d = Dist2InT(qp, m_pt[sq->winner]);
        bool sameD = true;
        for (int t : sq->tied) sameD = sameD && Dist2InT(qp, m_pt[t]) == sq->d;
        if (!sameD) Resolve(treeOverPolygon, &sq->q, sq->tied, &sq->winner, &sq->resolved, &sq->d);
    }
    // Groups the pairs by query point and finds each query's nearest
    // partner as the tree would.
    std::vector<SQuery> Queries(std::vector<std::pair<int, int>>& pairs, bool treeOverPolygon)
    {
        SortPairs(pairs, treeOverPolygon);
        std::vector<SQuery> qs;
        for (size_t a = 0; a < pairs.size();) {
            size_t b = a;
            const int key = treeOverPolygon ? pairs[a].second : m_site[pairs[a].first];
            while (b < pairs.size() && (treeOverPolygon ? pairs[b].second : m_site[pairs[b].first]) == key)
                ++b;
            qs.emplace_back();
            OneQuery(pairs, a, b, treeOverPolygon, &qs.back());
            a = b;
        }
        return qs;
    }

    // The pair ClosestPointPair(polygon, gathered rims) gives, as a list node
    // of the polygon and an inner-rim vertex id; false when no pair is at a
    // finite distance or the pairs near it are too many (Frontier).
    bool FindPair(int* px, int* pl)
    {
        if (TouchPair(px, pl)) return true;
        if (!m_keep) {
            double dStar = 0;
            if (!LeastDistance(&dStar)) return false;
            std::vector<std::pair<int, int>>& pairs = m_gathered;
            pairs.clear();
            if (!Gather(Hair(dStar), false, &pairs)) return false;
            if (pairs.size() >= kKeepFrom) m_keep = true;
            return PickAmong(pairs, px, pl);
        }
        if (!Frontier()) return false;
        // The earliest query point at the least distance keeps the pair.
        const SQKey key = QueryFirst()->key;
        // A float sum of squares may overflow where the tree's double sum
        // does not; the plain search takes no pair beyond the largest double.
        if (!(key.d < std::numeric_limits<double>::max())) return false;
        // A copy: the tie settled here may move with the tree.
        SQuery pick = m_qs.find(key.q)->second.sq;
        if (!pick.resolved) Resolve(m_fTop, &pick.q, pick.tied, &pick.winner, &pick.resolved, &pick.d);
        if (m_fTop) {
            *pl = pick.q;
            // Any occurrence of the point: where it repeats, the wedge test
            // picks among all of them.
            *px = pick.resolved && pick.winner < 0 ? -1 - pick.winner : m_occFirst[m_site[pick.winner]];
        } else {
            *px = key.order;
            *pl = pick.winner;
        }
        return true;
    }

    // The pair among the gathered ones, as FindPair gives it.
    bool PickAmong(std::vector<std::pair<int, int>>& pairs, int* px, int* pl)
    {
        // Query set and tree set as ClosestPointPair chooses them.
        const bool treeOverPolygon = m_count > m_aliveL;
        std::vector<SQuery> qs = Queries(pairs, treeOverPolygon);
        double dmin = std::numeric_limits<double>::infinity();
        for (const SQuery& sq : qs) dmin = std::min(dmin, sq.d);
        if (!(dmin < std::numeric_limits<double>::max())) return false;
        // The earliest query point at the least distance keeps the pair.
        SQuery* pick = nullptr;
        int pickNode = -1;
        for (SQuery& sq : qs) {
            if (!(sq.d == dmin)) continue;
            if (treeOverPolygon) {
                if (!pick || sq.q < pick->q) pick = &sq;
            } else {
                for (int y : Occurrences(m_site[sq.q]))
                    if (pickNode < 0 || m_list.lab[y] < m_list.lab[pickNode]) {
                        pickNode = y;
                        pick = &sq;
                    }
            }
        }
        if (!pick->resolved)
            Resolve(treeOverPolygon, &pick->q, pick->tied, &pick->winner, &pick->resolved, &pick->d);
        if (treeOverPolygon) {
            *pl = pick->q;
            *px = pick->resolved && pick->winner < 0 ? -1 - pick->winner : m_occFirst[m_site[pick->winner]];
        } else {
            *px = pickNode;
            *pl = pick->winner;
        }
        return true;
    }

    // Settles the tree's own tie for query q among the tied partners: builds
    // the array ClosestPointPair would build the tree from.
    void Resolve(bool treeOverPolygon, const int* q, const std::vector<int>& tied, int* winner,
                 bool* resolved, double* d)
    {
        const int w = (treeOverPolygon ? m_count : m_aliveL) > kTieTreeFloor
                          ? TieBySites(treeOverPolygon, *q, tied)
                          : TieByArray(treeOverPolygon, *q, tied);
        if (treeOverPolygon) {
            const int node = m_occFirst[static_cast<size_t>(w)];
            *winner = -1 - node; // a list node, marked
            *d = Dist2InT(m_pt[*q], P(node));
        } else {
            *winner = w;
            *d = Dist2InT(m_pt[*q], m_pt[w]);
        }
        *resolved = true;
    }
    // The winner (a site over the polygon, a rim vertex id over the rims)
    // from the tree of the sites.
    int TieBySites(bool treeOverPolygon, int q, const std::vector<int>& tied)
    {
        const int side = treeOverPolygon ? 1 : 0;
        if (!m_tieTree) m_tieTree = std::make_unique<detail::CTieTree<T>>(m_sitePt);
        if (m_tieSide != side) {
            std::vector<int> w(m_sitePt.size(), 0);
            if (treeOverPolygon) {
                for (int y = m_list.nxt[0]; y >= 0; y = m_list.nxt[y])
                    ++w[static_cast<size_t>(m_site[m_gOf[y]])];
            } else {
                for (int g = m_n0; g < m_nAll; ++g)
                    if (m_alive[g - m_n0]) ++w[static_cast<size_t>(m_site[g])];
            }
            m_tieTree->Load(w);
            m_tieSide = side;
        }
        std::vector<typename detail::CTieTree<T>::SCand> cand;
        for (int t : tied) {
            const int site = m_site[t];
            if (treeOverPolygon) {
                cand.push_back({site, 0, INT_MAX});
            } else {
                // Its place among the site's rim vertices not joined yet.
                int o = 0;
                for (int k = m_siteRimAt[site]; m_siteRims[k] != t; ++k) o += m_alive[m_siteRims[k] - m_n0];
                cand.push_back({site, o, o});
            }
        }
        const int k = m_tieTree->Winner(m_pt[q], cand);
        if (k < 0) return TieByArray(treeOverPolygon, q, tied);
        return treeOverPolygon ? cand[static_cast<size_t>(k)].site : tied[static_cast<size_t>(k)];
    }
    // The same from the array ClosestPointPair would build the tree from.
    int TieByArray(bool treeOverPolygon, int q, const std::vector<int>& tied)
    {
        std::vector<SIdPt<T, 2>>& v = m_tieV;
        v.clear();
        auto add = [&v](const CPt2D<T>& p, int id) {
            SIdPt<T, 2> e;
            e.id = id;
            e.pt[0] = p.x;
            e.pt[1] = p.y;
            v.push_back(e);
        };
        m_tieCand.clear();
        m_tieCandPt.clear();
        for (int t : tied) m_tieCandPt.push_back(m_pt[t]);
        if (treeOverPolygon) {
            // Ids are sites: the occurrences of one point are equivalent.
            for (int t : tied) m_tieCand.push_back(m_site[t]);
            // Grown by doubling, as pushing grows it: reserving the exact
            // count, a few points more each pass, took fresh pages of the
            // whole polygon's size every pass.
            if (v.capacity() < static_cast<size_t>(m_count)) v.reserve(2 * static_cast<size_t>(m_count));
            for (int y = m_list.nxt[0]; y >= 0; y = m_list.nxt[y])
                v.push_back(m_nodeRec[static_cast<size_t>(y)]);
        } else {
            m_tieCand = tied;
            for (int h = 0; h < m_rg.CountIRim(); ++h) {
                if (m_joined[h]) continue;
                const int m = static_cast<int>(m_rg.IRim(h).size());
                for (int k = 0; k < m; ++k) add(m_pt[m_off[h] + k], m_off[h] + k);
            }
        }
        return TreeTieWinner(v, m_pt[q], m_tieCand, m_tieCandPt);
    }

    // Looks up the touches of polygon point g, whose site is new to the
    // polygon, where its nearest rim vertex is at distance 0.
    void NoteTouches(int g)
    {
        const int site = m_site[g];
        if (m_touches.count(site)) return;
        std::vector<int> found;
        Within(0, m_nAll - m_n0 - 1, m_pt[g], 0, &found);
        if (found.empty()) return;
        STouches& t = m_touches[site];
        t.live = static_cast<int>(found.size());
        for (int l : found) {
            m_touchSites[l].push_back(site);
            m_touchVerts.push(l);
        }
        t.verts = std::move(found);
        for (int y : Occurrences(site)) m_touchNodes.insert(y);
    }
    // Inner rim h is joined: its vertices touch nothing any more.
    void DropTouches(int h)
    {
        const int m = static_cast<int>(m_rg.IRim(h).size());
        for (int k = 0; k < m; ++k) {
            const auto it = m_touchSites.find(m_off[h] + k);
            if (it == m_touchSites.end()) continue;
            for (int site : it->second) --m_touches.find(site)->second.live;
            m_touchSites.erase(it);
        }
    }
    // A new list node y joins the touching nodes where its site touches.
    void FileTouchNode(int y)
    {
        const auto it = m_touches.find(m_site[m_gOf[y]]);
        if (it != m_touches.end() && it->second.live > 0) m_touchNodes.insert(y);
    }
    // The pair FindPair gives while a rim touches the polygon (the least
    // distance is 0), from the touches kept: the first query point with a
    // touch, where its own distance is 0 as well (none is less then, and it
    // comes first among those at 0); false leaves it to the full search.
    bool TouchPair(int* px, int* pl)
    {
        if (m_touches.empty()) return false;
        const bool treeOverPolygon = m_count > m_aliveL;
        std::vector<std::pair<int, int>> pairs;
        int node = -1;
        if (treeOverPolygon) {
            // The query points are the rim vertices, in id order.
            while (!m_touchVerts.empty() && !m_alive[m_touchVerts.top() - m_n0]) m_touchVerts.pop();
            if (m_touchVerts.empty()) return false;
            const int l = m_touchVerts.top();
            for (int site : m_touchSites.find(l)->second) pairs.emplace_back(m_gOf[m_occFirst[site]], l);
        } else {
            // The query points are the polygon's sites, in the order of their
            // first nodes in the list.
            const auto live = [this](int y) { return m_touches.find(m_site[m_gOf[y]])->second.live > 0; };
            while (!m_touchNodes.empty() && !live(*m_touchNodes.begin()))
                m_touchNodes.erase(m_touchNodes.begin());
            if (m_touchNodes.empty()) return false;
            node = *m_touchNodes.begin();
            std::vector<int>& verts = m_touches.find(m_site[m_gOf[node]])->second.verts;
            verts.erase(
                std::remove_if(verts.begin(), verts.end(), [this](int l) { return !m_alive[l - m_n0]; }),
                verts.end());
            for (int l : verts) pairs.emplace_back(m_gOf[node], l);
        }
        std::vector<SQuery> qs = Queries(pairs, treeOverPolygon);
        SQuery& sq = qs.front();
        if (!(sq.d == 0)) return false;
        if (!sq.resolved) Resolve(treeOverPolygon, &sq.q, sq.tied, &sq.winner, &sq.resolved, &sq.d);
        if (treeOverPolygon) {
            *pl = sq.q;
            *px = sq.resolved && sq.winner < 0 ? -1 - sq.winner : m_occFirst[m_site[sq.winner]];
        } else {
            *px = node;
            *pl = sq.winner;
        }
        return true;
    }

    // Among the occurrences of the polygon point at node *x (in list order),
    // the first whose corner holds q; false when the test refuses.
    bool ChooseOccurrence(const CPt2D<T>& q, int* x)
    {
        const int n = m_count;
        if (n < 3) return false;
        std::vector<int> occ = Occurrences(m_site[m_gOf[*x]]);
        std::sort(occ.begin(), occ.end(), [&](int a, int b) { return m_list.lab[a] < m_list.lab[b]; });
        const CPt2D<T> v = P(*x);
        for (int k : occ) {
            // The steps are asked one after another, so each side walks on.
            int back = k, ahead = k;
            const int held = CornerHolds(
                v, q, m_s, n,
                [&](int) {
                    back = RingPrev(back);
                    return P(back);
                },
                [&](int) {
                    ahead = RingNext(ahead);
                    return P(ahead);
                });
            if (held < 0) return false;
            if (held > 0) {
                *x = k;
                return true;
            }
        }
        return false;
    }

    void EdgeEnds(int e, CPt2D<T>* a, CPt2D<T>* b) const
    {
        const int o = m_owner[e];
        if (o >= 0) {
            *a = P(o);
            *b = P(RingNext(o));
        } else {
            const int g = -1 - o, h = m_holeOf[g - m_n0];
            const Rim& r = m_rg.IRim(h);
            const int k = g - m_off[h];
            *a = r[k];
            *b = r[k + 1 < static_cast<int>(r.size()) ? k + 1 : 0];
        }
    }
    void BuildGrid()
    {
        double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
        for (const CPt2D<T>& p : m_pt) {
            x0 = std::min(x0, static_cast<double>(p.x));
            x1 = std::max(x1, static_cast<double>(p.x));
            y0 = std::min(y0, static_cast<double>(p.y));
            y1 = std::max(y1, static_cast<double>(p.y));
        }
        // Edge records: the outer rim's list nodes, then every inner-rim edge.
        for (int y = m_list.nxt[0]; y >= 0; y = m_list.nxt[y]) m_owner.push_back(y);
        m_edgeOfHole.assign(static_cast<size_t>(m_nAll - m_n0), -1);
        for (int h = 0; h < m_rg.CountIRim(); ++h) {
            const int m = static_cast<int>(m_rg.IRim(h).size());
            if (m < 2) continue;
            for (int k = 0; k < m; ++k) {
                m_edgeOfHole[m_off[h] + k - m_n0] = static_cast<int>(m_owner.size());
                m_owner.push_back(-1 - (m_off[h] + k));
            }
        }
        this->Size(x0, y0, x1, y1, static_cast<double>(m_owner.size()), 0);
        this->File(static_cast<int>(m_owner.size()),
                   [this](int e, CPt2D<T>* a, CPt2D<T>* b) { EdgeEnds(e, a, b); });
    }
    void AddEdge(int owner)
    {
        const int e = static_cast<int>(m_owner.size());
        m_owner.push_back(owner);
        CPt2D<T> a, b;
        EdgeEnds(e, &a, &b);
        this->FileMore(e, a, b);
    }
    // Whether the edge record e crosses seg by the rules of the segment
    // crossing search of a closed polyline.
    bool EdgeHit(int e, const CLine2D<T>& seg) const
    {
        CPt2D<T> a, b, pt;
        EdgeEnds(e, &a, &b);
        const int code = Intersect(seg, CLine2D<T>(a, b), &pt);
        if (code == 1) return true;
        if (code != 9) return false;
        auto side = [&seg](const CPt2D<T>& x) { return SideOf(seg.start, seg.end, x); };
        double sp = 0;
        const int o = m_owner[e];
        if (o >= 0) {
            const int n = m_count, ni = RingNext(o);
            int j = RingPrev(o);
            for (int steps = 0; j != ni && steps < n; ++steps, j = RingPrev(j)) {
                const double sv = side(P(j));
                if (sv != 0) {
                    sp = sv;
                    break;
                }
            }
            return Opposite(side(P(ni)), sp);
        }
        const int g = -1 - o, h = m_holeOf[g - m_n0];
        const Rim& r = m_rg.IRim(h);
        const int n = static_cast<int>(r.size()), i = g - m_off[h], ni = i + 1 < n ? i + 1 : 0;
        int j = (i - 1 + n) % n;
        for (int steps = 0; j != ni && steps < n; ++steps, j = (j - 1 + n) % n) {
            const double sv = side(r[j]);
            if (sv != 0) {
                sp = sv;
                break;
            }
        }
        return Opposite(side(r[ni]), sp);
    }
    bool Crosses(const CLine2D<T>& seg)
    {
        if (m_stamp.size() < m_owner.size()) m_stamp.resize(m_owner.size() * 2 + 16, 0);
        ++m_stampNow;
        bool hit = false;
        auto test = [&](int e) {
            if (hit || m_stamp[e] == m_stampNow) return;
            m_stamp[e] = m_stampNow;
            hit = EdgeHit(e, seg);
        };
        this->ForCells(seg.start, seg.end, [&](long long c) { this->ForRecords(c, test); });
        return hit;
    }

    // Splices inner rim h at list node x with rim vertex j. The new nodes go
    // before x, so x keeps its edge to the next node: P[v] first, the rim,
    // its vertex j again, then x as the repeated P[v].
    void Join(int h, int j, int x)
    {
        const int m = static_cast<int>(m_rg.IRim(h).size());
        std::vector<int> nodes;
        const int vNew = SpliceRim(
            m_rg, m_s, h, j, x, m_off[h], m_n0, m_list.prv, m_gOf, m_edgeOfHole, &m_owner, &nodes,
            [this](int g) { return NewNode(g); }, [this](int a, int b) { InsertAfter(a, b); });
        AddEdge(vNew);
        AddEdge(nodes[m]);
        m_joined[h] = 1;
        for (int k = 0; k < m; ++k) Kill(m_off[h] + k);
        if (!m_touches.empty()) DropTouches(h);
        for (int k = 0; k < m; ++k) {
            const double d = PushNearest(m_off[h] + k);
            if (d == 0) NoteTouches(m_off[h] + k);
            if (m_fValid) {
                m_killed.push_back(m_off[h] + k);
                m_newPts.emplace_back(m_off[h] + k, d);
            }
        }
        if (!m_touches.empty()) {
            FileTouchNode(vNew);
            for (int y : nodes) FileTouchNode(y);
        }
    }

    void Output(Rim* pts, std::vector<CPt2D<int>>* origin) const
    {
        pts->clear();
        origin->clear();
        pts->reserve(static_cast<size_t>(m_count));
        origin->reserve(static_cast<size_t>(m_count));
        for (int y = m_list.nxt[0]; y >= 0; y = m_list.nxt[y]) {
            pts->push_back(P(y));
            origin->push_back(m_org[m_gOf[y]]);
        }
    }
};

// Whether the region's coordinates keep the ray search's arithmetic as
// precise as its grid margin and its angle bounds assume. Beyond the top,
// differences (float) or their products (double, past about 1e154) overflow.
// Near zero, a crossing's abscissa, whose products are formed in T, falls
// among the subnormals and keeps only an absolute precision, which can
// exceed the margin: float products of differences stay normal when the
// least nonzero magnitude times the greatest is 1e-31 or more, and double
// ones, the angles' included, when every nonzero magnitude is 1e-130 or more.
template <class T> bool RayArithmeticHolds(const CRing2D<T>& rg)
{
    if constexpr (std::is_floating_point_v<T>) {
        double hi = 0, lo = std::numeric_limits<double>::infinity();
        bool finite = true;
        auto scan = [&](const std::vector<CPt2D<T>>& r) {
            for (const CPt2D<T>& p : r)
                for (const T v : {p.x, p.y}) {
                    finite = finite && std::isfinite(v);
                    const double a = std::fabs(static_cast<double>(v));
                    hi = std::max(hi, a);
                    if (a > 0) lo = std::min(lo, a);
                }
        };
        scan(rg.ORim());
        for (int h = 0; h < rg.CountIRim(); ++h) scan(rg.IRim(h));
        if (!finite) return false;
        if constexpr (std::is_same_v<T, float>)
            return hi <= 1e37 && lo * hi >= 1e-31;
        else
            return hi <= 1e150 && lo >= 1e-130;
    } else {
        return true;
    }
}

// Joins the rims as CombineRim_Algo2 defines it, with structures that keep
// every pass small: the rims sorted once into the order the passes take them
// (by their first vertex of greatest x), the polygon as a labelled linked
// list, a grid of its edges that the ray walks from M to the right only until
// the nearest crossings are settled, and a k-d tree of the polygon's points
// searched for the reflex vertex of least angle in the triangle, pruned by
// the angle a box can offer at best. Its grid is of even steps, or Ranked
// when the rims crowd in a small part of the box (see Run).
template <class T, bool Ranked = false> class CRayJoin : private CEdgeCells<T, Ranked> {
public:
    using Rim = std::vector<CPt2D<T>>;

    // An even grid gauges the crowding when gauge is positive; a Ranked
    // one gives up where it does not read far fewer records than the even
    // one's gauge.
    CRayJoin(const CRing2D<T>& rg, double s, double gauge, double most = kNoBound)
        : m_rg(rg), m_s(s), m_gauge(gauge), m_viewsLeft(most)
    {}

    // False, with nothing written, when an even grid would crowd the rays'
    // cells (the caller then tries a Ranked one), or a Ranked grid would
    // help too little (its margin, in float, wider than the crowd).
    bool Run(Rim* pts, std::vector<CPt2D<int>>* origin)
    {
        const CRect<T> rc = m_rg.BoundingRect();
        // In double, so that the bound stays below the left edge for any float.
        const double start = static_cast<double>(rc.left) - 1;
        const T right = PlusOne(rc.right);
        const int nh = m_rg.CountIRim();
        // Each rim's first vertex of greatest x beyond the start; a pass
        // takes the rim of greatest such x, the earlier rim among equals. A
        // rim without one is never taken.
        std::vector<std::pair<double, int>> order;
        std::vector<int> topOf(static_cast<size_t>(nh), -1);
        for (int h = 0; h < nh; ++h) {
            const Rim& r = m_rg.IRim(h);
            double best = start;
            for (int k = 0; k < static_cast<int>(r.size()); ++k)
                if (static_cast<double>(r[k].x) > best) {
                    best = static_cast<double>(r[k].x);
                    topOf[h] = k;
                }
            if (topOf[h] >= 0) order.emplace_back(best, h);
        }
        std::sort(order.begin(), order.end(),
                  [](const std::pair<double, int>& a, const std::pair<double, int>& b) {
                      return a.first > b.first || (a.first == b.first && a.second < b.second);
                  });
        Setup();
        if (m_gauge > 0) {
            // Every ray reads at least the records of the cell it starts
            // in. Rims crowded in a few cells of even steps over a far
            // larger outline make that alone grow with the square of the
            // rims; cells at the points' ranks keep a few records each.
            double work = 0;
            for (const auto& oh : order) {
                const CPt2D<T>& m = m_rg.IRim(oh.second)[topOf[oh.second]];
                const size_t c = static_cast<size_t>(RayRow(oh.second, topOf[oh.second])) * m_nx +
                                 CellX(static_cast<double>(m.x));
                work += this->m_cellStart[c + 1] - this->m_cellStart[c];
            }
            if constexpr (Ranked) {
                if (work > m_gauge / 4) return false;
            } else if (work >
                       kCrowded * (static_cast<double>(m_owner.size()) + static_cast<double>(order.size()))) {
                m_gauge = work;
                return false;
            }
        }
        // Later edges (the bridges) go only into rows a ray is still to be
        // cast in.
        m_pending.assign(static_cast<size_t>(this->m_ny), 0);
        m_rowNext.resize(static_cast<size_t>(this->m_ny) + 1);
        for (int r = 0; r <= this->m_ny; ++r) m_rowNext[r] = r;
        for (const auto& oh : order) ++m_pending[RayRow(oh.second, topOf[oh.second])];
        for (int r = 0; r < this->m_ny; ++r)
            if (m_pending[r] == 0) m_rowNext[r] = r + 1;
        for (const auto& oh : order) {
            Pass(oh.second, topOf[oh.second], right);
            if (m_viewsLeft < 0) {
                pts->clear();
                origin->clear();
                return true;
            }
        }
        Output(pts, origin);
        return true;
    }
    // The records the rays' starting cells hold, where Run found them crowded.
    double Gauge() const { return m_gauge; }
    // Whether Run gave up, its searches for visible vertices having looked
    // at more than `most` vertices and boxes.
    bool GaveUp() const { return m_viewsLeft < 0; }
    static constexpr double kNoBound = std::numeric_limits<double>::infinity();

private:
    using Cells = CEdgeCells<T, Ranked>;
    using Cells::CellX;
    using Cells::CellY;
    using Cells::ColX;
    using Cells::m_eps;
    using Cells::m_nx;
    // Records the rays' starting cells may hold per record and ray before
    // an even grid counts as crowded.
    static constexpr double kCrowded = 64;

    const CRing2D<T>& m_rg;
    const double m_s;
    double m_gauge;
    double m_viewsLeft;
    double m_viewCost = 1;
    int m_n0 = 0, m_nAll = 0;
    std::vector<int> m_off, m_holeOf;
    std::vector<CPt2D<T>> m_pt;
    std::vector<CPt2D<int>> m_org;

    // The polygon: list nodes after the sentinel 0, each naming a vertex id.
    COrderLabels m_list;
    std::vector<int> m_gOf;
    int m_last = 0;
    // List nodes of each vertex id: the first, and the repeats bridges add.
    std::vector<int> m_occFirst;
    std::unordered_map<int, std::vector<int>> m_occMore;

    // Edge records: owned by the list node the edge leaves (-1 while its
    // inner rim is not joined). The rims' edges are filed at the start by
    // their rim geometry, the bridges as they are made.
    std::vector<int> m_owner;
    std::vector<int> m_edgeOfHole; // record of each inner-rim vertex's edge to the next one
    std::vector<int> m_stamp;
    int m_stampNow = 0;
    struct SCross {
        int node;
        CPt2D<T> at;
    };
    std::vector<SCross> m_found;
    struct SNear {
        CPt2D<T> lo, hi; // the edge's ends, the lesser first
        bool fwd;        // whether the edge runs from lo to hi
        bool before;     // whether its crossing lies up to the bound
    };
    std::vector<SNear> m_near;
    Rim m_xp;
    // Rays still to be cast per grid row, and the next row with any.
    std::vector<int> m_pending, m_rowNext;
    // Bridges every ray reads, and about the most cells a bridge is filed in.
    std::vector<int> m_long;
    static constexpr int kCellsFiled = 48;
    // Cells a Ranked grid may still give the bridges.
    double m_cellsLeft = 0;

    int RayRow(int h, int j) const { return CellY(static_cast<double>(m_rg.IRim(h)[j].y)); }
    int NextRow(int r)
    {
        while (m_rowNext[r] != r) {
            m_rowNext[r] = m_rowNext[m_rowNext[r]];
            r = m_rowNext[r];
        }
        return r;
    }

    // K-d tree over all vertex ids; a subtree counts its ids in the polygon.
    using SBox = SPtBox<T>;
    std::vector<int> m_tid, m_tpos, m_live;
    std::vector<SBox> m_box;
    std::vector<char> m_on;

    // The visible-vertex search of one pass.
    CPt2D<T> m_tri[3];
    double m_mx = 0, m_my = 0, m_qx0 = 0, m_qx1 = 0, m_qy0 = 0, m_qy1 = 0, m_bestA = 0;
    double m_maxA = 0; // the triangle's widest angle at M
    // About a million times the rounding of the point-in-triangle test, which
    // forms a side's abscissa in double from the triangle's coordinates: a
    // point farther than this from M that the test rounds into the triangle
    // lies within the angle slack of it.
    double m_nearM = 0;
    struct SCand {
        double a;
        int node;
    };
    std::vector<SCand> m_cands;

    int RingNext(int x) const { return m_list.nxt[x] >= 0 ? m_list.nxt[x] : m_list.nxt[0]; }
    int RingPrev(int x) const { return m_list.prv[x] > 0 ? m_list.prv[x] : m_last; }
    const CPt2D<T>& P(int x) const { return m_pt[m_gOf[x]]; }

    int NewNode(int g)
    {
        const int y = m_list.Add();
        m_gOf.push_back(g);
        if (m_occFirst[g] < 0)
            m_occFirst[g] = y;
        else
            m_occMore[g].push_back(y);
        return y;
    }
    void InsertAfter(int x, int y)
    {
        m_list.InsertAfter(x, y);
        if (x == m_last) m_last = y;
    }
    template <class F> void ForOccurrences(int g, F f) const
    {
        if (m_occFirst[g] >= 0) f(m_occFirst[g]);
        const auto it = m_occMore.find(g);
        if (it != m_occMore.end())
            for (int y : it->second) f(y);
    }

    void Setup()
    {
        GatherRims(m_rg, &m_n0, &m_nAll, &m_off, &m_holeOf, &m_pt, &m_org);
        m_occFirst.assign(static_cast<size_t>(m_nAll), -1);
        m_gOf.push_back(-1); // sentinel
        int prev = 0;
        for (int i = 0; i < m_n0; ++i) {
            const int y = NewNode(i);
            InsertAfter(prev, y);
            prev = y;
        }
        // Records of the outer rim's edges (owned by nodes 1 .. n0), then of
        // every inner-rim edge; rec0 gives the rim vertex each one leaves.
        std::vector<int> rec0;
        for (int i = 0; i < m_n0; ++i) {
            m_owner.push_back(i + 1);
            rec0.push_back(i);
        }
        m_edgeOfHole.assign(static_cast<size_t>(m_nAll - m_n0), -1);
        for (int h = 0; h < m_rg.CountIRim(); ++h) {
            const int m = static_cast<int>(m_rg.IRim(h).size());
            if (m < 2) continue;
            for (int k = 0; k < m; ++k) {
                m_edgeOfHole[m_off[h] + k - m_n0] = static_cast<int>(m_owner.size());
                m_owner.push_back(-1);
                rec0.push_back(m_off[h] + k);
            }
        }
        double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
        for (const CPt2D<T>& p : m_pt) {
            x0 = std::min(x0, static_cast<double>(p.x));
            x1 = std::max(x1, static_cast<double>(p.x));
            y0 = std::min(y0, static_cast<double>(p.y));
            y1 = std::max(y1, static_cast<double>(p.y));
        }
        // The margin covers the rounding of a crossing's abscissa, so that
        // the cells a ray walks hold every edge it may cross there.
        const double mag =
            std::max(std::max(std::fabs(x0), std::fabs(x1)), std::max(std::fabs(y0), std::fabs(y1))) +
            (x1 - x0) + (y1 - y0);
        double minEps = 0;
        if constexpr (std::is_integral_v<T>)
            minEps = 2;
        else
            minEps = mag * (std::is_same_v<T, float> ? 2e-6 : 1e-13);
        const double ne = static_cast<double>(m_owner.size()) + 2.0 * m_rg.CountIRim();
        if constexpr (Ranked) {
            this->SizeRanked(m_pt, ne, minEps);
            m_cellsLeft = 16 * ne;
        } else
            this->Size(x0, y0, x1, y1, ne, minEps);
        this->File(static_cast<int>(m_owner.size()), [this, &rec0](int e, CPt2D<T>* a, CPt2D<T>* b) {
            const int g = rec0[static_cast<size_t>(e)];
            *a = m_pt[g];
            if (g < m_n0) {
                *b = m_pt[g + 1 < m_n0 ? g + 1 : 0];
            } else {
                const int h = m_holeOf[g - m_n0], m = static_cast<int>(m_rg.IRim(h).size());
                const int k = g - m_off[h];
                *b = m_pt[m_off[h] + (k + 1 < m ? k + 1 : 0)];
            }
        });
        BuildTree();
        for (int i = 0; i < m_n0; ++i) Activate(i);
    }

    // --- k-d tree of the vertex ids ---
    void BuildTree()
    {
        m_tid.resize(static_cast<size_t>(m_nAll));
        for (int i = 0; i < m_nAll; ++i) m_tid[i] = i;
        m_box.resize(static_cast<size_t>(m_nAll));
        BuildBoxTree(m_tid, m_pt, m_box, nullptr, 0, m_nAll - 1, 0);
        m_tpos.resize(static_cast<size_t>(m_nAll));
        for (int i = 0; i < m_nAll; ++i) m_tpos[m_tid[i]] = i;
        m_live.assign(static_cast<size_t>(m_nAll), 0);
        m_on.assign(static_cast<size_t>(m_nAll), 0);
    }
    // Id g is a polygon vertex from now on.
    void Activate(int g)
    {
        if (m_on[g]) return;
        m_on[g] = 1;
        const int pos = m_tpos[g];
        int lo = 0, hi = m_nAll - 1;
        for (;;) {
            const int mid = lo + (hi - lo) / 2;
            ++m_live[mid];
            if (mid == pos) break;
            if (pos < mid)
                hi = mid - 1;
            else
                lo = mid + 1;
        }
    }
    // The least angle from M, against the ray's direction, of a point in the
    // box. Within m_nearM of M it is 0: the point-in-triangle test rounds a
    // point there onto a side from M whatever the point's angle.
    double AngleBound(const SBox& b) const
    {
        const double gx = std::max(static_cast<double>(b.x0) - m_mx, m_mx - static_cast<double>(b.x1));
        const double gy = std::max(static_cast<double>(b.y0) - m_my, m_my - static_cast<double>(b.y1));
        if (gx <= m_nearM && gy <= m_nearM) return 0;
        const double dy0 = static_cast<double>(b.y0) - m_my, dy1 = static_cast<double>(b.y1) - m_my;
        const double ady = (dy0 <= 0 && dy1 >= 0) ? 0.0 : std::min(std::fabs(dy0), std::fabs(dy1));
        return std::atan2(ady, static_cast<double>(b.x1) - m_mx);
    }
    bool BoxMeets(const SBox& b) const
    {
        return !(static_cast<double>(b.x1) < m_qx0 || static_cast<double>(b.x0) > m_qx1 ||
                 static_cast<double>(b.y1) < m_qy0 || static_cast<double>(b.y0) > m_qy1);
    }
    // Angles of points inside the triangle, formed from float differences,
    // stay within this of the bound formed in double.
    static constexpr double kAngleSlack = 1e-6;
    // What a vertex or box read by a search from a ray that does not start
    // on a side costs of the bound: such searches read few as a rule, but
    // a triangle spanning many points along a line near its side (a turned
    // comb upside down) reads them all, pass after pass.
    static constexpr double kOffSideView = 1.0 / 8;
    bool Worth(int lo, int hi)
    {
        if (lo > hi || (m_viewsLeft -= m_viewCost) < 0) return false;
        const int mid = lo + (hi - lo) / 2;
        return m_live[mid] > 0 && BoxMeets(m_box[mid]) &&
               AngleBound(m_box[mid]) <= std::min(m_bestA, m_maxA) + kAngleSlack;
    }
    void TestPoint(int g)
    {
        const CPt2D<T>& q = m_pt[g];
        const double qx = static_cast<double>(q.x), qy = static_cast<double>(q.y);
        if (qx < m_qx0 || qx > m_qx1 || qy < m_qy0 || qy > m_qy1) return;
        if (!InView(q, m_tri)) return;
        ForOccurrences(g, [&](int y) { TestNode(y); });
    }
    // Node y, whose point lies in view, as a candidate.
    void TestNode(int y)
    {
        const double a = ReflexAngle(P(y), P(RingPrev(y)), P(RingNext(y)), m_tri[0], m_tri[1], m_s);
        // Not reflex; or an angle that is not a number, which never wins.
        if (!(a >= 0)) return;
        m_cands.push_back(SCand{a, y});
        if (a < m_bestA) m_bestA = a;
    }
    void Search(int lo, int hi)
    {
        while (Worth(lo, hi)) {
            const int mid = lo + (hi - lo) / 2;
            const int g = m_tid[mid];
            if (m_on[g]) TestPoint(g);
            const bool l = Worth(lo, mid - 1), r = Worth(mid + 1, hi);
            if (l && r) {
                const double bl = AngleBound(m_box[lo + (mid - 1 - lo) / 2]);
                const double br = AngleBound(m_box[mid + 1 + (hi - mid - 1) / 2]);
                if (bl <= br) {
                    Search(lo, mid - 1);
                    lo = mid + 1;
                } else {
                    Search(mid + 1, hi);
                    hi = mid - 1;
                }
            } else if (l) {
                hi = mid - 1;
            } else if (r) {
                lo = mid + 1;
            } else {
                return;
            }
        }
    }

    // The visible vertex for M, the chosen crossing ip and the edge end v:
    // the reflex vertex of least angle in the triangle M, ip, P(v), the
    // smaller x and then the earlier one among equals.
    int Visible(const CPt2D<T>& mv, const CPt2D<T>& ip, int v)
    {
        m_tri[0] = mv;
        m_tri[1] = ip;
        m_tri[2] = P(v);
        m_cands.clear();
        m_bestA = 6.283185307179586;
        // A ray that starts on a side, or on it up to the rounding of the
        // crossing (a rim touching the polygon's side there), sees the
        // points along that side at one angle up to rounding, and the
        // search reads every one of them: such searches count in full
        // against the bound, others an eighth.
        {
            const double mx = static_cast<double>(mv.x), ix = static_cast<double>(ip.x);
            const double mag = std::max(std::max(std::fabs(mx), std::fabs(ix)),
                                        std::max(std::fabs(static_cast<double>(mv.y)), std::fabs(ix - mx)));
            m_viewCost =
                std::fabs(ix - mx) <= 64 * std::numeric_limits<T>::epsilon() * mag ? 1 : kOffSideView;
        }
        if (ip.x == mv.x) {
            // The ray starts on the polygon: every angle is 0, no box bound
            // helps; look at every vertex.
            for (int y = m_list.nxt[0]; y >= 0 && (m_viewsLeft -= m_viewCost) >= 0; y = m_list.nxt[y])
                if (InView(P(y), m_tri)) TestNode(y);
        } else {
            m_mx = static_cast<double>(mv.x);
            m_my = static_cast<double>(mv.y);
            double tmag = 0;
            for (const CPt2D<T>& t : m_tri)
                tmag = std::max(
                    tmag, std::max(std::fabs(static_cast<double>(t.x)), std::fabs(static_cast<double>(t.y))));
            m_nearM = 1e-8 * tmag;
            m_maxA = std::atan2(std::fabs(static_cast<double>(m_tri[2].y) - m_my),
                                static_cast<double>(m_tri[2].x) - m_mx);
            m_qx0 = std::min(std::min(static_cast<double>(mv.x), static_cast<double>(ip.x)),
                             static_cast<double>(m_tri[2].x)) -
                    m_eps;
            m_qx1 = std::max(std::max(static_cast<double>(mv.x), static_cast<double>(ip.x)),
                             static_cast<double>(m_tri[2].x)) +
                    m_eps;
            m_qy0 = std::min(std::min(static_cast<double>(mv.y), static_cast<double>(ip.y)),
                             static_cast<double>(m_tri[2].y)) -
                    m_eps;
            m_qy1 = std::max(std::max(static_cast<double>(mv.y), static_cast<double>(ip.y)),
                             static_cast<double>(m_tri[2].y)) +
                    m_eps;
            Search(0, m_nAll - 1);
        }
        int best = -1;
        for (const SCand& c : m_cands) {
            if (!(c.a == m_bestA)) continue;
            if (best < 0) {
                best = c.node;
                continue;
            }
            const T x = P(c.node).x, bx = P(best).x;
            if (x < bx || (x == bx && m_list.lab[c.node] < m_list.lab[best])) best = c.node;
        }
        return best >= 0 ? best : v;
    }

    // --- the ray ---
    // Whether the crossings found so far hold all those up to bound, closed
    // under the pairing of an edge with the same edge run back (whose
    // crossing may round differently).
    bool Settled(double bound)
    {
        bool any = false;
        for (const SCross& f : m_found) any = any || static_cast<double>(f.at.x) <= bound;
        return any && Closed(bound);
    }
    // Whether no edge has one crossing up to bound and its twin's beyond.
    bool Closed(double bound)
    {
        // The two crossings of one edge differ by rounding, far less than
        // the margin: only those close to the bound can part.
        m_near.clear();
        for (const SCross& f : m_found) {
            const double x = static_cast<double>(f.at.x);
            if (x > bound - m_eps && x <= bound + m_eps) {
                const CPt2D<T>&a = P(f.node), &b = P(RingNext(f.node));
                const bool fwd = a.x < b.x || (a.x == b.x && a.y < b.y);
                m_near.push_back(SNear{fwd ? a : b, fwd ? b : a, fwd, x <= bound});
            }
        }
        // Edges of the same two ends side by side: a twin runs the other
        // way round and lies on the other side of the bound.
        std::sort(m_near.begin(), m_near.end(), [](const SNear& u, const SNear& v) {
            if (u.lo.x != v.lo.x) return u.lo.x < v.lo.x;
            if (u.lo.y != v.lo.y) return u.lo.y < v.lo.y;
            if (u.hi.x != v.hi.x) return u.hi.x < v.hi.x;
            return u.hi.y < v.hi.y;
        });
        for (size_t a = 0; a < m_near.size();) {
            size_t b = a + 1;
            while (b < m_near.size() && m_near[b].lo == m_near[a].lo && m_near[b].hi == m_near[a].hi) ++b;
            bool seen[2][2] = {{false, false}, {false, false}};
            for (size_t k = a; k < b; ++k) seen[m_near[k].fwd][m_near[k].before] = true;
            if ((seen[0][0] && seen[1][1]) || (seen[0][1] && seen[1][0])) return false;
            a = b;
        }
        return true;
    }

    // The crossings of the ray from M to the right that decide the choice,
    // in polygon order: all of them up to an abscissa beyond which none can
    // replace the ones before it. False when the ray meets nothing.
    bool Ray(const CPt2D<T>& mv, T right)
    {
        m_found.clear();
        if (m_stamp.size() < m_owner.size()) m_stamp.resize(m_owner.size() * 2 + 16, 0);
        ++m_stampNow;
        const long long row = CellY(static_cast<double>(mv.y));
        bool all = false;
        double bound = 0;
        auto test = [&](int x) {
            const CPt2D<T> two[2] = {P(x), P(RingNext(x))};
            // Both ends on one side of the row: no crossing.
            if ((two[0].y > mv.y && two[1].y > mv.y) || (two[0].y < mv.y && two[1].y < mv.y)) return;
            if (IntsecHLnPy(mv.x, right, mv.y, two, 2, false, &m_xp, nullptr) > 0)
                m_found.push_back(SCross{x, m_xp[0]});
        };
        for (int e : m_long) test(m_owner[e]);
        for (int col = CellX(static_cast<double>(mv.x) - m_eps);; ++col) {
            this->ForRecords(row * m_nx + col, [&](int e) {
                if (m_stamp[e] == m_stampNow) return;
                m_stamp[e] = m_stampNow;
                const int x = m_owner[e];
                if (x >= 0) test(x);
            });
            if (col >= m_nx - 1) {
                all = true;
                break;
            }
            bound = ColX(col + 1) - m_eps;
            if (Settled(bound)) break;
        }
        // Only the crossings nearest to M decide: one beyond a cut that no
        // edge straddles never replaces one before it, and one before it
        // always replaces one beyond.
        double least = std::numeric_limits<double>::infinity();
        for (const SCross& f : m_found) least = std::min(least, static_cast<double>(f.at.x));
        double cut = least + m_eps;
        if (!all && cut > bound) cut = bound;
        if (!Closed(cut)) cut = all ? std::numeric_limits<double>::infinity() : bound;
        m_found.erase(std::remove_if(m_found.begin(), m_found.end(),
                                     [cut](const SCross& f) { return static_cast<double>(f.at.x) > cut; }),
                      m_found.end());
        std::sort(m_found.begin(), m_found.end(), [this](const SCross& a, const SCross& b) {
            return m_list.lab[a.node] < m_list.lab[b.node];
        });
        return !m_found.empty();
    }

    void Pass(int o, int j, T right)
    {
        const CPt2D<T> mv = m_rg.IRim(o)[j];
        const bool met = Ray(mv, right);
        const int row = RayRow(o, j);
        if (--m_pending[row] == 0) m_rowNext[row] = row + 1;
        // A rim whose ray meets nothing stays out of the polygon.
        if (!met) return;
        CPt2D<T> ip;
        int c = 0;
        KeepCrossing(
            mv, m_s, static_cast<int>(m_found.size()), [this](int x) { return m_found[x].at; },
            [this](int x) { return m_found[x].node; }, [this](int x) -> const CPt2D<T>& { return P(x); },
            [this](int x) { return RingNext(x); }, [this](int x) { return RingPrev(x); }, &ip, &c);
        const int e = RingNext(c);
        int v = c;
        if (!(ip == P(c))) {
            if (P(c).x < P(e).x) v = e;
            v = Visible(mv, ip, v);
        }
        Join(o, j, v);
    }

    // Splices inner rim h at list node x with rim vertex j, as CJoin does:
    // the new nodes go before x, which stays as the repeated polygon vertex.
    void Join(int h, int j, int x)
    {
        const int m = static_cast<int>(m_rg.IRim(h).size());
        std::vector<int> nodes;
        const int vNew = SpliceRim(
            m_rg, m_s, h, j, x, m_off[h], m_n0, m_list.prv, m_gOf, m_edgeOfHole, &m_owner, &nodes,
            [this](int g) { return NewNode(g); }, [this](int a, int b) { InsertAfter(a, b); });
        for (const int y : {vNew, nodes[m]}) {
            const int e = static_cast<int>(m_owner.size());
            m_owner.push_back(y);
            const CPt2D<T>&a = P(y), &b = P(RingNext(y));
            // A bridge across many rows still to be cast in, or many columns,
            // goes to the list every ray reads: the cells it would fill
            // could grow with the square of the rims.
            const int r0 = CellY(static_cast<double>(std::min(a.y, b.y)) - m_eps);
            const int r1 = CellY(static_cast<double>(std::max(a.y, b.y)) + m_eps);
            const int c0 = CellX(static_cast<double>(std::min(a.x, b.x)) - m_eps);
            const int c1 = CellX(static_cast<double>(std::max(a.x, b.x)) + m_eps);
            int rows = 0;
            bool many = false;
            if constexpr (Ranked) {
                // Ranked cells crowd no more where the rims crowd, and a
                // bridge out of a crowd to a far rim crosses all its rows
                // in a few columns: filed, it costs every ray nothing. A
                // budget of cells keeps the filing linear all the same.
                for (int r = NextRow(r0); r <= r1; r = NextRow(r + 1)) ++rows;
                const double cells = static_cast<double>(rows) + (c1 - c0) + 1;
                many = rows > 0 && cells > m_cellsLeft;
                if (rows > 0 && !many) m_cellsLeft -= cells;
            } else {
                for (int r = NextRow(r0); r <= r1 && rows <= kCellsFiled; r = NextRow(r + 1)) ++rows;
                many = rows > 0 && rows + (c1 - c0) > kCellsFiled;
            }
            if (many)
                m_long.push_back(e);
            else
                this->FileMore(e, a, b, [this](int r) { return NextRow(r); });
        }
        for (int k = 0; k < m; ++k) Activate(m_off[h] + k);
    }

    void Output(Rim* pts, std::vector<CPt2D<int>>* origin) const
    {
        pts->clear();
        origin->clear();
        for (int y = m_list.nxt[0]; y >= 0; y = m_list.nxt[y]) {
            pts->push_back(P(y));
            origin->push_back(m_org[m_gOf[y]]);
        }
    }
};

} // namespace

template <class T> bool CRing2D<T>::CombineRim_Algo1(Rim* pts, std::vector<CPt2D<int>>* origin) const
{
    double s = 0;
    if (!StartJoin(*this, pts, origin, &s)) return true;
    bool finite = true;
    auto check = [&finite](const Rim& r) {
        for (const CPt2D<T>& p : r) finite = finite && Finite(p.x) && Finite(p.y);
    };
    check(m_orim);
    for (const Rim& r : m_irim) check(r);
    if (!finite) return detail::CombineRimAlgo1Plain(*this, pts, origin);
    CJoin<T> join(*this, s);
    return join.Run(pts, origin);
}

namespace detail {

template <class T>
void CombineRimAlgo2Plain(const CRing2D<T>& rg, std::vector<CPt2D<T>>* pts, std::vector<CPt2D<int>>* origin)
{
    using Rim = std::vector<CPt2D<T>>;
    double s = 0;
    if (!StartJoin(rg, pts, origin, &s)) return;
    const int nh = rg.CountIRim();
    std::vector<bool> joined(static_cast<size_t>(nh), false);
    const CRect<T> rc = rg.BoundingRect();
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
            const Rim& r = rg.IRim(h);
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
        const CPt2D<T> mv = rg.IRim(o)[j];
        const Rim& p = *pts;
        const int n = static_cast<int>(p.size());
        const int cnt = IntsecHLnPy(mv.x, right, mv.y, p.data(), n, true, &xp, &xe);
        if (cnt == 0) {
            joined[o] = true;
            continue;
        }

        CPt2D<T> ip;
        int c = 0;
        KeepCrossing(
            mv, s, cnt, [&](int x) { return xp[x]; }, [&](int x) { return xe[x]; },
            [&](int x) -> const CPt2D<T>& { return p[x]; }, [n](int x) { return (x + 1) % n; },
            [n](int x) { return (x - 1 + n) % n; }, &ip, &c);
        const int e = (c + 1) % n;

        int v = c;
        if (!(ip == p[c])) {
            if (p[c].x < p[e].x) v = e;
            const CPt2D<T> tri[3] = {mv, ip, p[v]};
            double best_a = kTwoPi;
            for (int t = 0; t < n; ++t) {
                if (!InView(p[t], tri)) continue;
                const double a = ReflexAngle(p[t], p[(t - 1 + n) % n], p[(t + 1) % n], mv, ip, s);
                if (a < 0) continue;
                if (a < best_a || (a == best_a && p[t].x < p[v].x)) {
                    v = t;
                    best_a = a;
                }
            }
        }
        Splice(rg, o, v, j, s, pts, origin);
        joined[o] = true;
    }
}

} // namespace detail

namespace {

// CombineRim_Algo2 where its searches for visible vertices look at `most`
// vertices and boxes at most; false, with both outputs empty, where they
// would look at more.
template <class T>
bool JoinByRays(const CRing2D<T>& rg, double most, std::vector<CPt2D<T>>* pts,
                std::vector<CPt2D<int>>* origin)
{
    double s = 0;
    if (!StartJoin(rg, pts, origin, &s)) return true;
    if (!RayArithmeticHolds(rg)) {
        detail::CombineRimAlgo2Plain(rg, pts, origin);
        return true;
    }
    // Even cells first, gauging the crowding; where they crowd, ranked
    // ones; where those help too little, even ones again, ungauged.
    for (double gauge = 1;; gauge = 0) {
        {
            CRayJoin<T> join(rg, s, gauge, most);
            if (join.Run(pts, origin)) return !join.GaveUp();
            gauge = join.Gauge();
        }
        CRayJoin<T, true> join(rg, s, gauge, most);
        if (join.Run(pts, origin)) {
            ++t_rankedRayJoins;
            return !join.GaveUp();
        }
    }
}

} // namespace

template <class T> void CRing2D<T>::CombineRim_Algo2(Rim* pts, std::vector<CPt2D<int>>* origin) const
{
    JoinByRays(*this, CRayJoin<T>::kNoBound, pts, origin);
}

namespace detail {

template <class T>
bool CombineRimWithin(const CRing2D<T>& rg, double most, std::vector<CPt2D<T>>* pts,
                      std::vector<CPt2D<int>>* origin)
{
    // A few holes are joined by the plain form of the first method (the
    // same bridges): its passes over the whole region cost less than the
    // trees, cells and sites the other builds, until there are more holes.
    constexpr int kFewHoles = 8;
    try {
        const bool joined = rg.CountIRim() <= kFewHoles ? CombineRimAlgo1Plain(rg, pts, origin)
                                                        : rg.CombineRim_Algo1(pts, origin);
        if (joined || JoinByRays(rg, most, pts, origin)) return true;
    } catch (...) {
        pts->clear();
        origin->clear();
        return true;
    }
    return false;
}

} // namespace detail

#define VOQ_COMBINERIM_INST(T)                                                                               \
    template bool detail::CombineRimAlgo1Plain<T>(const CRing2D<T>&, std::vector<CPt2D<T>>*,                 \
                                                  std::vector<CPt2D<int>>*);                                 \
    template void detail::CombineRimAlgo2Plain<T>(const CRing2D<T>&, std::vector<CPt2D<T>>*,                 \
                                                  std::vector<CPt2D<int>>*);                                 \
    template double ClosestPointPair<T>(const CPt2D<T>*, int, const CPt2D<T>*, int, int*, int*);             \
    template void CRing2D<T>::CombineRim(std::vector<CPt2D<T>>*, std::vector<CPt2D<int>>*) const;            \
    template bool CRing2D<T>::CombineRim_Algo1(std::vector<CPt2D<T>>*, std::vector<CPt2D<int>>*) const;      \
    template void CRing2D<T>::CombineRim_Algo2(std::vector<CPt2D<T>>*, std::vector<CPt2D<int>>*) const;      \
    template bool detail::CombineRimWithin<T>(const CRing2D<T>&, double, std::vector<CPt2D<T>>*,             \
                                              std::vector<CPt2D<int>>*);

VOQ_COMBINERIM_INST(int)
VOQ_COMBINERIM_INST(float)
VOQ_COMBINERIM_INST(double)

} // namespace VOQ
