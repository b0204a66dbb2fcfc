// CPolyMesh<float>::ExportFace: jointed panels back as regions, with
// mortise-and-tenon joints where an open side rests on another panel.
#include <algorithm>
#include <cmath>

#include "voq/fabrication/PolyMesh.h"
#include "voq/geometry2d/Intersect.h"
#include "voq/geometry3d/Triangulate3D.h"
#include "voq/geometry3d/Vector3D.h"
#include "voq/mesh/ReduceVertex3D.h"
#include "voq/region2d/RgPosition.h"
#include "voq/region2d/RingCut.h"

namespace VOQ {

namespace {

// One degree in radians, used as the angle tolerance for every ReduceVertex3D call here.
constexpr double kDeg = 0.017453292519943295;

// Returns the plain distance between the points, not its square, worked out in double.
double Dist2(const CPt2D<float>& a, const CPt2D<float>& b)
{
    const double dx = static_cast<double>(a.x) - b.x, dy = static_cast<double>(a.y) - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

// Cuts the loops out of a polygon whose sides cross: of the two parts at a
// crossing the smaller is dropped. Every cut removes at least one point.
template <class T> bool RemoveLoop3D(std::vector<CPt3D<T>>* poly, bool closed)
{
    // Crossings are found in the 2D projection, but cuts are made on the 3D points; p2 is edited
    // in step with poly so that indices stay matched.
    std::vector<CPt2D<T>> p2;
    ProjectToMainPlane(poly->data(), static_cast<int>(poly->size()), &p2);
    bool cut = false;
    // Side i runs from prevOf(i) to i. An open polyline has no side ending at point 0, so the scan
    // starts at 1.
    int i = closed ? 0 : 1;
    auto prevOf = [&](int k) { return k == 0 ? (closed ? static_cast<int>(poly->size()) - 1 : 0) : k - 1; };
    while (i < static_cast<int>(poly->size())) {
        const int n = static_cast<int>(poly->size());
        const int prev = prevOf(i);
        const CLine2D<T> S(p2[static_cast<size_t>(prev)], p2[static_cast<size_t>(i)]);
        int hit = -1;
        CPt2D<T> X;
        // Only later sides are tested. Starting at i + 1 skips the side that shares point i, the
        // skip below drops the side that shares point prev, and the closing side (n-1, 0) is never
        // tested.
        for (int f = i + 1; f + 1 < n; ++f) {
            if (f + 1 == prev) continue;
            const CLine2D<T> side(p2[static_cast<size_t>(f)], p2[static_cast<size_t>(f + 1)]);
            // Only a result of 1 from Intersect counts as a hit; any other result leaves the side
            // unchanged.
            if (Intersect<T, T>(S, side, &X) == 1) {
                hit = f;
                break;
            }
        }
        if (hit < 0) {
            ++i;
            continue;
        }
        cut = true;
        const CPt3D<T> A = (*poly)[static_cast<size_t>(prev)], B = (*poly)[static_cast<size_t>(i)];
        // fr is the crossing's fraction along S, applied to the 3D side. Example: a side of length
        // 4 crossed at distance 1 gives fr 0.25, so X3 = A + 0.25(B - A). A zero-length side gives
        // X3 = A.
        const double l2 = Dist2(S.start, S.end);
        const double fr = l2 > 0 ? Dist2(S.start, X) / l2 : 0;
        const CPt3D<T> X3 = A + (B - A) * static_cast<T>(fr);
        // hit - i is roughly the number of points in the loop from i to hit. If that is more than
        // half the polygon, the loop is kept and the rest dropped. Example: n 10, i 2, hit 8 gives
        // 6 > 5, so the result is points 2..8 plus X3. Indices change, so the scan restarts.
        if (hit - i > n / 2) {
            std::vector<CPt3D<T>> keep(poly->begin() + i, poly->begin() + hit + 1);
            std::vector<CPt2D<T>> keep2(p2.begin() + i, p2.begin() + hit + 1);
            keep.push_back(X3);
            keep2.push_back(X);
            poly->swap(keep);
            p2.swap(keep2);
            i = closed ? 0 : 1;
        } else {
            // The smaller part is cut out: points i+1..hit go and point i becomes the crossing.
            // Example: i 2, hit 4 erases points 3 and 4. The same i is tested again against the
            // new next side.
            poly->erase(poly->begin() + i + 1, poly->begin() + hit + 1);
            p2.erase(p2.begin() + i + 1, p2.begin() + hit + 1);
            (*poly)[static_cast<size_t>(i)] = X3;
            p2[static_cast<size_t>(i)] = X;
        }
    }
    // True if at least one loop was cut.
    return cut;
}

} // namespace

void CPolyMesh<float>::ExportFace(std::vector<CRing3D<float>>* out)
{
    out->clear();
    // Each record is x = ring index in out, y = rim (-1 for the outer rim, else the inner rim
    // index), z = index of the side's start point in that rim.
    std::vector<CPt3D<int>> records;
    std::vector<CPt3D<float>> normals;
    // Each corner is followed by the finger-joint points of the edge leaving it. Points that turn
    // by less than one degree are then merged, and crossings are cut out.
    auto outline = [](const SFace& f) {
        std::vector<CPt3D<float>> o;
        for (size_t k = 0; k < f.edgeOf.size(); ++k) {
            o.push_back(f.vtx[k]);
            if (f.edgeOf[k]) o.insert(o.end(), f.edgeOf[k]->joint.begin(), f.edgeOf[k]->joint.end());
        }
        ReduceVertex3D<float>(&o, true, kDeg);
        RemoveLoop3D<float>(&o, true);
        return o;
    };
    // A copy of the first point is appended for the duration, so the closing side can be matched
    // too. A side is matched only if both of its points equal the edge's vertices exactly and in
    // the same direction. A point moved by ReduceVertex3D or RemoveLoop3D therefore leaves its
    // edge unrecorded.
    auto record = [&](const SFace& f, std::vector<CPt3D<float>>& o, int ring, int rim) {
        o.push_back(o.front());
        for (const SEdge* e : f.edgeOf) {
            // Only sides that got no finger joint are candidates for mortise-and-tenon; null edge
            // slots are skipped.
            if (!e || !e->joint.empty()) continue;
            for (size_t s = 0; s + 1 < o.size(); ++s)
                if (o[s] == *e->vtx[0] && o[s + 1] == *e->vtx[1]) {
                    records.emplace_back(ring, rim, static_cast<int>(s));
                    break;
                }
        }
        o.pop_back();
    };
    for (const SFace& f : face) {
        if (f.outer) continue;
        std::vector<CPt3D<float>> o = outline(f);
        // Outlines with fewer than 3 points are dropped before anything is pushed, so normals[i]
        // stays the normal of (*out)[i]. GenMTJoint relies on that pairing.
        if (o.size() < 3) continue;
        const int ring = static_cast<int>(out->size());
        record(f, o, ring, -1);
        out->emplace_back(o);
        normals.push_back(f.normal);
        for (const SFace* h : f.hole) {
            std::vector<CPt3D<float>> ho = outline(*h);
            if (ho.size() < 3) continue;
            // CountIRim before AddIRim is the index the new hole will get.
            record(*h, ho, ring, out->back().CountIRim());
            out->back().AddIRim(&ho);
        }
    }
    GenMTJoint(&records, normals, out);
}

// For each recorded open side, looks for another panel whose plane holds the side. It cuts
// rectangular slots into that panel as holes and inserts tenon points into the side. Each side is
// handled as soon as a suitable panel is found.
void CPolyMesh<float>::GenMTJoint(std::vector<CPt3D<int>>* sides, const std::vector<CPt3D<float>>& normals,
                                  std::vector<CRing3D<float>>* rings)
{
    const double w = fingerWidth;
    const float cz = static_cast<float>(sheetSize.cz);
    const double tol = 1e-5;
    std::vector<std::pair<int, int>> changed;
    for (size_t ri = 0; ri < sides->size(); ++ri) {
        const CPt3D<int> rec = (*sides)[ri];
        const int r = rec.x, h = rec.y, k = rec.z;
        std::vector<CPt3D<float>>& rim =
            h < 0 ? (*rings)[static_cast<size_t>(r)].ORim() : (*rings)[static_cast<size_t>(r)].IRim(h);
        const size_t cnt = rim.size();
        // Records that point outside the current rim are skipped.
        if (cnt < 2 || k < 0 || static_cast<size_t>(k) >= cnt) continue;
        // The last point's side wraps to point 0.
        const CPt3D<float> P0 = rim[static_cast<size_t>(k)], P1 = rim[(static_cast<size_t>(k) + 1) % cnt];
        CPt3D<float> u = P1 - P0;
        u.Normalize();
        const CPt3D<float>& Nr = normals[static_cast<size_t>(r)];
        for (size_t q = 0; q < rings->size(); ++q) {
            if (static_cast<int>(q) == r) continue;
            const CPt3D<float>& Nq = normals[q];
            // The side must run parallel to panel q's plane: its unit direction is at most tol off
            // perpendicular to q's normal.
            if (std::abs(DotProduct(u, Nq)) > tol) continue;
            const CPt3D<float> M = (P0 + P1) * 0.5f;
            const double nl = Nq.Norm();
            const CRing3D<float>& other = (*rings)[q];
            if (other.ORim().empty()) continue;
            // e is the signed distance of the side's midpoint from q's plane through its first
            // outer point. The allowed gap scales with the finger width, e.g. 1e-4 for a width of
            // 10.
            const double e = nl > 0 ? DotProduct(M - other.ORim()[0], Nq) / nl : 0;
            if (std::abs(e) > w * tol) continue;

            CRing2D<float> flat;
            float R[9];
            // R maps 3D into the frame of flat. rot2 applies its first two rows, so side2 can be
            // intersected with flat in 2D.
            RotateToXY<float>(other, &flat, R, nullptr);
            auto rot2 = [&](const CPt3D<float>& p) {
                return CPt2D<float>(R[0] * p.x + R[1] * p.y + R[2] * p.z,
                                    R[3] * p.x + R[4] * p.y + R[5] * p.z);
            };
            const CLine2D<float> side2(rot2(P0), rot2(P1));
            std::vector<CPt2D<float>> intervals;
            // The side must cross q in whole start/end pairs; otherwise q is passed over.
            if (!IntsecLnRing(side2, flat, &intervals)) continue;
            // D lies in panel r's plane, perpendicular to the side; the tenon points are pushed
            // along it.
            CPt3D<float> D = CrossProduct(u, Nr);
            D.Normalize();
            std::vector<CPt3D<float>> mortise, tenon;
            GenMTVertex(side2, CLine3D<float>(P0, P1), D, Nq, intervals, &mortise, &tenon);
            // Too many segments aborts the whole pass, and any slots already cut are kept.
            if (m_tooMany) return;
            // Mortise points come as duplicated pairs at the inner boundaries. m is odd, so the
            // count 2(m - 1) is a multiple of 4 and each group of four is one slot. Raising its
            // two middle points by the sheet thickness along r's normal turns the pair of lines
            // into a rectangle.
            for (size_t g = 0; g + 3 < mortise.size(); g += 4) {
                std::vector<CPt3D<float>> slot(mortise.begin() + static_cast<long>(g),
                                               mortise.begin() + static_cast<long>(g + 4));
                slot[1] += Nr * cz;
                slot[2] += Nr * cz;
                (*rings)[q].AddIRim(&slot);
            }
            if (tenon.empty()) continue;
            // The tenon points go between P0 and P1.
            rim.insert(rim.begin() + k + 1, tenon.begin(), tenon.end());
            const int added = static_cast<int>(tenon.size());
            // Later records on the same rim that start after k are moved along by the inserted
            // count, so they still name the same side.
            for (size_t later = ri + 1; later < sides->size(); ++later) {
                CPt3D<int>& o = (*sides)[later];
                if (o.x == r && o.y == h && o.z > k) o.z += added;
            }
            changed.emplace_back(r, h);
            // One outline a side: a side lying in the planes of several
            // panels is jointed with the first of them only.
            break;
        }
    }
    // Sorting and removing duplicates simplifies each changed rim once.
    std::sort(changed.begin(), changed.end());
    changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
    for (const auto& c : changed) {
        CRing3D<float>& ring = (*rings)[static_cast<size_t>(c.first)];
        ReduceVertex3D<float>(c.second < 0 ? &ring.ORim() : &ring.IRim(c.second), true, kDeg);
    }
}

// The crossing points of seg with region are sorted from seg.start, and ends lying in the region
// are added. Runs whose in-between midpoints lie inside are then merged into single intervals.
// Example: points at 0, 2, 5 and 9 with every midpoint inside become the single interval 0..9.
bool CPolyMesh<float>::IntsecLnRing(const CLine2D<float>& seg, const CRing2D<float>& region,
                                    std::vector<CPt2D<float>>* out) const
{
    out->clear();
    IntsecLnRg<float, float>(seg, region, out, nullptr);
    // A stable sort keeps points at equal distance in the order IntsecLnRg gave them.
    std::stable_sort(out->begin(), out->end(), [&](const CPt2D<float>& a, const CPt2D<float>& b) {
        return Dist2(seg.start, a) < Dist2(seg.start, b);
    });
    if (region.PtIn(seg.start) != 0) out->insert(out->begin(), seg.start);
    if (region.PtIn(seg.end) != 0) out->push_back(seg.end);
    const double t = std::abs(sheetSize.cz);
    auto mid = [](const CPt2D<float>& a, const CPt2D<float>& b) {
        return CPt2D<float>((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f);
    };
    // The walk goes backwards: b ends a run, and a moves back while each step's midpoint lies
    // inside.
    int b = static_cast<int>(out->size()) - 1;
    while (b >= 0) {
        int a = b;
        while (a > 0 &&
               region.PtIn(mid((*out)[static_cast<size_t>(a - 1)], (*out)[static_cast<size_t>(a)])) != 0)
            --a;
        CPt2D<float> foot;
        double d = -1;
        ClosestEdgePoint(region, mid((*out)[static_cast<size_t>(a)], (*out)[static_cast<size_t>(b)]), &foot,
                         &d);
        // A run is dropped if it is a lone point or if its midpoint is closer than the sheet
        // thickness to the region edge. Otherwise only its two ends are kept.
        if (a == b || d < t)
            out->erase(out->begin() + a, out->begin() + b + 1);
        else
            out->erase(out->begin() + a + 1, out->begin() + b);
        b = a - 1;
    }
    // True only for a nonempty, even list, which the caller reads as start/end pairs.
    return !out->empty() && out->size() % 2 == 0;
}

// Each interval is split into m odd parts, about one finger width each. Parts alternate between
// base and tenon along dir, and the inner boundaries are written as mortise points.
void CPolyMesh<float>::GenMTVertex(const CLine2D<float>& side2, const CLine3D<float>& side3,
                                   const CPt3D<float>& dir, const CPt3D<float>& normal,
                                   const std::vector<CPt2D<float>>& intervals,
                                   std::vector<CPt3D<float>>* mortise, std::vector<CPt3D<float>>* tenon)
{
    mortise->clear();
    tenon->clear();
    if (intervals.size() < 2) return;
    const double t = std::abs(sheetSize.cz);
    // The tenon parts always stand t beyond the base parts. The sign of dir against the normal,
    // times the sign of cz, decides whether the base sits at -t or at 0.
    double tenonOff = 0, baseOff = -t;
    if (DotProduct(dir, normal) * sheetSize.cz > 0) {
        tenonOff = t;
        baseOff = 0;
    }
    const double len3 = side3.Length();
    const CPt3D<float> P0 = side3.start, d3 = side3.end - side3.start;
    // A distance p measured along side2 is placed at the same distance along side3.
    auto at = [&](double p) { return P0 + d3 * static_cast<float>(p / len3); };
    const double c = jointClearance;
    for (size_t i = 0; i + 1 < intervals.size(); i += 2) {
        const double u0 = Dist2(side2.start, intervals[i]);
        const double f = Dist2(intervals[i], intervals[i + 1]);
        // md rounds f / fingerWidth. Example: f 35 with width 10 gives 4, made odd to 5. f 5 gives
        // 1, raised to 3.
        const double md = f / fingerWidth + 0.5;
        // Written as !(<=) so that a NaN also aborts.
        if (!(md <= kMaxSegments)) {
            m_tooMany = true;
            mortise->clear();
            tenon->clear();
            return;
        }
        int m = static_cast<int>(md);
        if (m % 2 == 0) ++m;
        m = std::max(m, 3);
        std::vector<CPt3D<float>> ten;
        ten.push_back(at(u0));
        ten.push_back(at(u0));
        // Mortise boundaries move by +I*c and tenon boundaries by -I*c. Example: f 30, m 3, c 0.1
        // gives a slot from 10.1 to 19.9 and a tenon from 9.9 to 20.1.
        for (int j = 1; j < m; ++j) {
            const double Q = u0 + j * f / m;
            const double I = j % 2 == 1 ? 1 : -1;
            const CPt3D<float> mp = at(Q + I * c);
            mortise->push_back(mp);
            mortise->push_back(mp);
            const CPt3D<float> tp = at(Q - I * c);
            ten.push_back(tp);
            ten.push_back(tp);
        }
        ten.push_back(at(u0 + f));
        ten.push_back(at(u0 + f));
        // Pairs of moved points alternate between the base and the tenon.
        for (size_t p = 1; p + 1 < ten.size(); ++p) {
            const size_t pair = (p - 1) / 2;
            ten[p] += dir * static_cast<float>(pair % 2 == 0 ? baseOff : tenonOff);
        }
        tenon->insert(tenon->end(), ten.begin(), ten.end());
    }
}

} // namespace VOQ
