#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "voq/fabrication/MeshHash.h"
#include "voq/geometry2d/RectRot.h"
#include "voq/geometry3d/Vector3D.h"
#include "voq/region2d/Area2.h"
#include "voq/region2d/RgPosition.h"

namespace VOQ {

namespace {

constexpr double kPi = 3.14159265358979323846;

using XList = CMeshHash<float>::XList;
using Rim = std::vector<CPt2D<float>>;

int RimSize(const CRing2D<float>& rg, int rim)
{
    if (rim < 0) return static_cast<int>(rg.ORim().size());
    return rim < rg.CountIRim() ? static_cast<int>(rg.IRim(rim).size()) : 0;
}

Rim* RimOf(CRing2D<float>* rg, int rim)
{
    if (rim < 0) return &rg->ORim();
    return rim < rg->CountIRim() ? &rg->IRim(rim) : nullptr;
}

// Edge distance of two crossings on a rim of n vertices, folded to the
// shorter way round.
int EdgeDistance(int a, int b, int n)
{
    int d = a - b;
    if (d < 0) d += n;
    if (d > n / 2) d = n - d;
    return d;
}

// Every crossing of a takes as partner (nObj) the crossing of b on the same
// rim, at an index of the same parity, that is fewest edges away (the last
// of equals); -1 without one. The edge distance is the same either way round.
void ChoosePartners(const CRing2D<float>& rg, XList* a, const XList& b)
{
    for (size_t i = 0; i < a->size(); ++i) {
        SIntsec<float>& x = (*a)[i];
        const int n = RimSize(rg, x.nRim);
        int partner = -1, best = n;
        for (size_t j = 0; j < b.size(); ++j) {
            if ((i + j) % 2 != 0 || b[j].nRim != x.nRim) continue;
            const int d = EdgeDistance(x.nEdge, b[j].nEdge, n);
            if (d <= best) {
                partner = static_cast<int>(j);
                best = d;
            }
        }
        x.nObj = partner;
    }
}

// A partner that did not choose back is none.
void DropUnreturned(XList* a, const XList& b)
{
    for (size_t i = 0; i < a->size(); ++i) {
        const int p = (*a)[i].nObj;
        if (p >= 0 && b[static_cast<size_t>(p)].nObj != static_cast<int>(i)) (*a)[i].nObj = -1;
    }
}

void SortByX(XList* l)
{
    std::stable_sort(l->begin(), l->end(), [](const auto& a, const auto& b) { return a.pt.x < b.pt.x; });
}
void SortByY(XList* l)
{
    std::stable_sort(l->begin(), l->end(), [](const auto& a, const auto& b) { return a.pt.y < b.pt.y; });
}

// Replaces the rim by vertices 0 .. p, the four points, then the old
// vertices from p + 1 + (4 - k) on.
void Splice(Rim* rim, int p, const CPt2D<float> pts[4], int k)
{
    Rim out;
    out.reserve(rim->size() + 4);
    out.insert(out.end(), rim->begin(), rim->begin() + p + 1);
    out.insert(out.end(), pts, pts + 4);
    const long from = static_cast<long>(p) + 1 + (4 - k);
    if (from < static_cast<long>(rim->size())) out.insert(out.end(), rim->begin() + from, rim->end());
    rim->swap(out);
}

// Shifts the edges of the crossings from index first on (all three lists)
// that lie on rim after vertex p.
void ShiftEdges(XList* a, XList* b, XList* c, size_t first, int rim, int p, int k)
{
    for (XList* l : {a, b, c})
        for (size_t i = first; i < l->size(); ++i)
            if ((*l)[i].nRim == rim && (*l)[i].nEdge > p) (*l)[i].nEdge += k;
}

// Runs the pairing of both face lists with the middle list until the face
// lists have the same length. A pass that shortens nothing leaves every face
// crossing matched one to one with a middle crossing, so the loop also stops
// when a pass changes nothing.
void PairAll(const CMeshHash<float>& h, const CRing2D<float>& rg, XList* a, XList* b, XList* m,
             XList* discard)
{
    for (;;) {
        const size_t before = a->size() + b->size() + m->size();
        h.PairIntsec(rg, a, m, discard);
        h.PairIntsec(rg, b, m, discard);
        if (a->size() == b->size() || a->size() + b->size() + m->size() == before) break;
    }
}

// Splices a slot's four corners into the rim between its face crossings on
// edges d and e: in the order fwd when d < e, bwd when d > e, and on one
// edge fwd when fwdOnOneEdge. *p is the vertex they follow and *k how far
// the later edges move.
void SpliceSlot(Rim* rim, int d, int e, const CPt2D<float> fwd[4], const CPt2D<float> bwd[4],
                bool fwdOnOneEdge, int* p, int* k)
{
    if (d < e) {
        *p = d;
        *k = d - e + 4;
        Splice(rim, *p, fwd, *k);
    } else if (d > e) {
        *p = e;
        *k = e - d + 4;
        Splice(rim, *p, bwd, *k);
    } else {
        *p = d;
        *k = 4;
        Splice(rim, *p, fwdOnOneEdge ? fwd : bwd, *k);
    }
}

// The crossings of the region with the three parallel lines a x + b y = c + u,
// c and c - u (a slot's sides and its middle), each sorted by y or by x, then
// paired (PairAll).
void CrossSlotLines(const CMeshHash<float>& h, const CRing2D<float>& rg, double a, double b, double c,
                    double u, bool byY, XList* plus, XList* mid, XList* minus, XList* discard)
{
    IntsecLnRg<float, float>(a, b, c + u, rg, plus);
    IntsecLnRg<float, float>(a, b, c, rg, mid);
    IntsecLnRg<float, float>(a, b, c - u, rg, minus);
    for (XList* l : {plus, mid, minus}) byY ? SortByY(l) : SortByX(l);
    PairAll(h, rg, plus, minus, mid, discard);
}

} // namespace

void CMeshHash<float>::DeleteTree()
{
    delete m_pKDTree;
    m_pKDTree = nullptr;
}

int CMeshHash<float>::FindSurfIntsec(const CPt3D<float>& pt)
{
    if (m_vSlotPt.empty()) return -1;
    if (!m_pKDTree) m_pKDTree = ConstructKDTree<float>(m_vSlotPt.data(), static_cast<int>(m_vSlotPt.size()));
    if (!m_pKDTree) return -1;
    const float q[3] = {pt.x, pt.y, pt.z};
    const CKDNode<float, 3>* node = m_pKDTree->ClosestNode(q);
    if (!node) return -1;
    const double d = std::sqrt(CKDNode<float, 3>::DistSq(node->m_pt, q));
    return d < 0.01 * m_szSheet.cz ? node->m_nId : -1;
}

int CMeshHash<float>::PairIntsec(const CRing2D<float>& rg, XList* face, XList* middle, XList* discard) const
{
    XList& F = *face;
    XList& M = *middle;
    ChoosePartners(rg, &F, M);
    ChoosePartners(rg, &M, F);
    DropUnreturned(&F, M);
    DropUnreturned(&M, F);
    XList keepF, keepM;
    for (const auto& x : F) (x.nObj >= 0 ? keepF : *discard).push_back(x);
    for (const auto& x : M)
        if (x.nObj >= 0) keepM.push_back(x);
    F.swap(keepF);
    M.swap(keepM);
    return static_cast<int>(M.size());
}

void CMeshHash<float>::VSlot_ORim()
{
    for (auto& rg : *m_pVRing) {
        Rim& rim = rg.ORim();
        if (rim.empty()) continue;
        if (Area2<float>(rim.data(), static_cast<int>(rim.size())) > 0) std::reverse(rim.begin(), rim.end());
        size_t top = 0;
        for (size_t i = 1; i < rim.size(); ++i)
            if (rim[i].y > rim[top].y) top = i;
        std::rotate(rim.begin(), rim.begin() + static_cast<long>(top), rim.end());
    }
}

void CMeshHash<float>::VSlot()
{
    VSlot_ORim();
    m_vSlotLen.assign(m_vSlotPt.size(), 0.0f);
    const double u = m_szSheet.cz / 2 - m_dFit;
    XList up, lo, mid, discard;
    for (size_t r = 0; r < m_pVRing->size(); ++r) {
        CRing2D<float>& rg = (*m_pVRing)[r];
        const Rim& orim = rg.ORim();
        const CRect<float> rect = BoundingRect<float>(orim.data(), static_cast<int>(orim.size()));
        const double t = m_bRadial ? (*m_pVAngle)[r] : 0.0;
        const double L = (*m_pVLevel)[r];
        discard.clear();
        for (float h : m_vHPlane) {
            if (!(rect.top <= h && h <= rect.bottom)) continue;
            CrossSlotLines(*this, rg, 0, 1, h, u, false, &up, &mid, &lo, &discard);
            for (auto& m : mid) {
                const CPt3D<float> key =
                    m_bRadial ? CPt3D<float>(static_cast<float>(L * std::cos(t) - m.pt.x * std::sin(t)),
                                             static_cast<float>(m.pt.x * std::cos(t) + L * std::sin(t)), h)
                              : CPt3D<float>(static_cast<float>(L), m.pt.x, h);
                m.nObj = FindSurfIntsec(key);
            }
            VSlot_Z(m_vVRef[r], &up, &lo, &mid, &rg);
        }
    }
}

void CMeshHash<float>::VSlot_Z(float ref, XList* upper, XList* lower, XList* middle, CRing2D<float>* rg)
{
    XList& U = *upper;
    XList& D = *lower;
    XList& M = *middle;
    const size_t c = M.size();
    if (U.empty() || U.size() != c || D.size() != c || c < 2) return;
    for (size_t i = 0; i + 1 < c; i += 2) {
        if (M[i].nRim != -1) continue;
        const bool m0 = M[i].nObj != -1, m1 = M[i + 1].nObj != -1;
        size_t s = 0;
        if (!m0 && !m1) continue;
        if (!m0)
            s = i;
        else if (!m1)
            s = i + 1;
        else
            s = std::fabs(M[i + 1].pt.x - ref) <= std::fabs(M[i].pt.x - ref) ? i + 1 : i;
        const size_t o = s == i ? i + 1 : i;
        const int e = U[s].nEdge, g = D[s].nEdge;
        if (e < 0 || g < 0 || U[s].nRim != -1 || D[s].nRim != -1) continue;
        // A run that would wrap past the rim's first vertex is skipped.
        if ((s == i && e > g) || (s == i + 1 && g > e)) continue;
        const float xm = (M[i].pt.x + M[i + 1].pt.x) / 2;
        const CPt2D<float> p1 = U[s].pt, p4 = D[s].pt;
        const CPt2D<float> p2(xm, p1.y), p3(xm, p4.y);
        const int q = M[o].nObj;
        if (q >= 0 && q < static_cast<int>(m_vSlotLen.size()))
            m_vSlotLen[static_cast<size_t>(q)] = xm - M[o].pt.x;
        int p = 0, k = 0;
        if (s == i) {
            const CPt2D<float> pts[4] = {p1, p2, p3, p4};
            p = e;
            k = e - g + 4;
            Splice(&rg->ORim(), p, pts, k);
        } else {
            const CPt2D<float> pts[4] = {p4, p3, p2, p1};
            p = g;
            k = g - e + 4;
            Splice(&rg->ORim(), p, pts, k);
        }
        if (k != 0) ShiftEdges(&U, &D, &M, i + 2, -1, p, k);
    }
}

void CMeshHash<float>::HSlotOrtho_ORim()
{
    auto norm = [](Rim* rim) {
        if (rim->empty()) return;
        if (Area2<float>(rim->data(), static_cast<int>(rim->size())) > 0)
            std::reverse(rim->begin(), rim->end());
        size_t best = 0;
        for (size_t i = 1; i < rim->size(); ++i)
            if ((*rim)[i].x > (*rim)[best].x) best = i;
        std::rotate(rim->begin(), rim->begin() + static_cast<long>(best), rim->end());
    };
    for (auto& rg : *m_pHRing) {
        norm(&rg.ORim());
        for (int i = 0; i < rg.CountIRim(); ++i) norm(&rg.IRim(i));
    }
}

void CMeshHash<float>::HSlotOrtho()
{
    HSlotOrtho_ORim();
    const double u = m_szSheet.cz / 2 - m_dFit;
    XList right, left, mid, discard;
    for (size_t r = 0; r < m_pHRing->size(); ++r) {
        CRing2D<float>& rg = (*m_pHRing)[r];
        const Rim& orim = rg.ORim();
        const CRect<float> rect = BoundingRect<float>(orim.data(), static_cast<int>(orim.size()));
        discard.clear();
        for (float v : m_vVPlane) {
            if (!(rect.left <= v && v <= rect.right)) continue;
            CrossSlotLines(*this, rg, 1, 0, v, u, true, &right, &mid, &left, &discard);
            for (auto& m : mid) m.nObj = FindSurfIntsec(CPt3D<float>(v, m.pt.y, (*m_pHLevel)[r]));
            HSlotOrtho_X(&right, &left, &mid, &rg);
        }
    }
}

void CMeshHash<float>::HSlotOrtho_X(XList* right, XList* left, XList* middle, CRing2D<float>* rg)
{
    XList& R = *right;
    XList& Lf = *left;
    XList& M = *middle;
    const size_t n = M.size();
    if (R.empty() || R.size() != n || Lf.size() != n) return;
    for (size_t i = 0; i < n; ++i) {
        const int q = M[i].nObj;
        if (q < 0 || q >= static_cast<int>(m_vSlotLen.size())) continue;
        const float L = m_vSlotLen[static_cast<size_t>(q)];
        const int d = R[i].nEdge, e = Lf[i].nEdge;
        if (L == 0 || d < 0 || e < 0) continue;
        Rim* rim = RimOf(rg, M[i].nRim);
        if (!rim || d >= static_cast<int>(rim->size()) || e >= static_cast<int>(rim->size())) continue;
        // A run that would wrap past the rim's first vertex is skipped.
        if (std::abs(d - e) > static_cast<int>(rim->size()) / 2) continue;
        const float y1 = M[i].pt.y + L;
        const CPt2D<float> p1 = R[i].pt, p4 = Lf[i].pt;
        const CPt2D<float> p2(p1.x, y1), p3(p4.x, y1);
        const CPt2D<float> fwd[4] = {p1, p2, p3, p4};
        const CPt2D<float> bwd[4] = {p4, p3, p2, p1};
        const CPt2D<float> w = (*rim)[static_cast<size_t>(d)];
        int p = 0, k = 0;
        SpliceSlot(rim, d, e, fwd, bwd, std::fabs(p1.x - w.x) <= std::fabs(p4.x - w.x), &p, &k);
        if (k != 0) ShiftEdges(&R, &Lf, &M, i + 1, M[i].nRim, p, k);
    }
}

void CMeshHash<float>::HSlotRadial()
{
    const double u = m_szSheet.cz / 2 - m_dFit;
    XList right, left, mid, discard;
    for (size_t r = 0; r < m_pHRing->size(); ++r) {
        CRing2D<float>& rg = (*m_pHRing)[r];
        discard.clear();
        for (size_t j = 0; j < m_vVPlane.size() && j < m_vPlaneAngle.size(); ++j) {
            const double D = m_vVPlane[j], t = m_vPlaneAngle[j];
            const double ct = std::cos(t), st = std::sin(t);
            const bool byY = t < kPi / 4 || t > 3 * kPi / 4;
            CrossSlotLines(*this, rg, ct, st, D, u, byY, &right, &mid, &left, &discard);
            for (auto& m : mid) m.nObj = FindSurfIntsec(CPt3D<float>(m.pt.x, m.pt.y, (*m_pHLevel)[r]));
            HSlotRadial_A(&right, &left, &mid, &rg, t);
        }
    }
}

void CMeshHash<float>::HSlotRadial_A(XList* right, XList* left, XList* middle, CRing2D<float>* rg, double t)
{
    XList& R = *right;
    XList& Lf = *left;
    XList& M = *middle;
    const size_t cnt = M.size();
    if (R.empty() || R.size() != cnt || Lf.size() != cnt) return;
    const CPt2D<float> c2(static_cast<float>(m_ptCenter.x), static_cast<float>(m_ptCenter.y));
    const double dx = -std::sin(t), dy = std::cos(t), nx = std::cos(t), ny = std::sin(t);
    const double u = m_szSheet.cz / 2 - m_dFit;
    for (size_t i = 0; i < cnt; ++i) {
        const int q = M[i].nObj;
        if (q < 0 || q >= static_cast<int>(m_vSlotLen.size())) continue;
        const double L = m_vSlotLen[static_cast<size_t>(q)];
        const int d = R[i].nEdge, e = Lf[i].nEdge;
        if (L == 0 || d < 0 || e < 0) continue;
        Rim* rim = RimOf(rg, M[i].nRim);
        if (!rim) continue;
        const int n = static_cast<int>(rim->size());
        if (d >= n || e >= n) continue;
        const double qx = M[i].pt.x + L * dx, qy = M[i].pt.y + L * dy;
        const CPt2D<float> p1 = R[i].pt, p4 = Lf[i].pt;
        const CPt2D<float> p2(static_cast<float>(qx + u * nx), static_cast<float>(qy + u * ny));
        const CPt2D<float> p3(static_cast<float>(qx - u * nx), static_cast<float>(qy - u * ny));
        const CPt2D<float> fwd[4] = {p1, p2, p3, p4};
        const CPt2D<float> bwd[4] = {p4, p3, p2, p1};
        if (std::abs(d - e) > n / 2) {
            // The run between the two face crossings passes the first vertex:
            // splice across the end of the vertex list.
            const int pe = std::max(d, e), qe = std::min(d, e);
            const CPt2D<float>* ord = d >= e ? fwd : bwd;
            const int m0 = std::max(0, 3 - qe);
            Rim out;
            out.reserve(static_cast<size_t>(pe - qe + 4));
            out.insert(out.end(), ord + m0, ord + 4);
            out.insert(out.end(), rim->begin() + qe + 1, rim->begin() + pe + 1);
            out.insert(out.end(), ord, ord + m0);
            rim->swap(out);
            const int shift = std::min(0, 3 - qe);
            if (shift != 0) ShiftEdges(&R, &Lf, &M, i + 1, M[i].nRim, qe, shift);
            continue;
        }
        const CPt2D<float> w = (*rim)[static_cast<size_t>(d)];
        const bool first = d == e && std::fabs(Angle<float>(p1, c2, w)) <= std::fabs(Angle<float>(p4, c2, w));
        int p = 0, k = 0;
        SpliceSlot(rim, d, e, fwd, bwd, first, &p, &k);
        if (k != 0) ShiftEdges(&R, &Lf, &M, i + 1, M[i].nRim, p, k);
    }
}

} // namespace VOQ
