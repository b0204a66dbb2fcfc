/*
 * Drives both slice generators and holds the steps that reshape their regions after sectioning and
 * slotting. StartGen empties and stores the caller's outputs, and each later step reads and
 * extends them through the stored pointers. The lists m_vVRef and, in radial runs, the angle list
 * must stay index-aligned with the rings, labels and levels; every step that adds or removes a
 * region updates all of them together. GenOrtho and GenRadial call the steps in a fixed order with
 * breaking and piece numbering last, then free the k-d tree.
 */
#include <algorithm>
#include <cmath>
#include <utility>

#include "voq/fabrication/MeshHash.h"
#include "voq/geometry2d/Distance.h"
#include "voq/geometry2d/Polyline.h"
#include "voq/geometry2d/RectRot.h"
#include "voq/region2d/Area2.h"

namespace VOQ {

namespace {

constexpr double kPi = 3.14159265358979323846;

// A region more than this many cuts deep is kept as it is.
constexpr int kMaxBreakDepth = 64;

using Rim = std::vector<CPt2D<float>>;

CRect<float> RimRect(const Rim& r) { return BoundingRect<float>(r.data(), static_cast<int>(r.size())); }

template <class V> void EraseAt(V* v, size_t i) { v->erase(v->begin() + static_cast<long>(i)); }

} // namespace

CMeshHash<float>::~CMeshHash() { DeleteTree(); }

CMeshHash<float>& CMeshHash<float>::operator=(const CMeshHash& other)
{
    // Only the mesh is copied; the own fields return to their defaults, except the stored angle,
    // which stays this object's.
    if (this != &other) {
        Reset();
        CMesh<float>::operator=(other);
    }
    return *this;
}

CMeshHash<float>& CMeshHash<float>::operator=(const CMesh<float>& m)
{
    // Reset runs even on self-assignment, so the own lists are emptied while the mesh is kept.
    Reset();
    if (static_cast<const CMesh<float>*>(this) != &m) SetMesh(m);
    return *this;
}

void CMeshHash<float>::Reset()
{
    m_bHollow = true;
    m_bRadial = false;
    m_nHSlice = 0;
    m_nVSlice = 0;
    m_dScale = 0;
    m_dWall = 0;
    m_dFit = 0;
    m_szSheet = CSize3D<double>();
    m_ptCenter = CPt2D<double>(0, 0);
    m_pVRing = m_pHRing = nullptr;
    m_pVLabel = m_pHLabel = nullptr;
    m_pVLevel = m_pHLevel = nullptr;
    m_pVAngle = nullptr;
    m_vVRef.clear();
    m_vVPlane.clear();
    m_vHPlane.clear();
    m_vPlaneAngle.clear();
    m_vSlotPt.clear();
    m_vSlotLen.clear();
    DeleteTree();
}

bool CMeshHash<float>::StartGen(bool bRadial, bool bHollow, int nHSlice, int nVSlice, double dAngle,
                                double dScale, double dWall, double dFit, const CSize3D<double>& szSheet,
                                std::vector<CRing2D<float>>* vRing, std::vector<CPt3D<int>>* vLabel,
                                std::vector<float>* vLevel, std::vector<CRing2D<float>>* hRing,
                                std::vector<CPt3D<int>>* hLabel, std::vector<float>* hLevel)
{
    // Outputs are cleared before any check, so a failed start leaves them empty. !(x > 0) also
    // rejects NaN.
    vRing->clear();
    vLabel->clear();
    vLevel->clear();
    hRing->clear();
    hLabel->clear();
    hLevel->clear();
    if (!(dWall > 0) || !(dScale > 0) || m_vVtx.empty() || !(szSheet.cx > 0) || !(szSheet.cy > 0) ||
        !(szSheet.cz > 0))
        return false;
    nHSlice = std::max(nHSlice, 1);
    nVSlice = std::max(nVSlice, 1);
    dAngle = std::min(kPi / 4, std::max(-kPi / 4, dAngle));
    // This keeps cz / 2 - fit, the half band in CutVIRimForAsm, above zero. Example: cz = 3 and
    // fit 2 gives 1.47 and a half band of 0.03.
    if (std::fabs(dFit) >= szSheet.cz / 2) dFit = dFit < 0 ? -0.49 * szSheet.cz : 0.49 * szSheet.cz;
    // Reset comes after the checks, dropping the lists and the tree of any earlier run before the
    // new values are stored.
    Reset();
    m_bHollow = bHollow;
    m_bRadial = bRadial;
    m_nHSlice = nHSlice;
    m_nVSlice = nVSlice;
    m_dAngle = dAngle;
    m_dScale = dScale;
    m_dWall = dWall;
    m_dFit = dFit;
    m_szSheet = szSheet;
    m_pVRing = vRing;
    m_pVLabel = vLabel;
    m_pVLevel = vLevel;
    m_pHRing = hRing;
    m_pHLabel = hLabel;
    m_pHLevel = hLevel;
    return true;
}

bool CMeshHash<float>::GenOrtho(bool bHollow, int nHSlice, int nVSlice, double dAngle, double dScale,
                                double dWall, double dFit, const CSize3D<double>& szSheet,
                                std::vector<CRing2D<float>>* vRing, std::vector<CPt3D<int>>* vLabel,
                                std::vector<float>* vLevel, std::vector<CRing2D<float>>* hRing,
                                std::vector<CPt3D<int>>* hLabel, std::vector<float>* hLevel)
{
    if (!StartGen(false, bHollow, nHSlice, nVSlice, dAngle, dScale, dWall, dFit, szSheet, vRing, vLabel,
                  vLevel, hRing, hLabel, hLevel))
        return false;
    HConto();
    VContoOrtho();
    CutVIRimForAsm();
    VSlot();
    HSlotOrtho();
    HIRim();
    BreakHConto();
    BreakVConto();
    // Any k-d tree built during the run is freed here, while the slot points stay.
    DeleteTree();
    return true;
}

bool CMeshHash<float>::GenRadial(bool bHollow, int nHSlice, int nVSlice, double dAngle, double dScale,
                                 double dWall, double dFit, const CSize3D<double>& szSheet,
                                 const CPt2D<double>& ptCenter, std::vector<CRing2D<float>>* vRing,
                                 std::vector<CPt3D<int>>* vLabel, std::vector<float>* vLevel,
                                 std::vector<double>* vAngle, std::vector<CRing2D<float>>* hRing,
                                 std::vector<CPt3D<int>>* hLabel, std::vector<float>* hLevel)
{
    // StartGen does not know the angle list, so it is cleared here to be empty on failure too.
    vAngle->clear();
    if (!StartGen(true, bHollow, nHSlice, nVSlice, dAngle, dScale, dWall, dFit, szSheet, vRing, vLabel,
                  vLevel, hRing, hLabel, hLevel))
        return false;
    // These are stored after StartGen, because its Reset sets them back to defaults.
    m_ptCenter = ptCenter;
    m_pVAngle = vAngle;
    HConto();
    VContoRadial();
    CutVContoRadial();
    CutVIRimForAsm();
    VSlot();
    HSlotRadial();
    HIRim();
    BreakHConto();
    BreakVConto();
    DeleteTree();
    return true;
}

void CMeshHash<float>::CutVIRimForAsm()
{
    // Half width of the band around each horizontal plane. Example: cz = 3 and fit 0.1 give 1.4,
    // so a plane at 10 owns 8.6..11.4.
    const double half = m_szSheet.cz / 2 - m_dFit;
    // The size is read on each pass, so regions appended by a cut are scanned too.
    for (size_t r = 0; r < m_pVRing->size(); ++r) {
        int ii = 0;
        // Every cut removes one inner rim of region r, and the new region
        // only takes rims that region r gives up, so the scan ends.
        while (ii < (*m_pVRing)[r].CountIRim()) {
            // These are fetched anew on each pass, because the push_back on m_pVRing below can
            // move the regions.
            CRing2D<float>& rg = (*m_pVRing)[r];
            Rim& inner = rg.IRim(ii);
            Rim& outer = rg.ORim();
            if (inner.empty() || outer.size() < 2) {
                ++ii;
                continue;
            }
            const CRect<float> rect = RimRect(inner);
            bool cut = false;
            for (float h : m_vHPlane) {
                const double lo = h - half, hi = h + half;
                // A hole is cut when a band edge lies strictly inside its y range. In the example,
                // a hole from 9 to 20 holds 11.4 and is cut; one from 9 to 11 lies inside the band
                // and is kept whole.
                if ((rect.top < lo && lo < rect.bottom) || (rect.top < hi && hi < rect.bottom)) {
                    cut = true;
                    break;
                }
            }
            if (!cut) {
                ++ii;
                continue;
            }
            // Areas of the same sign mean both rims run the same way, so the hole is reversed to
            // run opposite to the outer rim.
            if (Area2<float>(outer.data(), static_cast<int>(outer.size())) *
                    Area2<float>(inner.data(), static_cast<int>(inner.size())) >
                0)
                std::reverse(inner.begin(), inner.end());
            size_t ti = 0, bi = 0;
            for (size_t i = 1; i < inner.size(); ++i) {
                if (inner[i].y > inner[ti].y) ti = i;
                if (inner[i].y < inner[bi].y) bi = i;
            }
            const CPt2D<float> T = inner[ti], B = inner[bi];
            // Returns the nearest outer point strictly above (larger y) or below q, or index 0
            // when there is none.
            auto nearest = [&](const CPt2D<float>& q, bool above) {
                size_t best = 0;
                double bestD = -1;
                for (size_t i = 0; i < outer.size(); ++i) {
                    if (above ? !(outer[i].y > q.y) : !(outer[i].y < q.y)) continue;
                    const double d = Dist2(outer[i], q);
                    if (bestD < 0 || d < bestD) {
                        bestD = d;
                        best = i;
                    }
                }
                return best;
            };
            const size_t tp = nearest(T, true), bp = nearest(B, false);
            // After both rotations the hole starts at T and the outer rim at T's partner, so k and
            // m index B and B's partner.
            std::rotate(inner.begin(), inner.begin() + static_cast<long>(ti), inner.end());
            std::rotate(outer.begin(), outer.begin() + static_cast<long>(tp), outer.end());
            const size_t k = (bi + inner.size() - ti) % inner.size();
            const size_t m = (bp + outer.size() - tp) % outer.size();
            // piece1 runs the outer rim from T's partner to B's partner, crosses to B, follows the
            // hole back to T and closes. piece2 takes the other halves. The two bridges split the
            // region in two and open the hole.
            Rim piece1(outer.begin(), outer.begin() + static_cast<long>(m) + 1);
            piece1.insert(piece1.end(), inner.begin() + static_cast<long>(k), inner.end());
            piece1.push_back(inner[0]);
            Rim piece2(inner.begin(), inner.begin() + static_cast<long>(k) + 1);
            piece2.insert(piece2.end(), outer.begin() + static_cast<long>(m), outer.end());
            piece2.push_back(outer[0]);
            rg.RemoveIRim(ii);

            CRing2D<float> fresh(piece2);
            // Holes are visited backwards so that RemoveIRim does not shift indices still to be
            // checked. A hole whose first point gives 0 against piece1 moves to the new region.
            for (int j = rg.CountIRim() - 1; j >= 0; --j) {
                const Rim& other = rg.IRim(j);
                if (!other.empty() && PointInPolygon<float, float>(other[0], piece1.data(),
                                                                   static_cast<int>(piece1.size())) == 0) {
                    fresh.AddIRim(other);
                    rg.RemoveIRim(j);
                }
            }
            rg.ORim().swap(piece1);
            // The new region takes region r's label, level, ref and angle at its own index in each
            // list.
            const CPt3D<int> label = (*m_pVLabel)[r];
            const float level = (*m_pVLevel)[r];
            const float ref = m_vVRef[r];
            m_pVRing->push_back(std::move(fresh));
            m_pVLabel->push_back(label);
            m_pVLevel->push_back(level);
            m_vVRef.push_back(ref);
            if (m_bRadial) m_pVAngle->push_back((*m_pVAngle)[r]);
            // Region r's holes were renumbered, so its scan restarts.
            ii = 0;
        }
    }
}

void CMeshHash<float>::CutVContoRadial()
{
    // Half width of the band removed around the axis. A circle of radius r0 is 2.4 nVSlice cz
    // long, which is 1.2 cz for each of the 2 nVSlice half-planes. Example: nVSlice 4 and cz 3
    // give r0 ≈ 4.58.
    const double r0 = m_nVSlice * 1.2 * m_szSheet.cz / kPi;
    const double zc = (static_cast<double>(m_cube.front) + m_cube.back) / 2;
    const float uc =
        static_cast<float>(m_ptCenter.x * std::cos(m_dAngle) + zc * m_dScale * std::sin(m_dAngle));
    std::vector<CRing2D<float>> ring, added;
    std::vector<CPt3D<int>> label, addedLabel;
    std::vector<float> level, ref, addedLevel, addedRef;
    std::vector<double> angle, addedAngle;
    std::vector<CRing2D<float>> p, q;
    const size_t n = m_pVRing->size();
    for (size_t r = 0; r < n; ++r) {
        CRing2D<float>& rg = (*m_pVRing)[r];
        const double t = (*m_pVAngle)[r];
        const double wc = m_ptCenter.y * std::cos(t) - uc * std::sin(t);
        const double lo = wc - r0, hi = wc + r0;
        const CRect<float> rect = RimRect(rg.ORim());
        // A region wholly outside the band is kept whole, in its old order.
        if (rect.left >= hi || rect.right <= lo) {
            ring.push_back(std::move(rg));
            label.push_back((*m_pVLabel)[r]);
            level.push_back((*m_pVLevel)[r]);
            ref.push_back(m_vVRef[r]);
            angle.push_back(t);
            continue;
        }
        std::vector<CRing2D<float>> kept;
        // Splits at hi and keeps only pieces whose x centre lies right of it. If the split gives
        // nothing, the source is dropped.
        auto keepRight = [&](const CRing2D<float>& src) {
            if (src.Split(1, 0, hi, &q) <= 0) return;
            for (auto& piece : q) {
                const CRect<float> pr = RimRect(piece.ORim());
                if ((static_cast<double>(pr.left) + pr.right) / 2 > hi) kept.push_back(std::move(piece));
            }
        };
        // Pieces left of lo are kept and the rest go to the split at hi, so everything between lo
        // and hi is dropped.
        if (rg.Split(1, 0, lo, &p) <= 0) {
            keepRight(rg);
        } else {
            for (auto& piece : p) {
                const CRect<float> pr = RimRect(piece.ORim());
                if ((static_cast<double>(pr.left) + pr.right) / 2 < lo)
                    kept.push_back(std::move(piece));
                else
                    keepRight(piece);
            }
        }
        for (auto& piece : kept) {
            added.push_back(std::move(piece));
            addedLabel.push_back((*m_pVLabel)[r]);
            addedLevel.push_back((*m_pVLevel)[r]);
            addedRef.push_back(m_vVRef[r]);
            addedAngle.push_back(t);
        }
    }
    // Cut pieces follow all untouched regions. Every list is rebuilt the same way and swapped in,
    // so indices stay aligned.
    auto join = [](auto* a, auto* b) {
        for (auto& x : *b) a->push_back(std::move(x));
    };
    join(&ring, &added);
    join(&label, &addedLabel);
    join(&level, &addedLevel);
    join(&ref, &addedRef);
    join(&angle, &addedAngle);
    m_pVRing->swap(ring);
    m_pVLabel->swap(label);
    m_pVLevel->swap(level);
    m_vVRef.swap(ref);
    m_pVAngle->swap(angle);
}

void CMeshHash<float>::HIRim()
{
    // Only hollow runs get inner rims, and only horizontal regions that have no hole yet.
    if (!m_bHollow) return;
    for (auto& rg : *m_pHRing) {
        if (rg.CountIRim() != 0) continue;
        Rim dense;
        // The rim is densified with cz / 2 before the inward offset of 0.75 wall. Offset rims left
        // with fewer than 3 points are dropped.
        DensifyVertex<float>(rg.ORim().data(), static_cast<int>(rg.ORim().size()), true, m_szSheet.cz / 2,
                             &dense);
        CRing2D<float> tmp(dense);
        tmp.GenIRim(static_cast<float>(0.75 * m_dWall), true, nullptr);
        for (int i = 0; i < tmp.CountIRim(); ++i) {
            Rim& rim = tmp.IRim(i);
            ReduceVertex<float>(&rim, true, 0.0017453292519943296);
            if (rim.size() >= 3) rg.AddIRim(&rim);
        }
    }
}

void CMeshHash<float>::BreakHConto() { BreakConto(false); }
void CMeshHash<float>::BreakVConto() { BreakConto(true); }

void CMeshHash<float>::BreakConto(bool vertical)
{
    std::vector<CRing2D<float>>& ring = vertical ? *m_pVRing : *m_pHRing;
    std::vector<CPt3D<int>>& label = vertical ? *m_pVLabel : *m_pHLabel;
    std::vector<float>& level = vertical ? *m_pVLevel : *m_pHLevel;
    const std::vector<float>& planes = vertical ? m_vVPlane : m_vHPlane;
    std::vector<double>* angle = vertical && m_bRadial ? m_pVAngle : nullptr;
    // A region fits when its bounding box fits the sheet either way round.
    const double cx = m_szSheet.cx, cy = m_szSheet.cy;
    const double minS = std::min(cx, cy), half = minS / 2;
    std::vector<int> depth(ring.size(), 0);
    std::vector<CRing2D<float>> parts;
    // Pieces are appended and the source is erased at i without advancing i. Pieces are checked
    // again later, at most kMaxBreakDepth cuts deep.
    size_t i = 0;
    while (i < ring.size()) {
        const CRect<float> rc = RimRect(ring[i].ORim());
        const double w = static_cast<double>(rc.right) - rc.left, h = static_cast<double>(rc.bottom) - rc.top;
        if ((w <= cx && h <= cy) || (w <= cy && h <= cx) || depth[i] >= kMaxBreakDepth) {
            ++i;
            continue;
        }
        // q serves only for its parity. A level not found in planes gives planes.size().
        const size_t q =
            static_cast<size_t>(std::find(planes.begin(), planes.end(), level[i]) - planes.begin());
        // The cut goes across the longer side: at y = c when the region is at least as tall as
        // wide, otherwise at x = c.
        const bool alongY = w <= h;
        const double mid = alongY ? (static_cast<double>(rc.top) + rc.bottom) / 2
                                  : (static_cast<double>(rc.left) + rc.right) / 2;
        // c snaps the middle to steps of half (half the shorter sheet side): even planes to whole
        // steps, odd ones to midpoints, so neighbouring planes break at staggered places. Example:
        // half 50 and middle 130 give t = 2.6, so even c = 150 and odd c = 125.
        const double t = 2 * mid / minS;
        const double c = q % 2 == 0 ? std::round(t) * half : (std::round(t - 0.5) + 0.5) * half;
        const int n = alongY ? ring[i].Split(0, 1, c, &parts) : ring[i].Split(1, 0, c, &parts);
        if (n <= 0 || parts.empty()) {
            ++i;
            continue;
        }
        const CPt3D<int> lb = label[i];
        const float lv = level[i];
        const double an = angle ? (*angle)[i] : 0.0;
        const int dp = depth[i] + 1;
        for (auto& piece : parts) {
            ring.push_back(std::move(piece));
            label.push_back(lb);
            level.push_back(lv);
            depth.push_back(dp);
            if (angle) angle->push_back(an);
        }
        EraseAt(&ring, i);
        EraseAt(&label, i);
        EraseAt(&level, i);
        EraseAt(&depth, i);
        if (angle) EraseAt(angle, i);
    }

    const size_t n = ring.size();
    // An exchange sort by plane index, then region index, so the pieces of one region end up next
    // to each other.
    for (size_t a = 0; a < n; ++a)
        for (size_t b = a + 1; b < n; ++b)
            if (label[b].x < label[a].x || (label[b].x == label[a].x && label[b].y < label[a].y)) {
                ring[a].Swap(ring[b]);
                std::swap(label[a], label[b]);
                std::swap(level[a], level[b]);
                if (angle) std::swap((*angle)[a], (*angle)[b]);
            }
    auto same = [&](size_t a, size_t b) { return label[a].x == label[b].x && label[a].y == label[b].y; };
    // Each run of equal (x, y) is numbered 0, 1, 2 and so on, while a region alone keeps its z.
    // Example: a run of three gives 0, 1, 2.
    int counter = 0;
    for (size_t a = 0; a + 1 < n; ++a) {
        if (same(a, a + 1)) {
            label[a].z = counter++;
        } else if (a > 0 && same(a, a - 1)) {
            label[a].z = counter;
            counter = 0;
        }
    }
    // The loop stops before the last region, which gets counter here when it ends a run.
    if (n > 1 && same(n - 1, n - 2)) label[n - 1].z = counter;
}

} // namespace VOQ
