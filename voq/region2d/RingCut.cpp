/*
 * Cuts a region along a line's crossings and finds the crossings of segments and rows with rims.
 * IntsecLnRg gathers a segment's crossings rim by rim, tagging each with its rim and edge, while
 * IntsecHLnPy and IntsecRowPy both hand a row to RowCrossings. Cut checks all its inputs first. It
 * then splits the outer rim at two crossings into a piece and a rest, and splits each crossed hole
 * into two arcs shared between them. Finally it renumbers the records of xs and rebuilds
 * outer_idx, so the same records can drive the cut of the next pair.
 */
#include "voq/region2d/RingCut.h"

#include <algorithm>
#include <iostream>
#include <utility>

#include "voq/geometry2d/Intersect.h"
#include "voq/geometry2d/Intsec.h"
#include "voq/geometry2d/detail/Arith.h"

namespace VOQ {

namespace {

using detail::Dif;
using detail::Sq2;

// Side value of x against the chord from p to q: (x - p) x (q - p).
template <class T> inline double Side(const CPt2D<T>& x, const CPt2D<T>& p, const CPt2D<T>& q)
{
    // Only the sign is used, multiplied by a second Side value: for the chord (0,0)->(1,0), the
    // point (0,1) gives 0*0 - 1*1 = -1 and (0,-1) gives +1, so points on opposite sides give a
    // negative product.
    return Dif(x.x, p.x) * Dif(q.y, p.y) - Dif(x.y, p.y) * Dif(q.x, p.x);
}

// x of the edge a -> b at row y, for an edge whose start is off the row.
template <class T> inline T RowX(const CPt2D<T>& a, const CPt2D<T>& b, T y)
{
    // The caller reaches this only with a.y != y, b.y != y and the two ends on opposite sides of
    // the row, so a.y - b.y is never 0. For a = (0,0), b = (4,4), y = 2: 4 + (2 - 4)(0 - 4)/(0 -
    // 4) = 2.
    return b.x + (y - b.y) * (a.x - b.x) / (a.y - b.y);
}
template <> inline int RowX<int>(const CPt2D<int>& a, const CPt2D<int>& b, int y)
{
    // The product is formed in 64 bits so large coordinates do not overflow int, and the division
    // truncates toward zero: a = (0,0), b = (2,3), y = 1 gives num = 4, 4 / -3 = -1, x = 1, where
    // the exact crossing is 0.67.
    const long long num = (static_cast<long long>(y) - b.y) * (static_cast<long long>(a.x) - b.x);
    return static_cast<int>(b.x + num / (static_cast<long long>(a.y) - b.y));
}

template <class T>
int RowCrossings(T x1, T x2, T y, const CPt2D<T>* pts, int n, bool closed, std::vector<CPt2D<T>>* pts_out,
                 std::vector<int>* idx_out)
{
    pts_out->clear();
    if (idx_out) idx_out->clear();
    if (x1 == x2 || n <= 0) return 0;
    // A closed list of n vertices has n edges including the closing one; an open list, or a single
    // vertex, has n - 1, which is 0 for one vertex.
    const int ne = (closed && n != 1) ? n : n - 1;
    for (int i = 0; i < ne; ++i) {
        const CPt2D<T>& a = pts[i];
        const CPt2D<T>& b = pts[i + 1 < n ? i + 1 : 0];
        // A zero-length edge, such as the one a repeated first vertex makes, would otherwise
        // report its vertex a second time.
        if (a == b) continue;
        if ((a.y > y && b.y > y) || (a.y < y && b.y < y)) continue;
        // A vertex on the row is reported once, by the edge starting there, and the edge ending
        // there is passed over.
        if (b.y == y && a.y != y) continue;
        const T x = (a.y == y) ? a.x : RowX(a, b, y);
        // The bounds are accepted in either order.
        if ((x >= x1 && x <= x2) || (x >= x2 && x <= x1)) {
            pts_out->push_back(CPt2D<T>(x, y));
            if (idx_out) idx_out->push_back(i);
        }
    }
    return static_cast<int>(pts_out->size());
}

// Orders arcs so that each one tends to begin where an earlier one ends: a
// later arc j is exchanged with arc i when the end of i lies farther from the
// start of j than the start of i from the end of j. tags move with the arcs.
template <class T> void OrderArcs(std::vector<std::vector<CPt2D<T>>>* arcs, std::vector<int>* tags)
{
    // Every arc must be non-empty, since front and back are read. Slot i is compared with each
    // later slot in turn, so after an exchange the remaining j are compared with the arc now in
    // slot i.
    const size_t n = arcs->size();
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = i + 1; j < n; ++j) {
            std::vector<CPt2D<T>>& ai = (*arcs)[i];
            std::vector<CPt2D<T>>& aj = (*arcs)[j];
            if (Sq2(ai.back(), aj.front()) > Sq2(ai.front(), aj.back())) {
                ai.swap(aj);
                if (tags) std::swap((*tags)[i], (*tags)[j]);
            }
        }
    }
}

