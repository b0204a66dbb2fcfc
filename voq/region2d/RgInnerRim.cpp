/*
 * Builds inner rims by moving a region's outer rim inward, either with a polygon offset or by
 * shifting each vertex along its normal. GenIRim drives the normal path in order. ShiftCurve makes
 * the shifted curve, and the curve's segments that pass close to outline vertices are recorded.
 * The curve and the reversed outline are then joined into one closed band, CutBandRims splits that
 * band into rims sorted by box area, and rims that the outline crosses are dropped. Integer
 * coordinates get their own distance helper, and a conversion to double before the crossing test.
 */
#include "voq/region2d/RgInnerRim.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <iostream>
#include <memory>
#include <type_traits>
#include <utility>

#include "voq/geometry2d/Distance.h"
#include "voq/geometry2d/Line2D.h"
#include "voq/geometry2d/Polyline.h"
#include "voq/region2d/Area2.h"
#include "voq/region2d/PylnCross.h"
#include "voq/region2d/RgOffset.h"
#include "voq/region2d/Ring2D.h"

namespace VOQ {

namespace {

// Distance from q to the segment s with integer feet: the foot's offsets
// from the start are truncated toward zero, and a foot beyond an end (along
// the dominant axis) is replaced by the nearer end.
double DistPtSegInt(const CPt2D<int>& q, const CLine2D<int>& s)
{
    // Example: a=(0,0), b=(10,0), q=(13,4) gives t=1.3 and f=(13,0); fa=13 and fb=3 are both
    // positive, so f becomes the nearer end b, and the distance is 5.
    const CPt2D<int>&a = s.start, &b = s.end;
    CPt2D<int> f = a;
    const double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
    const double den = dx * dx + dy * dy;
    // A segment of zero length keeps the foot at its start.
    if (den > 0) {
        const double t =
            ((static_cast<double>(q.x) - a.x) * dx + (static_cast<double>(q.y) - a.y) * dy) / den;
        f = CPt2D<int>(a.x + CoordCast<int>(dx * t), a.y + CoordCast<int>(dy * t));
        const bool xdom = std::fabs(dx) > std::fabs(dy);
        const double fa = xdom ? static_cast<double>(f.x) - a.x : static_cast<double>(f.y) - a.y;
        const double fb = xdom ? static_cast<double>(f.x) - b.x : static_cast<double>(f.y) - b.y;
        if ((fa > 0 && fb > 0) || (fa < 0 && fb < 0)) f = std::fabs(fb) > std::fabs(fa) ? a : b;
    }
    const double ex = static_cast<double>(q.x) - f.x, ey = static_cast<double>(q.y) - f.y;
    return std::sqrt(ex * ex + ey * ey);
}

template <class T> double SegDist(const CPt2D<T>& q, const CLine2D<T>& s)
{
    // int uses the truncating helper; the other types use DistPtSeg.
    if constexpr (std::is_same_v<T, int>)
        return DistPtSegInt(q, s);
    else
        return DistPtSeg<T>(q, s, nullptr);
}

// Whether the open outline crosses the closed rim; int coordinates are exact
// in double.
template <class T> bool Crosses(const std::vector<CPt2D<T>>& line, const std::vector<CPt2D<T>>& rim)
{
    // Points are copied into double because IntsecPyPy exists only for float and double; int
    // values convert exactly.
    if constexpr (std::is_same_v<T, int>) {
        std::vector<CPt2D<double>> a(line.size()), b(rim.size());
        for (size_t i = 0; i < line.size(); ++i) a[i] = CPt2D<double>(line[i].x, line[i].y);
        for (size_t i = 0; i < rim.size(); ++i) b[i] = CPt2D<double>(rim[i].x, rim[i].y);
        return Crosses(a, b);
    } else {
        // The outline is passed as open and the rim as closed. Null outputs make IntsecPyPy only
        // count the crossings.
        return IntsecPyPy<T, T>(line.data(), static_cast<int>(line.size()), false, rim.data(),
                                static_cast<int>(rim.size()), true, nullptr, nullptr, nullptr) > 0;
    }
}

template <class T> double BoxArea(const std::vector<CPt2D<T>>& r)
{
    if (r.empty()) return 0.0;
    T x0 = r[0].x, x1 = r[0].x, y0 = r[0].y, y1 = r[0].y;
    for (const CPt2D<T>& p : r) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    // Integer extents are widened to double before subtracting and multiplying, so the product
    // cannot overflow int.
    if constexpr (std::is_integral_v<T>)
        return (static_cast<double>(x1) - x0) * (static_cast<double>(y1) - y0);
    else
        return static_cast<double>((x1 - x0) * (y1 - y0));
}

} // namespace

template <class T>
int ShiftCurve(const CPt2D<T>* pts, int n, bool closed, const T* dist, int m, bool turn_negative,
               std::vector<CPt2D<T>>* out)
{
    out->clear();
    // A null pointer or an empty count returns 0 with *out already cleared.
    if (n < 1 || m < 1 || pts == nullptr || dist == nullptr) return 0;
    // The k-d tree over the input vertices serves the nearest-vertex test below; unique_ptr frees
    // it on return.
    std::unique_ptr<CKDNode<T, 2>> tree(ConstructKDTree<T>(pts, n));
    // For an open curve the previous neighbour of vertex 0 is itself, so its chord is the first
    // edge; a closed curve wraps to the last vertex.
    CPt2D<T> pp = closed ? pts[n - 1] : pts[0];
    CPt2D<T> last(0, 0);
    double delta = static_cast<double>(dist[0]);
    for (int i = 0; i < n; ++i) {
        const CPt2D<T> pn = i + 1 < n ? pts[i + 1] : (closed ? pts[0] : pts[i]);
        // A one-point curve, or a spike, has no chord to turn.
        if (pp == pn) continue;
        const T vx = pn.x - pp.x, vy = pn.y - pp.y;
        const CPt2D<T>& p = pts[i];
        // For the chord v=(2,0) at p=(0,0), the positive turn gives e=(0,-2) and turn_negative
        // gives e=(0,2).
        const CPt2D<T> e = turn_negative ? CPt2D<T>(p.x - vy, p.y + vx) : CPt2D<T>(p.x + vy, p.y - vx);
        if (m > 1 && n > 1) {
            // The distance is interpolated along the vertex index; n=5, m=3, i=3 gives o=1.5 and
            // j=1, so delta is the mean of dist[1] and dist[2]. At i=4, o=2 and j+1=3 reaches m,
            // so dist[2] is used. With m or n equal to 1, dist[0] stays.
            const double o = static_cast<double>(i) * (m - 1) / (n - 1);
            const int j = static_cast<int>(o);
            delta = j + 1 >= m ? static_cast<double>(dist[m - 1])
                               : static_cast<double>(dist[j + 1]) * (o - j) +
                                     static_cast<double>(dist[j]) * (j + 1 - o);
        }
        if (e != p) {
            const double ex = static_cast<double>(e.x - p.x), ey = static_cast<double>(e.y - p.y);
            // |e - p| equals the chord length, so t places the point delta from p; a chord of
            // length 2 with delta=1 gives t=0.5 and the point (0,-1).
            const double t = delta / std::sqrt(ex * ex + ey * ey);
            last = CPt2D<T>(CoordCast<T>((1 - t) * p.x + t * e.x), CoordCast<T>((1 - t) * p.y + t * e.y));
        }
        const T q[2] = {last.x, last.y};
        const int k = tree->ClosestNode(q)->m_nId;
        // The point is kept only when its nearest input vertex k is i-1, i or i+1, which drops
        // points that landed nearer another part of the curve.
        if (i - 2 < k && k < i + 2) out->push_back(last);
        // The current vertex becomes the previous neighbour of the next one.
        pp = p;
    }
    RemoveIntsec<T>(out, closed);
    return static_cast<int>(out->size());
}

template <class T>
int CutBandRims(std::vector<CPt2D<T>>* band, const std::vector<int>& near,
                std::vector<std::vector<CPt2D<T>>>* rims, T width)
{
    rims->clear();
    std::vector<CPt2D<T>>& b = *band;
    const int nb = static_cast<int>(b.size());
    const int p = static_cast<int>(near.size());
    // Entries that name no band segment take no part.
    std::vector<char> sflag(static_cast<size_t>(p), 0), eflag(static_cast<size_t>(p), 0);
    // An entry outside [0, nb) is marked as used both as a start and as an end, so it is never
    // paired.
    for (int k = 0; k < p; ++k)
        if (near[k] < 0 || near[k] >= nb) sflag[k] = eflag[k] = 1;
    // The end of the closing segment nb-1 wraps to band point 0.
    auto end_of = [&](int k) { return near[k] + 1 == nb ? 0 : near[k] + 1; };

    // Pairing, nearest start and end first; among equal distances the lower
    // start entry, then the lower end entry wins. Each start keeps its best
    // free end, so a round costs a scan of the starts plus a fresh search for
    // the starts whose best end was just taken.
    auto dist2 = [&](int i, int j) {
        // Squared distance from the start of segment near[i] to the end of segment near[j].
        const CPt2D<T>& a = b[near[i]];
        const CPt2D<T>& e = b[end_of(j)];
        const double dx = static_cast<double>(a.x - e.x), dy = static_cast<double>(a.y - e.y);
        return dx * dx + dy * dy;
    };
    std::vector<int> best(static_cast<size_t>(p), -1);
    std::vector<double> bestd(static_cast<size_t>(p), 0.0);
    auto find_best = [&](int i) {
        best[i] = -1;
        for (int j = 0; j < p; ++j) {
            // A start is never paired with the end of its own segment.
            if (j == i || eflag[j]) continue;
            const double d = dist2(i, j);
            if (best[i] < 0 || d < bestd[i]) {
                best[i] = j;
                bestd[i] = d;
            }
        }
    };
    for (int i = 0; i < p; ++i)
        if (!sflag[i]) find_best(i);
    std::vector<std::pair<int, int>> iv;
    for (;;) {
        int bi = -1;
        for (int i = 0; i < p; ++i)
            if (!sflag[i] && best[i] >= 0 && (bi < 0 || bestd[i] < bestd[bi])) bi = i;
        if (bi < 0) break;
        const int bj = best[bi];
        sflag[bi] = 1;
        eflag[bj] = 1;
        // Intervals are stored low index first; a start of 7 and an end of 3 give (3,7).
        iv.emplace_back(std::min(near[bi], end_of(bj)), std::max(near[bi], end_of(bj)));
        for (int i = 0; i < p; ++i)
            if (!sflag[i] && best[i] == bj) find_best(i);
    }

    // Crossing intervals go; a nested interval comes before its container.
    // Every swap moves a strictly smaller interval forward, so this ends.
    for (size_t i = 0; i < iv.size();) {
        bool again = false;
        for (size_t j = i + 1; j < iv.size(); ++j) {
            const bool f = iv[i].first < iv[j].first && iv[j].first < iv[i].second;
            const bool s = iv[i].first < iv[j].second && iv[j].second < iv[i].second;
            // Example: (2,8) against (5,12) has f true and s false, so both are erased; (2,8)
            // against (3,6) has both true, so the swap moves (3,6) forward.
            if (f != s) {
                iv.erase(iv.begin() + static_cast<std::ptrdiff_t>(j));
                iv.erase(iv.begin() + static_cast<std::ptrdiff_t>(i));
                again = true;
                break;
            }
            if (f && s) {
                std::swap(iv[i], iv[j]);
                again = true;
                break;
            }
        }
        if (!again) ++i;
    }

    if (iv.size() >= 2) {
        // The last interval is never cut; it stays as part of the remaining band.
        for (size_t k = 0; k + 1 < iv.size(); ++k) {
            const int lo = iv[k].first, hi = iv[k].second;
            if (lo < 0 || hi < lo || hi >= static_cast<int>(b.size())) continue;
            const double dx = static_cast<double>(b[lo].x - b[hi].x),
                         dy = static_cast<double>(b[lo].y - b[hi].y);
            // The negated test also skips a NaN distance.
            if (!(std::sqrt(dx * dx + dy * dy) <= static_cast<double>(width))) continue;
            // A stretch of fewer than 3 points is erased from the band but gives no rim.
            if (hi - lo >= 2) rims->emplace_back(b.begin() + lo, b.begin() + hi + 1);
            b.erase(b.begin() + lo, b.begin() + hi + 1);
            const int cut = hi - lo + 1;
            for (size_t l = k + 1; l < iv.size();) {
                // Indices after the cut shift down by its length; cutting (3,6) removes 4 points,
                // so a later (1,10) becomes (1,6).
                if (iv[l].first > lo) iv[l].first -= cut;
                if (iv[l].second > lo) iv[l].second -= cut;
                // An end at the last erased point of a stretch that began at
                // the band's start would name no point: that interval goes.
                if (iv[l].first < 0 || iv[l].second < 0)
                    iv.erase(iv.begin() + static_cast<std::ptrdiff_t>(l));
                else
                    ++l;
            }
        }
    }
    // The rest of the band becomes a rim if it keeps at least 3 points, and the band is then left
    // empty.
    if (b.size() >= 3) rims->push_back(std::move(b));
    b.clear();

    // Erasing runs backward so the remaining indices stay valid.
    for (int r = static_cast<int>(rims->size()) - 1; r >= 0; --r) {
        RemoveIntsec<T>(&(*rims)[r], true);
        if ((*rims)[r].size() < 3) rims->erase(rims->begin() + r);
    }
    std::vector<double> area;
    for (const std::vector<CPt2D<T>>& r : *rims) area.push_back(BoxArea(r));
    // Exchange sort into ascending box area, moving the areas and the rims together.
    for (size_t j = 0; j < rims->size(); ++j)
        for (size_t k = j + 1; k < rims->size(); ++k)
            if (area[k] < area[j]) {
                std::swap(area[j], area[k]);
                (*rims)[j].swap((*rims)[k]);
            }
    return static_cast<int>(rims->size());
}

template <class T> int CRing2D<T>::GenIRim(T d, bool offset, const CPt2D<T>* side)
{
    const int n = static_cast<int>(m_orim.size());
    // The negated test also rejects a NaN d; fewer than 3 outer vertices give no rims.
    if (!(d > 0) || n < 3) return 0;
    if (offset) {
        std::vector<Rim> pcs;
        // The offset branch shrinks the outer rim by d and replaces the holes with the pieces; the
        // outer rim stays unchanged.
        const int k = InflatePolygon<T>(m_orim.data(), n, static_cast<T>(-d), &pcs);
        m_irim.swap(pcs);
        return k;
    }
    try {
        Rim o = m_orim;
        double s;
        if (side != nullptr) {
            Rim t = o;
            t.push_back(*side);
            // When side is given, it is appended as an extra vertex, and the sign of that area
            // picks the turn direction instead of the outline's own sign.
            s = Area2<T>(t.data(), n + 1);
        } else {
            s = Area2<T>(o.data(), n);
        }
        Rim c;
        // The outline is shifted as an open curve with the single distance d.
        ShiftCurve<T>(o.data(), n, false, &d, 1, s < 0, &c);
        std::vector<int> near;
        // With d=10, a curve segment is recorded when any outline vertex lies closer than 8 to it.
        const double lim = static_cast<double>(d) * 0.8;
        for (int k = 0; k + 1 < static_cast<int>(c.size()); ++k) {
            const CLine2D<T> seg(c[k], c[k + 1]);
            for (const CPt2D<T>& v : o)
                if (SegDist(v, seg) < lim) {
                    near.push_back(k);
                    break;
                }
        }
        // Appending the reversed outline after the curve closes the band as one loop: out along
        // the curve, then back along the outline.
        std::reverse(o.begin(), o.end());
        Rim band = c;
        band.insert(band.end(), o.begin(), o.end());
        std::vector<Rim> rims;
        CutBandRims<T>(&band, near, &rims, static_cast<T>(d + d));
        for (int r = static_cast<int>(rims.size()) - 1; r >= 0; --r)
            if (Crosses(o, rims[r])) rims.erase(rims.begin() + r);
        if (rims.empty()) {
            std::cerr << "[CRing2D::GenIRim] No rim is left at this distance.\n";
            return -1;
        }
        // The rim with the largest box area, last in the ascending order, replaces the outer rim,
        // and the others become the holes.
        m_orim.swap(rims.back());
        rims.pop_back();
        m_irim.swap(rims);
        return static_cast<int>(m_irim.size());
    } catch (const std::exception& e) {
        std::cerr << "[CRing2D::GenIRim] " << e.what() << '\n';
        return -1;
    }
}

#define VOQ_INNER_RIM(T)                                                                                     \
    template int ShiftCurve<T>(const CPt2D<T>*, int, bool, const T*, int, bool, std::vector<CPt2D<T>>*);     \
    template int CutBandRims<T>(std::vector<CPt2D<T>>*, const std::vector<int>&,                             \
                                std::vector<std::vector<CPt2D<T>>>*, T);                                     \
    template int CRing2D<T>::GenIRim(T, bool, const CPt2D<T>*);

VOQ_INNER_RIM(int)
VOQ_INNER_RIM(float)
VOQ_INNER_RIM(double)

#undef VOQ_INNER_RIM

} // namespace VOQ
