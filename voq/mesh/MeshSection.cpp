// Plane sections of a mesh (IntsecPlane, TrackIntsec) and the regular point
// cloud made of horizontal sections (GetRegPtc).
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <new>
#include <unordered_set>

#include "voq/geometry3d/Line3D.h"
#include "voq/geometry3d/Vector3D.h"
#include "voq/mesh/Mesh.h"
#include "voq/mesh/detail/PosHash.h"
#include "voq/mesh/detail/Resample.h"

namespace VOQ {

namespace {

using Loop = std::vector<CPt3D<float>>;

// Exact positions: the "already in a loop" test of the section without a
// scan over every loop found so far.
using detail::SPosEq;
using detail::SPosHash;

template <class V> void ReverseIf(V* v)
{
    if (v) std::reverse(v->begin(), v->end());
}

using SEdge = CMesh<float>::SEdge;

// The edge record of the neighbouring face across the same side: paired
// edges sit next to each other in the sorted edge vector and point at each
// other's faces.
const SEdge* TwinEdge(const std::vector<SEdge>& all, const SEdge* e)
{
    const SEdge* first = all.data();
    const SEdge* last = first + all.size();
    for (const SEdge* o : {e + 1, e - 1}) {
        if (o < first || o >= last) continue;
        if (*o == *e && e->pAcross == o->pFace && o->pAcross == e->pFace) return o;
    }
    return nullptr;
}

// The crossing code of IntsecSegPl for edge e and the plane (n, p); with
// sides, the code follows the flags of the edge's two vertices and only a
// proper crossing is computed (as IntsecSegPl computes it).
int EdgeCrossing(const SEdge& e, const CPt3D<float>& n, const CPt3D<float>& p, const std::vector<char>* sides,
                 const CMesh<float>::SVertex* base, CPt3D<float>* out)
{
    if (sides == nullptr) return IntsecSegPl(CLine3D<float>(e.pStart->pt, e.pEnd->pt), n, p, out);
    if (e.pStart->pt == e.pEnd->pt) return -2;
    const char a = (*sides)[static_cast<size_t>(e.pStart - base)];
    const char b = (*sides)[static_cast<size_t>(e.pEnd - base)];
    if (a == 0 && b == 0) return -1;
    if (a == 0) {
        *out = e.pStart->pt;
        return 3;
    }
    if (b == 0) {
        *out = e.pEnd->pt;
        return 5;
    }
    if (a == b) return 0;
    return IntsecLinePl(e.pEnd->pt - e.pStart->pt, e.pStart->pt, n, p, out);
}

} // namespace

int CMesh<float>::TrackIntsec(const CPt3D<float>& n, const CPt3D<float>& p, const CPt3D<float>& start,
                              const SEdge* startEdge, std::vector<char>* visited,
                              std::vector<CPt3D<float>>* pts, std::vector<int>* edges,
                              std::vector<int>* faces) const
{
    return TrackIntsecSides(n, p, nullptr, start, startEdge, visited, pts, edges, faces);
}

int CMesh<float>::TrackIntsecSides(const CPt3D<float>& n, const CPt3D<float>& p,
                                   const std::vector<char>* sides, const CPt3D<float>& start,
                                   const SEdge* startEdge, std::vector<char>* visited,
                                   std::vector<CPt3D<float>>* pts, std::vector<int>* edges,
                                   std::vector<int>* faces) const
{
    const SEdge* base = m_vEdge.data();
    auto edgeIndex = [&](const SEdge* e) { return static_cast<int>(e - base); };
    auto faceIndex = [&](const SFace* f) { return static_cast<int>(f - m_vFace.data()); };

    pts->assign(1, start);
    if (edges) edges->assign(1, edgeIndex(startEdge));
    if (faces) faces->clear();

    // One pass: walks from face to face until the section leaves the mesh,
    // returns to the start edge or closes on its first point. Returns true
    // when it left through the start edge from the face across it.
    auto pass = [&](const SFace* face) {
        const SEdge* entering = startEdge;
        while (face != nullptr) {
            const SEdge* exit = nullptr;
            for (int k = 0; k < 3; ++k) {
                const SEdge* e = face->pEdge[k];
                if (e == nullptr || *e == *entering) continue;
                const int ei = edgeIndex(e);
                if ((*visited)[static_cast<size_t>(ei)] == 1) continue;
                CPt3D<float> x;
                const int code = EdgeCrossing(*e, n, p, sides, m_vVtx.data(), &x);
                if (code <= 0) continue;
                (*visited)[static_cast<size_t>(ei)] = 1;
                if (const SEdge* twin = TwinEdge(m_vEdge, e))
                    (*visited)[static_cast<size_t>(edgeIndex(twin))] = 1;
                if (x == pts->back()) {
                    exit = e;
                    continue;
                }
                pts->push_back(x);
                if (edges) edges->push_back(ei);
                if (faces) faces->push_back(faceIndex(face));
                exit = e;
                // A crossing at a vertex on the mesh's rim may still leave
                // through another edge of this face.
                if (code == 1 || e->pAcross != nullptr) break;
            }
            if (exit == nullptr) return false;
            if (*exit == *startEdge) return face == startEdge->pAcross;
            if (pts->size() >= 2 && pts->front() == pts->back()) return false;
            entering = exit;
            face = exit->pAcross;
        }
        return false;
    };

    const bool closed = pass(startEdge->pFace);
    if (closed && pts->size() >= 2) {
        // Arrived through the start edge's far face: a closed loop. The last
        // crossing was computed on the twin record; the first point is the
        // one to repeat exactly.
        pts->back() = pts->front();
        return static_cast<int>(pts->size());
    }
    if (pts->size() >= 2 && pts->front() == pts->back()) return static_cast<int>(pts->size());

    ReverseIf(pts);
    ReverseIf(edges);
    ReverseIf(faces);
    pass(startEdge->pAcross);
    return static_cast<int>(pts->size());
}

int CMesh<float>::IntsecPlane(const CPt3D<float>& n, const CPt3D<float>& p, std::vector<Loop>* loops,
                              std::vector<std::vector<int>>* edges,
                              std::vector<std::vector<int>>* faces) const
{
    return IntsecPlaneSides(n, p, nullptr, loops, edges, faces);
}

int CMesh<float>::IntsecPlaneSides(const CPt3D<float>& n, const CPt3D<float>& p,
                                   const std::vector<char>* sides, std::vector<Loop>* loops,
                                   std::vector<std::vector<int>>* edges,
                                   std::vector<std::vector<int>>* faces) const
{
    loops->clear();
    if (edges) edges->clear();
    if (faces) faces->clear();
    if (m_vVtx.empty() || (n.x == 0 && n.y == 0 && n.z == 0)) return 0;

    const size_t nEdge = m_vEdge.size();
    std::vector<char> mark(nEdge, 0);

    // Edges wholly on one side, by the sides or along a coordinate axis, are
    // settled before the walk.
    const int axis = (n.y == 0 && n.z == 0)   ? 0
                     : (n.x == 0 && n.z == 0) ? 1
                     : (n.x == 0 && n.y == 0) ? 2
                                              : -1;
    if (sides != nullptr) {
        const SVertex* base = m_vVtx.data();
        for (size_t i = 0; i < nEdge; ++i) {
            const SEdge& e = m_vEdge[i];
            if ((*sides)[static_cast<size_t>(e.pStart - base)] *
                    (*sides)[static_cast<size_t>(e.pEnd - base)] >
                0)
                mark[i] = 1;
        }
    } else if (axis >= 0) {
        auto c = [axis](const CPt3D<float>& v) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); };
        const double pc = c(p);
        for (size_t i = 0; i < nEdge; ++i) {
            const SEdge& e = m_vEdge[i];
            if ((c(e.pEnd->pt) - pc) * (c(e.pStart->pt) - pc) > 0) mark[i] = 1;
        }
    }

    std::unordered_set<CPt3D<float>, SPosHash, SPosEq> found;
    for (size_t i = 0; i < nEdge; ++i) {
        if (mark[i] == 1) continue;
        const SEdge& e = m_vEdge[i];
        if (i + 1 < nEdge && m_vEdge[i + 1] == e) continue;
        CPt3D<float> x;
        if (EdgeCrossing(e, n, p, sides, m_vVtx.data(), &x) < 1) continue;
        if (found.count(x) != 0) continue;

        loops->emplace_back();
        if (edges) edges->emplace_back();
        if (faces) faces->emplace_back();
        const int count =
            TrackIntsecSides(n, p, sides, x, &e, &mark, &loops->back(), edges ? &edges->back() : nullptr,
                             faces ? &faces->back() : nullptr);
        if (count < 2) {
            loops->pop_back();
            if (edges) edges->pop_back();
            if (faces) faces->pop_back();
            continue;
        }
        found.insert(loops->back().begin(), loops->back().end());
    }

    // Every loop turns as the first loop that has an area.
    bool haveRef = false;
    CPt3D<float> ref;
    for (size_t k = 0; k < loops->size(); ++k) {
        Loop& loop = (*loops)[k];
        if (loop.size() < 3) continue;
        const CPt3D<float> nk = NormalVector(loop.data(), static_cast<int>(loop.size()));
        if (!haveRef) {
            ref = nk;
            haveRef = true;
            continue;
        }
        const float dot = nk.x * ref.x + nk.y * ref.y + nk.z * ref.z;
        if (dot < 0) {
            std::reverse(loop.begin(), loop.end());
            if (edges) ReverseIf(&(*edges)[k]);
            if (faces) ReverseIf(&(*faces)[k]);
        }
    }
    return static_cast<int>(loops->size());
}