bool CutFails(const char* why)
{
    // Every refusal of Cut is reported here and returns false.
    std::cerr << "[CRing2D<T>::Cut] " << why << "\n";
    return false;
}

} // namespace

template <class T, class U>
int IntsecLnRg(const CLine2D<T>& seg, const CRing2D<T>& rg, std::vector<CPt2D<U>>* pts,
               std::vector<CPt2D<int>>* loc)
{
    pts->clear();
    if (loc) loc->clear();
    const auto& o = rg.ORim();
    if (o.empty()) return 0;
    std::vector<int> idx;
    IntsecLnPy<T, U>(seg, o.data(), static_cast<int>(o.size()), true, pts, &idx);
    // Outer-rim edges are paired with -1 and the edges of hole k with k, so loc stays parallel to
    // pts.
    if (loc)
        for (int e : idx) loc->push_back(CPt2D<int>(-1, e));
    std::vector<CPt2D<U>> work;
    for (int k = 0; k < rg.CountIRim(); ++k) {
        const auto& h = rg.IRim(k);
        if (h.empty()) continue;
        IntsecLnPy<T, U>(seg, h.data(), static_cast<int>(h.size()), true, &work, &idx);
        pts->insert(pts->end(), work.begin(), work.end());
        if (loc)
            for (int e : idx) loc->push_back(CPt2D<int>(k, e));
    }
    return static_cast<int>(pts->size());
}

template <class T, class U>
int IntsecHLnPy(T x1, T x2, T y, const CPt2D<U>* pts, int n, bool closed, std::vector<CPt2D<U>>* pts_out,
                std::vector<int>* idx_out)
{
    return RowCrossings<U>(x1, x2, y, pts, n, closed, pts_out, idx_out);
}

template <class T>
int IntsecRowPy(const CPt2D<T>* p, int n, bool closed, std::vector<CPt2D<T>>* pts, std::vector<int>* idx,
                T x0, T x1, T y)
{
    return IntsecHLnPy<T, T>(x0, x1, y, p, n, closed, pts, idx);
}

