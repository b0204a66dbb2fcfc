// CBridge<T>: joins separate regions by narrow straight strips (bridges) so
// that pieces which would otherwise stand apart hang together: two regions
// side by side, or an island region inside a hole of another region and the
// region around it.
//
// Gen scans the regions with pairs of parallel lines one bridge width w
// apart, horizontally and vertically (pairs 2w apart), keeps the stretches of
// both lines that span a gap between the same two rims of two different
// regions as candidate bridges, scores them (short bridges landing near the
// middle of long rim edges score best) and applies the best ones first: the
// two rims are cut open where the strip meets them and joined along its two
// long sides, a strip landing on two edges that lean the same way is first
// turned to meet them square on, holes of a merged region move to the region
// that absorbs it, and candidates crossing the new bridge are dropped. Regions
// merged away are removed from the list at the end.
//
// Crossing records use -1 for the outer rim and k for inner rim k; a record's
// object index is the region's place in the list. Instance: double.
#pragma once

#include <vector>

#include "voq/geometry2d/Intsec.h"
#include "voq/geometry2d/Line2D.h"
#include "voq/geometry2d/Pt2D.h"
#include "voq/geometry2d/Rect.h"
#include "voq/region2d/Ring2D.h"

namespace VOQ {

template <class T> class CBridge {
public:
    // One candidate bridge. Records: 0 first side on the first line, 1 first
    // side on the second line, 2 second side on the first line, 3 second side
    // on the second line. The first line is the one at the smaller coordinate,
    // the first side the region whose crossings come first along the lines.
    // The strip is 0 -> 2 -> 3 -> 1; its long sides are 0-2 and 1-3.
    struct SBri {
        SIntsec<T> x[4];
        double q = 0; // merit: larger is better

        SBri() = default;
        // Records a[0], b[0], a[1], b[1], scored against the regions: with both
        // sides each crossing one rim edge on both lines, q = min(|E1|, |E2|) /
        // (m (1 + d1/|E1| + d2/|E2|)) where m is the longer long side and d the
        // distance of a side's midpoint from its edge's midpoint; else q = 1/m.
        SBri(const std::vector<CRing2D<T>>* regions, const SIntsec<T>* a, const SIntsec<T>* b);

        // The longer of the two long sides.
        double LenOfLongSide() const;
        // True when a long side of this bridge properly meets or touches a long
        // side of the other (collinear overlaps and degenerate sides do not count).
        bool Intsec(const SBri& other) const;
        static bool CmpQ(const SBri& a, const SBri& b) { return a.q < b.q; }
    };

    CBridge() = default;
    // A copy takes nothing over: it starts empty, as a new object.
    CBridge(const CBridge&) {}
    // Assignment leaves the target as it was.
    CBridge& operator=(const CBridge&) { return *this; }

    // Bridges the regions of *regions in place with strips of width w no
    // longer than L, then removes the regions merged away (the rest keep their
    // order). w <= 0, L <= 0 (or NaN) or an empty list change nothing. Returns 0.
    int Gen(std::vector<CRing2D<T>>* regions, double w, double L);

    // The scan: fills the candidate list, best candidate last, and returns
    // its size. An overall rectangle at most 4w wide or high gives 0; so does
    // a pass that would need more than a million line pairs.
    int ScanForBridge();
    // Keeps, of crossings sorted along one line, only the pairs (v[0], v[1]),
    // (v[2], v[3]), ... that span a gap between two different regions.
    void RemoveUnfeasible(std::vector<SIntsec<T>>* v);
    // Turns pairs of the two lines that span the same gap between the same two
    // rims into candidates; consumes the pairs.
    void PairUp(std::vector<SIntsec<T>>* a, std::vector<SIntsec<T>>* b, bool horizontal);

    // Applies the candidates, best first, until the list is empty.
    void ApplyBridge();
    // Joins the second rim into the first along the bridge of records r; the
    // second rim is left empty and the records' edges and points updated.
    void JoinRim(std::vector<CPt2D<T>>* first, std::vector<CPt2D<T>>* second, SIntsec<T>* r);
    // Turns the strip to meet its two crossed edges square on when both lean
    // the same way by more than a degree on average; may move the four points.
    void NormalToEdge(bool horizontal, CLine2D<T> e1, CLine2D<T> e2, SIntsec<T>* r);
    // After a join: fixes the remaining candidates' edge indices on the joined
    // rim and moves holes (and record numbering) to the absorbing region.
    void Update(const std::vector<CPt2D<T>>& rim, int i, int j, int ri, int rj);

    const std::vector<SBri>& Candidates() const { return m_vBri; }
    const CRect<T>& OverallRect() const { return m_rc; }
    const std::vector<CRect<T>>& RegionRects() const { return m_vRc; }

private:
    std::vector<CPt2D<T>>* RimOf(const SIntsec<T>& r);

    std::vector<CRing2D<T>>* m_pRegions = nullptr;
    double m_dW = 0;
    double m_dL = 0;
    CRect<T> m_rc;
    std::vector<CRect<T>> m_vRc;
    std::vector<SBri> m_vBri;
};

} // namespace VOQ
