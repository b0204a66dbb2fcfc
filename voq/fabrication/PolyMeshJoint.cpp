// CPolyMesh<float>::GenJoint: finger joints along the shared panel sides.
#include <algorithm>
#include <cmath>

#include "voq/fabrication/PolyMesh.h"
#include "voq/geometry3d/Vector3D.h"

namespace VOQ {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = 0.017453292519943295;

// Removes panels without outer points and sorts the rest by the centroid of
// the outer rim (z, then y, then x) with an exchange sort, so panels of equal
// centroid keep their order towards each other.
void SortRingByCentroid(std::vector<CRing3D<float>>* panels)
{
    // Panels without outer points are dropped first, since they have no centroid.
    panels->erase(std::remove_if(panels->begin(), panels->end(),
                                 [](const CRing3D<float>& r) { return r.ORim().empty(); }),
                  panels->end());
    const size_t n = panels->size();
    std::vector<CPt3D<float>> c(n);
    for (size_t i = 0; i < n; ++i)
        c[i] = Centroid((*panels)[i].ORim().data(), static_cast<int>((*panels)[i].ORim().size()));
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 1; j < n; ++j)
            if (c[j] < c[i]) {
                (*panels)[i].Swap((*panels)[j]);
                std::swap(c[i], c[j]);
            }
}

// p must point into f->vtx; the result is its corner index.
size_t Corner(const CPolyMesh<float>::SFace* f, const CPt3D<float>* p)
{
    return static_cast<size_t>(p - f->vtx.data());
}

// True within one degree of 90 or 270 degrees.
bool NearRight(double a) { return std::abs(a - kPi / 2) <= kDeg || std::abs(a - 3 * kPi / 2) <= kDeg; }

} // namespace

// Returns false without changing panels on bad input or too many segments. Otherwise panels are
// replaced by the jointed regions.
bool CPolyMesh<float>::GenJoint(std::vector<CRing3D<float>>* panels, double scale, double width,
                                double clearance, const CSize3D<double>& sheet)
{
    // Each test is written so that NaN fails it. Clearance may be negative.
    if (!(scale > 0) || !(width > 0) || !(sheet.cx > 0) || !(sheet.cy > 0) || sheet.cz == 0 ||
        !std::isfinite(scale) || !std::isfinite(width) || !std::isfinite(clearance) ||
        !std::isfinite(sheet.cz))
        return false;
    for (const CRing3D<float>& r : *panels) {
        std::vector<CPt3D<float>> pts;
        r.GetVertices(&pts);
        for (const CPt3D<float>& p : pts)
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
    }
    const double t = std::abs(sheet.cz);
    // The clearance keeps its sign but is limited to 0.49 t. Example: t 6 and clearance 4 gives
    // 2.94.
    if (std::abs(clearance) >= 0.5 * t) clearance = (clearance < 0 ? -0.49 : 0.49) * t;
    fingerWidth = width;
    jointClearance = clearance;
    sheetSize = sheet;
    m_tooMany = false;

    // The caller's panels change only when the whole operation succeeds.
    std::vector<CRing3D<float>> work(*panels);
    // Panels are still in model units and are scaled only after SetMesh, so the sheet is divided
    // by scale. A 1200 sheet at scale 10 gives 120-unit pieces.
    PartitionFace(CSize2D<float>(static_cast<float>(sheet.cx / scale), static_cast<float>(sheet.cy / scale)),
                  &work);
    for (size_t i = 0; i < work.size(); ++i)
        for (size_t j = i + 1; j < work.size(); ++j)
            VOQ::ShortenPartlyOLEdge<float>(&work[i].ORim(), &work[j].ORim());
    SortRingByCentroid(&work);
    if (!SetMesh(work)) return false;

    const float s = static_cast<float>(scale);
    // Both the shared vertices and each face's corner copies are scaled, since joints are built
    // from the corner copies.
    for (CPt3D<float>& p : vertex) p = p * s;
    for (SFace& f : face)
        for (CPt3D<float>& p : f.vtx) p = p * s;
    CalcNeiFidx();

    // CalcJoint fills both edges of a twin pair, so the second of the pair is skipped here; edges
    // without a twin get no finger joint.
    auto joint = [&](SEdge* e) {
        if (!e->joint.empty() || !e->twin) return;
        // phi is the fold angle. 4.71... is 3π/2, and the upper bound lies just under 2π. h and l
        // are the offsets of the two finger sets. Example: phi π gives l = t/2 and h = -t/2; phi
        // π/2 gives l = t and h = 0. phi at or below 1e-6 keeps h 0 and l 2t.
        const double phi = CalcFaceAngle(e, e->twin);
        double h = 0, l = 2 * t;
        if (phi > 4.7123889803846897 && phi < 6.2831843071795861) {
            h = -t / std::tan(kPi - phi / 2);
            l = t + h;
        } else if (phi > kPi && phi <= 4.7123889803846897) {
            const double c = std::cos(phi);
            l = (1 / std::tan(phi / 2) + 1 / (1 - c)) * t;
            h = c * l + (1 - c) * t / std::tan(phi / 2);
        } else if (phi > 1.5707963267948966 && phi <= kPi) {
            const double c = std::cos(phi);
            l = t / (1 - c);
            h = c * l;
        } else if (phi > 1e-6 && phi <= 1.5707963267948966) {
            l = std::min(t / std::sin(phi), 2 * t);
        }
        CalcJoint(h, l, e, e->twin);
    };
    // Corner edges are jointed first, in queue order, then all remaining edges.
    while (!cornerEdge.empty()) {
        SEdge* e = cornerEdge.front();
        cornerEdge.pop_front();
        joint(e);
    }
    for (SEdge& e : edge) joint(&e);
    if (m_tooMany) return false;

    ExportFace(&work);
    if (m_tooMany) return false;
    panels->swap(work);
    return true;
}