template <class T>
bool CRing2D<T>::Cut(std::vector<SIntsec<T>>& xs, std::vector<int>& outer_idx, int b, int c,
                     std::vector<CRing2D>* out)
{
    // Everything is checked before anything changes, so a refused cut leaves
    // the region, the records and the list as they were.
    if (!out) return CutFails("No output list.");
    const int nx = static_cast<int>(xs.size());
    if (b < 0 || c >= nx || b >= c) return CutFails("Crossing indices outside the records or out of order.");
    const int no = static_cast<int>(m_orim.size());
    for (int k : {b, c})
        if (xs[k].nRim != -1 || xs[k].nEdge < 0 || xs[k].nEdge >= no)
            return CutFails("The cut does not begin and end on edges of the outer rim.");
    // The records strictly between b and c must be even in number: b = 2, c = 7 leaves records 3
    // to 6, which make two pairs.
    if ((c - b - 1) % 2 != 0) return CutFails("The hole crossings are not paired.");
    for (int k = b + 1; k < c; ++k) {
        const SIntsec<T>& r = xs[k];
        if (r.nRim < 0 || r.nRim >= CountIRim()) return CutFails("A hole crossing names no inner rim.");
        const int m = static_cast<int>(m_irim[r.nRim].size());
        // An empty inner rim, such as a hole merged by an earlier cut, accepts any edge index; its
        // pairs are skipped when the holes are split below.
        if (m > 0 && (r.nEdge < 0 || r.nEdge >= m))
            return CutFails("A hole crossing names no edge of its rim.");
        // Only the second record of each pair is checked against the first: with b = 2, record 4
        // must name the rim of record 3.
        if ((k - b) % 2 == 0 && r.nRim != xs[k - 1].nRim)
            return CutFails("The hole crossings are not paired.");
    }
    for (int k : outer_idx)
        if (k < 0 || k >= nx) return CutFails("The outer crossing list names no record.");

    // Outer rim: F is the crossing on the lower edge (the later one on a tie).
    const int F = xs[b].nEdge < xs[c].nEdge ? b : c;
    const int L = F == b ? c : b;
    const int eF = xs[F].nEdge, eL = xs[L].nEdge;
    const CPt2D<T> pF = xs[F].pt, pL = xs[L].pt;
    // direct stays true when no outer-rim record lies on an edge strictly between eF and eL. The
    // piece is then the stretch eF+1..eL; otherwise it runs from pL around the rim's start to pF.
    bool direct = true;
    for (const SIntsec<T>& r : xs)
        if (r.nRim == -1 && r.nEdge > eF && r.nEdge < eL) direct = false;

    Rim piece, orim;
    int shift;
    if (direct) {
        piece.push_back(pF);
        piece.insert(piece.end(), m_orim.begin() + eF + 1, m_orim.begin() + eL + 1);
        piece.push_back(pL);
        orim.assign(m_orim.begin(), m_orim.begin() + eF + 1);
        orim.push_back(pF);
        orim.push_back(pL);
        orim.insert(orim.end(), m_orim.begin() + eL + 1, m_orim.end());
        // Vertex eL + 1 lands at index eF + 3, after vertices 0..eF, pF and pL, so later indices
        // drop by eL - eF - 2: with eF = 1 and eL = 5, vertex 6 lands at index 4, and a record on
        // edge eL becomes edge eF + 2, from pL onward.
        shift = eL - eF - 2;
    } else {
        piece.push_back(pL);
        piece.insert(piece.end(), m_orim.begin() + eL + 1, m_orim.end());
        piece.insert(piece.end(), m_orim.begin(), m_orim.begin() + eF + 1);
        piece.push_back(pF);
        orim.push_back(pF);
        orim.insert(orim.end(), m_orim.begin() + eF + 1, m_orim.begin() + eL + 1);
        orim.push_back(pL);
        // The rest begins with pF, so vertex eF + 1 lands at index 1 and edges drop by eF: with eF
        // = 2 and eL = 6, the record on edge 6 becomes edge 4, from vertex 6 to pL.
        shift = eF;
    }
    for (SIntsec<T>& r : xs)
        if (r.nRim == -1 && r.nEdge > eF) r.nEdge -= shift;

    // Holes crossed between b and c: one arc goes to the piece, the other to
    // this region's outer rim.
    std::vector<Rim> holeArcs, rimArcs;
    std::vector<int> merged;
    // a0 and a1 are the ends of the chord and mid is a vertex from the piece's rim stretch, so the
    // sign of sideMid marks the piece's side of the chord.
    const CPt2D<T> a0 = piece.front(), a1 = piece.back(), mid = piece[piece.size() / 2];
    const double sideMid = Side(mid, a0, a1);
    for (int p1 = b + 1, p2 = b + 2; p2 < c; p2 += 2) {
        const int r = xs[p1].nRim;
        if (xs[p2].nRim != r || m_irim[r].empty()) continue;
        while (p2 + 2 < c && xs[p2 + 2].nRim == r) p2 += 2;
        const int S = xs[p1].nEdge < xs[p2].nEdge ? p1 : p2;
        const int G = S == p1 ? p2 : p1;
        const int eS = xs[S].nEdge, eG = xs[G].nEdge;
        const CPt2D<T> pS = xs[S].pt, pG = xs[G].pt;
        Rim& h = m_irim[r];
        const int m = static_cast<int>(h.size());
        // t > 0 when the hole vertex after eS lies on the piece's side of the chord. The stretch
        // eS+1..eG then goes to the piece; otherwise the stretch from eG+1 around to eS does.
        const double t = Side(h[(eS + 1) % m], a0, a1) * sideMid;

        Rim arc, rest;
        if (t > 0) {
            arc.push_back(pS);
            arc.insert(arc.end(), h.begin() + eS + 1, h.begin() + eG + 1);
            arc.push_back(pG);
            // The rest starts at pG: pG, h[eG+1..], h[..eS], pS.
            rest.push_back(pG);
            rest.insert(rest.end(), h.begin() + eG + 1, h.end());
            rest.insert(rest.end(), h.begin(), h.begin() + eS + 1);
            rest.push_back(pS);
            // With m = 8, eS = 1 and eG = 4, the rest is pG, h5, h6, h7, h0, h1, pS (size 7): edge
            // 6 becomes 6 - 1 - 3 = 2 and edge 0 becomes -3 + 7 = 4, the positions of h6 and h0.
            const int size = static_cast<int>(rest.size());
            for (SIntsec<T>& x : xs) {
                if (x.nRim != r) continue;
                if (x.nEdge > eS) x.nEdge -= eG - eS - 2;
                x.nEdge -= eS + 2;
                if (x.nEdge < 0) x.nEdge += size;
            }
        } else {
            arc.push_back(pG);
            arc.insert(arc.end(), h.begin() + eG + 1, h.end());
            arc.insert(arc.end(), h.begin(), h.begin() + eS + 1);
            arc.push_back(pS);
            rest.push_back(pS);
            rest.insert(rest.end(), h.begin() + eS + 1, h.begin() + eG + 1);
            rest.push_back(pG);
            for (SIntsec<T>& x : xs)
                if (x.nRim == r && x.nEdge > eS) x.nEdge -= eS;
        }
        // Both arcs are reversed when the two equalities agree; for example, F == b, S == p1, t >
        // 0 and direct give true == true.
        if (((F == b) == (S == p1)) == ((t > 0) == direct)) {
            std::reverse(arc.begin(), arc.end());
            std::reverse(rest.begin(), rest.end());
            const int size = static_cast<int>(rest.size());
            for (SIntsec<T>& x : xs) {
                if (x.nRim != r) continue;
                // Reversing a list of size vertices sends edge e to size - e - 2. The closing
                // edge, size - 1, gives -1 and is set back to the closing edge.
                x.nEdge = size - x.nEdge - 2;
                if (x.nEdge < 0) x.nEdge = size - 1;
            }
        }
        holeArcs.push_back(std::move(arc));
        rimArcs.push_back(std::move(rest));
        merged.push_back(r);
        // The hole is emptied but kept in place, so the inner-rim indices in other records still
        // name the same rims.
        h.clear();
        p1 = p2 + 1;
    }

    if (!merged.empty()) {
        OrderArcs<T>(&holeArcs, nullptr);
        // merged moves together with rimArcs, so merged[k] still names the hole whose arc is
        // rimArcs[k].
        OrderArcs<T>(&rimArcs, &merged);
        // The hole arcs follow pL, so the piece runs from pF along its stretch to pL, then through
        // the arcs, and closes back to pF.
        for (const Rim& a : holeArcs) piece.insert(piece.end(), a.begin(), a.end());
        std::vector<int> start(rimArcs.size());
        if (direct) {
            // pL sits at index eF + 2, so the arcs go between pF and pL, and start[k] records
            // where arc k begins. Outer records after eF then move up by the number of vertices
            // added.
            int q = eF + 2;
            for (size_t k = 0; k < rimArcs.size(); ++k) {
                start[k] = q;
                orim.insert(orim.begin() + q, rimArcs[k].begin(), rimArcs[k].end());
                q += static_cast<int>(rimArcs[k].size());
            }
            const int added = q - (eF + 2);
            for (SIntsec<T>& x : xs)
                if (x.nRim == -1 && x.nEdge > eF) x.nEdge += added;
        } else {
            for (size_t k = 0; k < rimArcs.size(); ++k) {
                // The rest ends with pL, so the arcs are appended after it and the closing edge
                // runs from the last arc back to pF; no outer record moves.
                start[k] = static_cast<int>(orim.size());
                orim.insert(orim.end(), rimArcs[k].begin(), rimArcs[k].end());
            }
        }
        // Crossings of the merged holes that later cuts will meet now lie on
        // the outer rim.
        for (size_t m = 2; m + 1 < outer_idx.size(); m += 2) {
            for (int k = outer_idx[m] + 1; k < outer_idx[m + 1]; ++k) {
                SIntsec<T>& x = xs[k];
                for (size_t a = 0; a < merged.size(); ++a) {
                    if (x.nRim != merged[a]) continue;
                    x.nRim = -1;
                    x.nEdge += start[a];
                    break;
                }
            }
        }
        // outer_idx becomes the indices of every record now on the outer rim, in xs order; it is
        // left as given when no hole was merged.
        outer_idx.clear();
        for (int k = 0; k < nx; ++k)
            if (xs[k].nRim == -1) outer_idx.push_back(k);
    }

    // Nothing can fail after the checks, so the outer rim is taken over here together with the
    // emptied holes and the renumbered records.
    m_orim.swap(orim);
    // The piece becomes a region with no inner rims.
    out->push_back(CRing2D(piece));
    return true;
}

// Explicit instances for int, float and double, with U equal to T.
#define VOQ_RINGCUT_INST(T)                                                                                  \
    template int IntsecLnRg<T, T>(const CLine2D<T>&, const CRing2D<T>&, std::vector<CPt2D<T>>*,              \
                                  std::vector<CPt2D<int>>*);                                                 \
    template int IntsecHLnPy<T, T>(T, T, T, const CPt2D<T>*, int, bool, std::vector<CPt2D<T>>*,              \
                                   std::vector<int>*);                                                       \
    template int IntsecRowPy<T>(const CPt2D<T>*, int, bool, std::vector<CPt2D<T>>*, std::vector<int>*, T, T, \
                                T);                                                                          \
    template bool CRing2D<T>::Cut(std::vector<SIntsec<T>>&, std::vector<int>&, int, int,                     \
                                  std::vector<CRing2D<T>>*);

VOQ_RINGCUT_INST(int)
VOQ_RINGCUT_INST(float)
VOQ_RINGCUT_INST(double)

} // namespace VOQ