int CMesh<float>::GetRegPtc(float d, std::vector<CPt3D<float>>* out) const
{
    out->clear();
    if (!(d > 0) || !std::isfinite(d) || m_vVtx.empty()) return 0;
    auto fail = [out]() {
        std::cerr << "[CMesh::GetRegPtc] Insufficient memory.\n";
        out->clear();
        out->shrink_to_fit();
        return 0;
    };

    // Heights come from an integer plane index, so a spacing tiny against
    // the coordinates still ends; every plane adds at least one point, so
    // more planes than an int can count cannot succeed.
    const double dd = d;
    const double first = m_cube.front + dd / 10, last = m_cube.back - dd / 10;
    if (!(first <= last)) return 0;
    const double planes = std::floor((last - first) / dd) + 1;
    if (planes > static_cast<double>(INT_MAX)) return fail();

    try {
        std::vector<Loop> loops;
        std::vector<CPt3D<float>> samples;
        for (long long k = 0;; ++k) {
            const double z = first + static_cast<double>(k) * dd;
            if (z > last) break;
            IntsecPlane(CPt3D<float>(0, 0, 1), CPt3D<float>(0, 0, static_cast<float>(z)), &loops, nullptr,
                        nullptr);
            for (const Loop& loop : loops) {
                const int m =
                    detail::ResamplePolyline(loop.data(), static_cast<int>(loop.size()), true, &samples, dd);
                if (m < 0 || static_cast<long long>(out->size()) + m > INT_MAX) return fail();
                out->insert(out->end(), samples.begin(), samples.end());
            }
        }
    } catch (const std::bad_alloc&) {
        return fail();
    }
    return static_cast<int>(out->size());
}

} // namespace VOQ
