/*
 * Measures how far one mesh lies from another. Each sampled vertex of this mesh is matched through
 * a KD tree to the nearest vertex of other that lies on a face. It is then measured against the
 * triangles around that vertex with DistPtPy, which uses the perpendicular foot when that foot
 * meets the polygon and the nearest edge otherwise. Per-sample distances and their squares fill
 * the caller's vectors, and the mean is returned.
 */
#include "voq/mesh/MeshDistance.h"

#include <cmath>
#include <iostream>
#include <new>
#include <vector>

#include "voq/foundation/KDTree.h"
#include "voq/geometry3d/Line3D.h"
#include "voq/geometry3d/Vector3D.h"
#include "voq/mesh/Mesh.h"

namespace VOQ {

template <class T> double DistPtPy(const CPt3D<T>& p, const CPt3D<T>* polygon, int n)
{
    // A null or empty polygon gives -1.0, a value no real distance takes; DistToMesh always passes
    // triangles, n = 3.
    if (!polygon || n < 1) return -1.0;

    // Newell's normal, each edge running from the previous corner to the
    // current one.
    double nx = 0, ny = 0, nz = 0;
    for (int i = 0; i < n; ++i) {
        const CPt3D<T>& a = polygon[i == 0 ? n - 1 : i - 1];
        const CPt3D<T>& b = polygon[i];
        nx += (double(a.y) - double(b.y)) * (double(a.z) + double(b.z));
        ny += (double(a.z) - double(b.z)) * (double(a.x) + double(b.x));
        nz += (double(a.x) - double(b.x)) * (double(a.y) + double(b.y));
    }
    const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (len != 0) {
        nx /= len;
        ny /= len;
        nz /= len;
    }

    const CPt3D<T> normal(static_cast<T>(nx), static_cast<T>(ny), static_cast<T>(nz));
    CPt3D<T> foot;
    // A positive result means the line through p along the normal meets the polygon at foot, and
    // the answer is the length p→foot.
    if (IntsecLinePy<T>(normal, p, polygon, n, &foot) > 0) {
        const double dx = double(foot.x) - double(p.x);
        const double dy = double(foot.y) - double(p.y);
        const double dz = double(foot.z) - double(p.z);
        return std::sqrt(dx * dx + dy * dy + dz * dz);
    }

    double best = 0;
    for (int j = 0; j < n; ++j) {
        // Otherwise the nearest edge decides; j + 1 wraps to 0 so the last edge closes the
        // polygon, giving edges 0-1, 1-2 and 2-0 for a triangle.
        const double d = DistPtSeg<T>(p, CLine3D<T>(polygon[j], polygon[j + 1 < n ? j + 1 : 0]), nullptr);
        if (j == 0 || d < best) best = d;
    }
    return best;
}

double CMesh<float>::DistToMesh(const CMesh& other, int step, std::vector<double>* dist,
                                std::vector<double>* dist2) const
{
    if (m_vVtx.empty() || other.m_vVtx.empty() || !dist || !dist2) return -1.0;
    if (step < 1) step = 1;

    CKDNode<float, 3>* root = nullptr;
    try {
        // Only vertices on a face can name the faces to measure against; a
        // vertex left over from a dropped triangle would give no distance.
        std::vector<SIdPt<float, 3>> pts;
        pts.reserve(other.m_vVtx.size());
        for (size_t i = 0; i < other.m_vVtx.size(); ++i) {
            const SVertex& v = other.m_vVtx[i];
            if (v.faces.empty()) continue;
            pts.push_back({static_cast<int>(i), {v.pt.x, v.pt.y, v.pt.z}});
        }
        if (pts.empty()) return -1.0;
        root = CKDNode<float, 3>::ConstructKDTree(nullptr, pts, 0, static_cast<int>(pts.size()) - 1, 0);

        const int N = static_cast<int>(m_vVtx.size());
        // Samples indices 0, step, 2·step, …; for N = 10 and step = 3, count is 4 at 0, 3, 6, 9,
        // and the last index never exceeds N - 1.
        const int count = (N - 1) / step + 1;
        dist->resize(count);
        dist2->resize(count);

        double sum = 0;
        CPt3D<float> tri[3];
        for (int k = 0; k < count; ++k) {
            const CPt3D<float>& p = m_vVtx[static_cast<size_t>(k) * step].pt;
            const float q[3] = {p.x, p.y, p.z};
            // Only the triangles around this nearest face-bearing vertex are measured, so best is
            // the least of their DistPtPy values, not a search of the whole surface.
            const SVertex& v = other.m_vVtx[root->ClosestNode(q)->m_nId];
            double best = 0;
            for (size_t f = 0; f < v.faces.size(); ++f) {
                const SFace* face = v.faces[f];
                for (int c = 0; c < 3; ++c) tri[c] = face->pVtx[c]->pt;
                const double d = DistPtPy<float>(p, tri, 3);
                if (f == 0 || d < best) best = d;
            }
            (*dist)[k] = best;
            (*dist2)[k] = best * best;
            sum += best;
        }
        // The tree is owned here and deleted on both exits; the early return above happens while
        // root is still null.
        delete root;
        return sum / count;
    } catch (const std::bad_alloc&) {
        delete root;
        std::cerr << "[CMesh::DistToMesh] Insufficient memory.\n";
        return -1.0;
    }
}

template double DistPtPy<float>(const CPt3D<float>&, const CPt3D<float>*, int);

} // namespace VOQ