// The joint of both edges is built on the common segment L. e2 runs the opposite way, so its ends
// meet e1's in reverse.
void CPolyMesh<float>::CalcJoint(double h, double l, SEdge* e1, SEdge* e2)
{
    SFace* f1 = e1->face[0];
    SFace* f2 = e2->face[0];
    const double t = std::abs(sheetSize.cz);
    const double delta = 0.01 * t;
    const CPt3D<float> s1 = *e1->vtx[0], n1 = *e1->vtx[1];
    const CPt3D<float> s2 = *e2->vtx[0], n2 = *e2->vtx[1];

    // L is the shortest of the four segments joining the two edges' ends.
    CLine3D<float> L(s1, n1);
    for (const CLine3D<float>& c : {CLine3D<float>(s1, s2), CLine3D<float>(n2, s2), CLine3D<float>(n2, n1)})
        if (c.Length() < L.Length()) L = c;

    const float cz = static_cast<float>(sheetSize.cz);
    // The amount to pull an end of L back is the shift already given to vertex V along d, plus the
    // sheet thickness projected on W's normal, minus the larger distance from the vertex to a or
    // b.
    auto shortening = [&](size_t V, const SFace* W, const CPt3D<float>& d, const CPt3D<float>& a,
                          const CPt3D<float>& b) {
        const CPt3D<float>& P = vertex[V];
        const float sg = W->outer ? -1.0f : 1.0f;
        return std::max(DotProduct(vertexShift[V], d), 0.0) +
               std::max(sg * cz * DotProduct(d, W->normal), 0.0) - std::max(Distance(a, P), Distance(b, P));
    };

    // Start of the common segment.
    const size_t V = static_cast<size_t>(f1->vtxIdx[Corner(f1, e1->vtx[0])]);
    const SFace* W = vertexFace[V];
    int ks = 0;
    bool startShort = false;
    // ks tells which panel owns the start corner: 1 for f1, -1 for f2. Otherwise it follows from
    // which edge end L starts at, and 0 means undecided.
    if (W == f1 && static_cast<size_t>(vertexCorner[V]) == Corner(f1, e1->vtx[0])) {
        ks = 1;
    } else if (W == f2 && static_cast<size_t>(vertexCorner[V]) == Corner(f2, e2->vtx[1])) {
        ks = -1;
    } else {
        ks = (L.start == s1 && L.start != n2) ? 1 : ((L.start == n2 && L.start != s1) ? -1 : 0);
        if (l > delta) {
            CPt3D<float> d = L.end - L.start;
            d.Normalize();
            const double T = shortening(V, W, d, s1, n2);
            if (T > delta) {
                // The start of L is pulled back by T; startShort later bridges the joint back to
                // L.start.
                L.SetLength(L.Length() - T, 2);
                startShort = true;
            }
        }
        if (ks == 0) ks = (L.start == n2 && L.start != s1) ? 1 : ((L.start == s1 && L.start != n2) ? -1 : 0);
    }

    // End of the common segment.
    const size_t V2 = static_cast<size_t>(f1->vtxIdx[Corner(f1, e1->vtx[1])]);
    const SFace* W2 = vertexFace[V2];
    int ke = 0;
    bool endShort = false;
    if (W2 == f1 && static_cast<size_t>(vertexCorner[V2]) == Corner(f1, e1->vtx[1])) {
        ke = 1;
    } else if (W2 == f2 && static_cast<size_t>(vertexCorner[V2]) == Corner(f2, e2->vtx[0])) {
        ke = -1;
    } else {
        ke = (L.end == n1 && L.end != s2) ? 1 : ((L.end == s2 && L.end != n1) ? -1 : 0);
        if (l > delta) {
            CPt3D<float> d = L.start - L.end;
            d.Normalize();
            const double T = shortening(V2, W2, d, n1, s2);
            if (T > delta) {
                L.SetLength(L.Length() - T, 0);
                endShort = true;
            }
        }
        if (ke == 0) ke = (L.end == s2 && L.end != n1) ? 1 : ((L.end == n1 && L.end != s2) ? -1 : 0);
    }

    const double len = L.Length();
    // With no common length the twins are unlinked, and neither edge gets joint points.
    if (len == 0) {
        e1->twin = nullptr;
        e2->twin = nullptr;
        return;
    }

    const double vd = len / fingerWidth + 0.5;
    if (!(vd <= kMaxSegments)) {
        m_tooMany = true;
        return;
    }
    int v = static_cast<int>(vd);
    // v becomes odd when both ends belong to the same side and even when they differ. Example: len
    // 42 with width 10 gives v 4, which drops to 3 for ks = ke = 1.
    if ((ks * ke > 0 && v % 2 == 0) || (ks * ke < 0 && v % 2 == 1)) --v;
    const int N = v > 1 ? v : (v == 0 ? 2 : 3);
    // swapped decides which of h and l the even-numbered fingers get.
    const bool swapped = ks == -1 || (ks == 0 && ((ke == 1 && N % 2 == 0) || (ke == -1 && N % 2 == 1)));
    const double K0 = swapped ? h : l, K1 = swapped ? l : h;

    CPt3D<float> J[2];
    SEdge* es[2] = {e1, e2};
    for (int w = 0; w < 2; ++w) {
        SEdge* e = es[w];
        const SFace* F = e->face[0];
        // j is the in-plane direction away from the edge, flipped for outer faces.
        CPt3D<float> j = CrossProduct(*e->vtx[1] - *e->vtx[0], F->normal);
        j.Normalize();
        if (F->outer) j = j * -1.0f;
        J[w] = j;
        std::vector<CPt3D<float>>& out = e->joint;
        // Each of the N - 1 inner boundaries is written twice, between the edge's two end points,
        // giving 2N points.
        out.assign(static_cast<size_t>(2 * N), CPt3D<float>());
        out[0] = *e->vtx[0];
        out[static_cast<size_t>(2 * N - 1)] = *e->vtx[1];
        const CPt3D<float> dL = L.end - L.start;
        for (int i = 1; i < N; ++i) {
            double sigma = (i % 2 == 1) ? 1 : -1;
            if (swapped) sigma = -sigma;
            if (w == 1 && N % 2 == 0) sigma = -sigma;
            const int k = w == 0 ? i : N - i;
            // Boundary k sits at k/N of len plus or minus the clearance. e2 counts from the other
            // end. Example: len 30, N 3, clearance 0.2 puts e1's first boundary 10.2 from L.start.
            const double lambda = (sigma * jointClearance + k * len / N) / len;
            const CPt3D<float> B = L.start + dL * static_cast<float>(lambda);
            out[static_cast<size_t>(2 * i - 1)] = B;
            out[static_cast<size_t>(2 * i)] = B;
        }
        // Points 2s and 2s + 1 form finger s, raised alternately by K0 and K1.
        for (int s = 0; s < N; ++s) {
            const bool even = s % 2 == 0;
            double K = even ? K0 : K1;
            if (w == 1 && N % 2 == 1) K = even ? K1 : K0;
            const CPt3D<float> off = j * static_cast<float>(K);
            out[static_cast<size_t>(2 * s)] += off;
            out[static_cast<size_t>(2 * s + 1)] += off;
        }
    }

    if (startShort) {
        // The end point moves by the same amount L's end moved, and L's end is added, so the
        // outline reaches the shortened corner.
        if (e1->joint.front() != s1) {
            e1->joint.front() += L.start - s1;
            e1->joint.insert(e1->joint.begin(), L.start);
        }
        if (e2->joint.back() != n2) {
            e2->joint.back() += L.start - n2;
            e2->joint.push_back(L.start);
        }
    }
    if (endShort) {
        if (e1->joint.back() != n1) {
            e1->joint.back() += L.end - n1;
            e1->joint.push_back(L.end);
        }
        if (e2->joint.front() != s2) {
            e2->joint.front() += L.end - s2;
            e2->joint.insert(e2->joint.begin(), L.end);
        }
    }
    // e2 runs opposite to e1, so its start and end flags are swapped.
    RemoveCorner(e1, startShort, endShort);
    RemoveCorner(e2, endShort, startShort);

    const float H = static_cast<float>(l);
    // Each end vertex records an outward shift of length l for its owning face. The shift only
    // grows, and later calls subtract it via shortening.
    for (size_t vx : {V, V2}) {
        if (vertexFace[vx] == f1 && vertexShift[vx].Norm() < H) vertexShift[vx] = J[0] * H;
        if (vertexFace[vx] == f2 && vertexShift[vx].Norm() < H) vertexShift[vx] = J[1] * H;
    }
}

// Joint end points equal to the edge's own vertices are dropped, since the outline adds each
// vertex itself. At a near-right corner that was not shortened, the vertex moves to the joint end
// instead.
void CPolyMesh<float>::RemoveCorner(SEdge* e, bool startShortened, bool endShortened)
{
    std::vector<CPt3D<float>>& j = e->joint;
    if (!j.empty()) {
        if (j.back() == *e->vtx[1]) {
            j.pop_back();
        } else if (!endShortened && NearRight(e->cornerAngle[1])) {
            *e->vtx[1] = j.back();
            j.pop_back();
        }
    }
    if (!j.empty()) {
        if (j.front() == *e->vtx[0]) {
            j.erase(j.begin());
        } else if (!startShortened && NearRight(e->cornerAngle[0])) {
            *e->vtx[0] = j.front();
            j.erase(j.begin());
        }
    }
}

} // namespace VOQ
