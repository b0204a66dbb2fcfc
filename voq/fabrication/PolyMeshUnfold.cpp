// CPolyMesh<float>::Unfold: flat nets of the outer faces.
#include <algorithm>
#include <cmath>

#include "voq/fabrication/PolyMesh.h"
#include "voq/foundation/Numerics.h"
#include "voq/geometry2d/Distance.h"
#include "voq/geometry3d/Vector3D.h"
#include "voq/region2d/PylnCross.h"
#include "voq/region2d/RgPartition.h"

namespace VOQ {

namespace {

// Projects a 3D point into the net plane with the first two rows of the row-major 3x3 rotation
// (rot[0..5]) and the first two entries of trans; the third row and trans[2] are not used here.
CPt2D<float> Map(const CPolyMesh<float>::SFUnF& u, const CPt3D<float>& p)
{
    return CPt2D<float>(u.rot[0] * p.x + u.rot[1] * p.y + u.rot[2] * p.z + u.trans[0],
                        u.rot[3] * p.x + u.rot[4] * p.y + u.rot[5] * p.z + u.trans[1]);
}

// Euclidean distance of two plane points, taken in double so that the tolerance tests of InsertVtx
// compare double sums.
double Dist(const CPt2D<float>& a, const CPt2D<float>& b)
{
    const double dx = static_cast<double>(a.x) - b.x, dy = static_cast<double>(a.y) - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

// One id per side k of the face: the id of edgeOf[k], or -1 where the side has no edge. These
// lists run parallel to the rim points, with side k going from point k to point k + 1.
std::vector<int> SideIds(const CPolyMesh<float>::SFace& f)
{
    std::vector<int> ids(f.edgeOf.size());
    for (size_t k = 0; k < ids.size(); ++k) ids[k] = f.edgeOf[k] ? f.edgeOf[k]->id : -1;
    return ids;
}

} // namespace

// Maps each hole ring of the placed face with the same transform as its outer ring and adds it as
// an inner rim of the last net. So nets must not be empty, and the face must belong to
// nets->back().
void CPolyMesh<float>::AddHole(const SFUnF& placed, std::vector<CRing2D<float>>* nets) const
{
    const SFace& f = face[static_cast<size_t>(placed.face)];
    for (const SFace* h : f.hole) {
        std::vector<CPt2D<float>> rim(h->vtx.size());
        for (size_t i = 0; i < rim.size(); ++i) rim[i] = Map(placed, h->vtx[i]);
        nets->back().AddIRim(&rim);
    }
}

// Splices the face ring fc into the net ring net across their single shared side, keeping netIds
// in step with net and faceIds with fc. Returns false, with nothing changed, unless exactly one
// net side coincides with a face side and the face does not overlap the net. In both rings side k
// runs from point k to point k + 1.
bool CPolyMesh<float>::InsertVtx(std::vector<CPt2D<float>>& net, std::vector<int>& netIds,
                                 std::vector<CPt2D<float>>& fc, std::vector<int>& faceIds,
                                 std::vector<CLine2D<float>>* folds) const
{
    const int nn = static_cast<int>(net.size()), n = static_cast<int>(fc.size());
    if (nn < 2 || n < 2) return false;
    const CSize3D<float> ext(box.right - box.left, box.bottom - box.top, box.back - box.front);
    // tau is 1e-6 of the largest mesh extent; e.g. a box of 200 x 50 x 10 gives 2e-4. It is the
    // tolerance both for coincident sides and for points lying on the net's boundary.
    const double tau = 1e-6 * std::max({ext.cx, ext.cy, ext.cz});

    int matches = 0, mg = -1, mh = -1;
    double globalBest = -1;
    bool sameWay = false;
    for (int k = 0; k < nn; ++k) {
        const CPt2D<float>& a = net[static_cast<size_t>(k)];
        const CPt2D<float>& b = net[static_cast<size_t>((k + 1) % nn)];
        double best = -1;
        int bestM = -1;
        for (int m = 0; m < n; ++m) {
            const CPt2D<float>& c = fc[static_cast<size_t>(m)];
            const CPt2D<float>& d = fc[static_cast<size_t>((m + 1) % n)];
            // g pairs the ends in the same direction (a with c, b with d) and f in opposite
            // directions. v is the better of the two, so a shared side is found either way round.
            const double g = Dist(a, c) + Dist(b, d);
            const double f = Dist(a, d) + Dist(b, c);
            const double v = std::min(g, f);
            if (bestM < 0 || v < best) {
                best = v;
                bestM = m;
            }
            // The direction of the closest pair over all sides decides below whether the face ring
            // is reversed.
            if (globalBest < 0 || v < globalBest) {
                globalBest = v;
                sameWay = g < f;
            }
        }
        // A net side counts as shared when its best face side lies within tau at both ends; mg and
        // mh keep the last such pair.
        if (best < tau) {
            ++matches;
            mg = k;
            mh = bestM;
        }
    }
    // Zero matches means there is no common side; more than one means several side pairs the
    // splice cannot choose between.
    if (matches != 1) return false;

    // Overlap test: any face vertex that PointInPolygon reports as 1 against the net must lie
    // within tau of the net's boundary.
    for (const CPt2D<float>& p : fc) {
        if (PointInPolygon<float, float>(p, net.data(), nn) != 1) continue;
        CPt2D<float> foot;
        double d = 0;
        ClosestEdgePoint(net.data(), nn, true, p, &foot, &d);
        if (d > tau) return false;
    }
    std::vector<CPt2D<float>> xs;
    // Second overlap test: for each pair of consecutive intersection points of the two rings, a
    // midpoint reported as 1 must lie on the net's boundary. This catches crossings where no face
    // vertex lies inside.
    IntsecPyPy<float, float>(fc.data(), n, true, net.data(), nn, true, &xs, nullptr, nullptr);
    for (size_t i = 0; i < xs.size() && xs.size() > 1; ++i) {
        const CPt2D<float>& a = xs[i];
        const CPt2D<float>& b = xs[(i + 1) % xs.size()];
        const CPt2D<float> m((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f);
        if (PointInPolygon<float, float>(m, net.data(), nn) != 1) continue;
        CPt2D<float> foot;
        double d = 0;
        ClosestEdgePoint(net.data(), nn, true, m, &foot, &d);
        if (d > tau) return false;
    }

    int h = mh;
    // When the shared sides run the same way, the face ring is reversed so that it runs against
    // the net side. New point i is then old point n - 1 - i, so new side i is old side n - 2 - i;
    // e.g. with n = 4, h = 0 becomes 2 and h = 3 stays 3.
    if (sameWay) {
        std::reverse(fc.begin(), fc.end());
        std::vector<int> ids(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            ids[static_cast<size_t>(i)] = faceIds[static_cast<size_t>(((n - 2 - i) % n + n) % n)];
        faceIds.swap(ids);
        h = ((n - 2 - h) % n + n) % n;
    }
    // The fold line is the shared side in net coordinates, from fc[h] to fc[h + 1].
    folds->emplace_back(fc[static_cast<size_t>(h)], fc[static_cast<size_t>((h + 1) % n)]);
    // net[mg] and fc[h] are dropped together with the shared side's ids. The face points, rotated
    // to start at the former h + 1, take the place of net[mg], and net[mg + 1] stands in for the
    // dropped fc[h]. The face ids are rotated the same way, so each side id stays with its start
    // point.
    net.erase(net.begin() + mg);
    netIds.erase(netIds.begin() + mg);
    fc.erase(fc.begin() + h);
    faceIds.erase(faceIds.begin() + h);
    // The former point h + 1 now sits at h (or at 0 when h was the last).
    const int first = h < n - 1 ? h : 0;
    std::rotate(fc.begin(), fc.begin() + first, fc.end());
    std::rotate(faceIds.begin(), faceIds.begin() + first, faceIds.end());
    net.insert(net.begin() + mg, fc.begin(), fc.end());
    netIds.insert(netIds.begin() + mg, faceIds.begin(), faceIds.end());
    return true;
}

// Tries to add the face across side j of the placed face to the current net, nets->back(), turned
// flat about the shared edge. On success the new transform is queued under its signed fold angle
// and counter grows by one. It returns silently on no edge, no neighbour, a neighbour marked outer
// or already placed, a net that would no longer fit the sheet, or a failed splice.
void CPolyMesh<float>::UnfoldNei(int j, const SFUnF& placed, const CSize2D<double>& sheet, int* counter,
                                 std::vector<bool>* placedFlags, std::multimap<double, SFUnF>* queue,
                                 std::vector<CRing2D<float>>* nets, std::vector<int>* faceToNet,
                                 std::vector<int>* ids, std::vector<CLine2D<float>>* folds) const
{
    const SFace& F = face[static_cast<size_t>(placed.face)];
    const SEdge* E = F.edgeOf[static_cast<size_t>(j)];
    if (!E) return;
    // The neighbour is the edge's other face.
    const SFace* G = E->face[0] == &F ? E->face[1] : E->face[0];
    if (!G || G->outer) return;
    const int gOuter = OuterIndex(G);
    if ((*placedFlags)[static_cast<size_t>(gOuter)]) return;

    // Rotating about the edge direction u by the signed angle between the normals flattens G into
    // F's plane. g.rot = placed.rot x RE then carries that rotation through F's own transform.
    const int s = E->Sign();
    const double alpha = Angle(F.normal, G->normal);
    CPt3D<float> u = *E->vtx[0] - *E->vtx[1];
    u.Normalize();
    float RE[9];
    AxisRotationMat(u, alpha * s, RE);
    SFUnF g;
    g.face = static_cast<int>(G - face.data());
    MatProduct(placed.rot, 3, 3, RE, 3, g.rot);
    const CPt3D<float>& S = *E->vtx[0];
    // g.trans makes the edge's first vertex S map to the same plane point under g as under placed:
    // g.rot S + g.trans = placed.rot S + placed.trans. Because the rotation axis runs along the
    // edge, the second vertex matches as well, so G hinges on the shared side.
    for (int r = 0; r < 3; ++r) {
        const float* a = placed.rot + 3 * r;
        const float* b = g.rot + 3 * r;
        g.trans[r] = (a[0] - b[0]) * S.x + (a[1] - b[1]) * S.y + (a[2] - b[2]) * S.z + placed.trans[r];
    }

    std::vector<CPt2D<float>> mapped(G->vtx.size());
    for (size_t i = 0; i < mapped.size(); ++i) mapped[i] = Map(g, G->vtx[i]);
    std::vector<CPt2D<float>>& rim = nets->back().ORim();
    // The minimum bounding box of the net's current rim together with the new face's points must
    // fit the sheet in either orientation.
    std::vector<CPt2D<float>> all(mapped);
    all.insert(all.end(), rim.begin(), rim.end());
    CPt2D<double> centre;
    CSize2D<double> size;
    double angle = 0;
    // A box that cannot be formed counts as not fitting.
    if (!MinBoundingBox(all.data(), static_cast<int>(all.size()), &centre, &size, &angle)) return;
    const double w = size.cx, hgt = size.cy;
    if (!((w <= sheet.cx && hgt <= sheet.cy) || (w <= sheet.cy && hgt <= sheet.cx))) return;

    // InsertVtx extends rim and ids in place; the holes, map entries and flags are set only after
    // it succeeds.
    std::vector<int> gids = SideIds(*G);
    if (!InsertVtx(rim, *ids, mapped, gids, folds)) return;
    AddHole(g, nets);
    // Unfold takes the lowest keys first, so smaller signed fold angles spread before larger ones.
    queue->emplace(alpha * s, g);
    (*faceToNet)[static_cast<size_t>(gOuter)] = static_cast<int>(nets->size()) - 1;
    (*placedFlags)[static_cast<size_t>(gOuter)] = true;
    ++*counter;
}

// Cuts the faces not marked outer into nets, one net per pass. Each pass seeds a net with the
// unplaced face of smallest mean edge angle and grows it in queue order until limit faces are
// added or nothing more fits. faceToNet gives each such face's net, outlineIds each net's side ids
// (-1 where a side has no edge), and folds each net's fold lines.
void CPolyMesh<float>::Unfold(int limit, const CSize2D<double>& sheet, std::vector<CRing2D<float>>* nets,
                              std::vector<int>* faceToNet, std::vector<std::vector<int>>* outlineIds,
                              std::vector<std::vector<CLine2D<float>>>* folds) const
{
    nets->clear();
    faceToNet->clear();
    outlineIds->clear();
    folds->clear();
    if (face.empty()) return;
    std::vector<size_t> outerFaces;
    for (size_t i = 0; i < face.size(); ++i)
        if (!face[i].outer) outerFaces.push_back(i);
    const size_t no = outerFaces.size();
    std::vector<bool> placed(no, false);
    faceToNet->assign(no, -1);

    // Mean of faceAngle over a face's sides; a side with no edge adds 0 but still counts in the
    // divisor.
    std::vector<double> meanAngle(no, 0);
    for (size_t o = 0; o < no; ++o) {
        const SFace& f = face[outerFaces[o]];
        double sum = 0;
        for (const SEdge* e : f.edgeOf) sum += e ? e->faceAngle : 0;
        meanAngle[o] = f.edgeOf.empty() ? 0 : sum / static_cast<double>(f.edgeOf.size());
    }

    // Every pass places its seed, so there are at most as many passes as
    // outer faces.
    for (size_t pass = 0; pass < no; ++pass) {
        // Ties keep the lowest index.
        int seed = -1;
        for (size_t o = 0; o < no; ++o)
            if (!placed[o] && (seed < 0 || meanAngle[o] < meanAngle[static_cast<size_t>(seed)]))
                seed = static_cast<int>(o);
        if (seed < 0) break;
        const SFace& f = face[outerFaces[static_cast<size_t>(seed)]];
        nets->emplace_back();
        outlineIds->push_back(SideIds(f));
        folds->emplace_back();

        SFUnF u;
        u.face = static_cast<int>(outerFaces[static_cast<size_t>(seed)]);
        std::vector<CPt2D<float>> rim;
        // The seed's outer ring is rotated into the xy plane, and u.rot is the transform that
        // AddHole and UnfoldNei then apply to its holes and neighbours.
        RotateToXY<float>(f.vtx.data(), static_cast<int>(f.vtx.size()), &rim, u.rot, nullptr);
        nets->back().SetRing(&rim);
        AddHole(u, nets);
        (*faceToNet)[static_cast<size_t>(seed)] = static_cast<int>(nets->size()) - 1;
        placed[static_cast<size_t>(seed)] = true;

        std::multimap<double, SFUnF> queue;
        // Key 0 puts the seed first. Entries are taken out by copy, so the front can be erased
        // before it is expanded.
        queue.emplace(0.0, u);
        int counter = 0;
        while (!queue.empty()) {
            const SFUnF cur = queue.begin()->second;
            queue.erase(queue.begin());
            // counter counts the faces added to this net after the seed; with limit <= 0 each net
            // holds only its seed.
            if (counter < limit) {
                const int sides = static_cast<int>(face[static_cast<size_t>(cur.face)].edgeOf.size());
                for (int j = 0; j < sides && counter < limit; ++j)
                    UnfoldNei(j, cur, sheet, &counter, &placed, &queue, nets, faceToNet, &outlineIds->back(),
                              &folds->back());
            }
            // Once the limit is reached, the rest of the queue is dropped, which ends this net.
            if (counter >= limit) queue.clear();
        }
    }
}

} // namespace VOQ
