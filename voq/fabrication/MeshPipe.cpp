// CMesh<float>::ExportPipe and ExportQuadPipe: the mesh's wireframe as a
// strut model.
#include <algorithm>
#include <cmath>
#include <new>

#include "voq/fabrication/PipeMesh.h"
#include "voq/geometry3d/Vector3D.h"
#include "voq/mesh/Mesh.h"

namespace VOQ {

namespace {

// Target corner angle for the quad score below: a corner of exactly a right angle adds nothing to
// it.
constexpr double kHalfPi = 1.57079632679489661923;

} // namespace

bool CMesh<float>::ExportPipe(CPipeMesh<float>* pipe) const
{
    pipe->Clear();
    try {
        std::vector<CPt3D<float>> pts;
        // Fails when GetVtx yields no points; the pipe stays cleared.
        if (GetVtx(&pts) == 0) return false;
        pipe->InitVtx(pts);
        const SVertex* base = m_vVtx.data();
        for (size_t i = 0; i < m_vEdge.size(); ++i) {
            const SEdge& e = m_vEdge[i];
            // Only an edge equal to the one just before it is skipped, so repeated edges collapse
            // only where they sit next to each other in m_vEdge.
            if (i > 0 && !(e != m_vEdge[i - 1])) continue;
            // Endpoint indices are the pointer offsets of pStart and pEnd from the start of
            // m_vVtx.
            pipe->AddEdge(static_cast<int>(e.pStart - base), static_cast<int>(e.pEnd - base));
        }
    } catch (const std::bad_alloc&) {
        // On allocation failure the pipe may hold a partial result, but false is returned.
        return false;
    }
    return true;
}

bool CMesh<float>::ExportQuadPipe(CPipeMesh<float>* pipe) const
{
    pipe->Clear();
    try {
        std::vector<CPt3D<float>> pts;
        // A mesh without faces fails here too, since pairing works on faces.
        if (m_vFace.empty() || GetVtx(&pts) == 0) return false;
        pipe->InitVtx(pts);

        const SFace* fbase = m_vFace.data();
        const SVertex* vbase = m_vVtx.data();
        const size_t nf = m_vFace.size();
        std::vector<CPt3D<float>> normal(nf);
        for (size_t i = 0; i < nf; ++i) {
            const SFace& f = m_vFace[i];
            // Face normal from the cross product of the two edges leaving vertex 0, so it follows
            // the face's winding.
            CPt3D<float> n = CrossProduct(f.pVtx[1]->pt - f.pVtx[0]->pt, f.pVtx[2]->pt - f.pVtx[0]->pt);
            n.Normalize();
            normal[i] = n;
        }
        // A face is marked once it is visited or has been taken as another face's partner, so each
        // face joins at most one pair.
        std::vector<char> marked(nf, 0);
        std::vector<const SEdge*> work;
        // An unpaired face pushes 3 edges and a pair pushes 4 for two faces, so 3 per face is an
        // upper bound.
        work.reserve(nf * 3);

        // Pairing is greedy in face order: an earlier face takes its best free neighbour first.
        for (size_t fi = 0; fi < nf; ++fi) {
            if (marked[fi]) continue;
            marked[fi] = 1;
            const SFace& f = m_vFace[fi];
            int bestJ = -1, bestK = -1;
            const SFace* bestG = nullptr;
            double bestScore = 0;
            for (int j = 0; j < 3; ++j) {
                // pAcross is the face on the other side of edge j; a null value is skipped.
                const SFace* g = f.pEdge[j]->pAcross;
                if (!g) continue;
                const size_t gi = static_cast<size_t>(g - fbase);
                if (marked[gi]) continue;
                const CPt3D<float>& n0 = normal[fi];
                const CPt3D<float>& n1 = normal[gi];
                const float dot = n0.x * n1.x + n0.y * n1.y + n0.z * n1.z;
                // Only nearly parallel normals pass; faces of opposite winding give a dot near -1
                // and are rejected.
                if (dot < 0.9999f) continue;
                // k is the index of the shared edge in g; if neither edge 0 nor edge 1 matches,
                // edge 2 is assumed.
                const int k = *g->pEdge[0] == *f.pEdge[j] ? 0 : (*g->pEdge[1] == *f.pEdge[j] ? 1 : 2);
                // p and q are the vertices of f and g opposite the shared edge.
                const CPt3D<float>& p = f.pVtx[(j + 2) % 3]->pt;
                const CPt3D<float>& q = g->pVtx[(k + 2) % 3]->pt;
                const CPt3D<float>& fj = f.pVtx[j]->pt;
                const CPt3D<float>& fj1 = f.pVtx[(j + 1) % 3]->pt;
                const CPt3D<float>& gk = g->pVtx[k]->pt;
                const CPt3D<float>& gk1 = g->pVtx[(k + 1) % 3]->pt;
                // Sums how far four quad corners are from right angles: at p and q, and at fj and
                // gk, each measured between p and q. A square cut along its diagonal scores 0.
                const double score =
                    std::abs(Angle(fj - p, fj1 - p) - kHalfPi) + std::abs(Angle(gk - q, gk1 - q) - kHalfPi) +
                    std::abs(Angle(q - fj, p - fj) - kHalfPi) + std::abs(Angle(p - gk, q - gk) - kHalfPi);
                // The first admissible neighbour is taken, then replaced only by a strictly lower
                // score, so ties keep the lower j.
                if (!bestG || score < bestScore) {
                    bestG = g;
                    bestJ = j;
                    bestK = k;
                    bestScore = score;
                }
            }
            if (!bestG) {
                for (int j = 0; j < 3; ++j) work.push_back(f.pEdge[j]);
            } else {
                // The shared edge (bestJ in f, bestK in g) is the diagonal and is left out; the
                // two other edges of each face form the quad.
                work.push_back(f.pEdge[(bestJ + 1) % 3]);
                work.push_back(f.pEdge[(bestJ + 2) % 3]);
                work.push_back(bestG->pEdge[(bestK + 1) % 3]);
                work.push_back(bestG->pEdge[(bestK + 2) % 3]);
                marked[static_cast<size_t>(bestG - fbase)] = 1;
            }
        }

        // Key is the unordered pair of vertex offsets, so an edge stored in opposite directions by
        // its two faces gets the same key.
        auto key = [vbase](const SEdge* e) {
            const long a = e->pStart - vbase, b = e->pEnd - vbase;
            return std::make_pair(std::min(a, b), std::max(a, b));
        };
        // Sorting puts edges with the same key next to each other, so that the adjacent-duplicate
        // check below can drop them.
        std::sort(work.begin(), work.end(), [&](const SEdge* x, const SEdge* y) { return key(x) < key(y); });
        for (size_t i = 0; i < work.size(); ++i) {
            if (i > 0 && !(*work[i] != *work[i - 1])) continue;
            pipe->AddEdge(static_cast<int>(work[i]->pStart - vbase), static_cast<int>(work[i]->pEnd - vbase));
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

} // namespace VOQ
