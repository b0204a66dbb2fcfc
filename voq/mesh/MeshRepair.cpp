#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <iostream>
#include <new>
#include <vector>

#include "voq/geometry3d/Triangulate3D.h"
#include "voq/mesh/Mesh.h"

namespace VOQ {

int CMesh<float>::Repair()
{
    std::vector<const SEdge*> bound;
    for (const SEdge& e : m_vEdge)
        if (e.pAcross == nullptr) bound.push_back(&e);
    if (bound.empty()) return 0;

    // The boundary edges at each vertex, as (vertex, edge) pairs sorted by
    // vertex, then edge: a vertex's run lists its edges in ascending order,
    // and the run's first entry keeps a cursor past the edges used since,
    // so the lowest unused one is found without rescanning the boundary
    // after every attachment (and without a list for every vertex of the
    // mesh, of which few lie on a hole).
    const SVertex* vBase = m_vVtx.data();
    std::vector<std::uint64_t> inc;
    inc.reserve(2 * bound.size());
    for (std::size_t i = 0; i < bound.size(); ++i) {
        inc.push_back(static_cast<std::uint64_t>(bound[i]->pStart - vBase) << 32 | i);
        inc.push_back(static_cast<std::uint64_t>(bound[i]->pEnd - vBase) << 32 | i);
    }
    std::sort(inc.begin(), inc.end());
    std::vector<std::uint32_t> cursor(inc.size());
    for (std::size_t k = 0; k < inc.size(); ++k) cursor[k] = static_cast<std::uint32_t>(k);
    std::vector<char> used(bound.size(), 0);
    const int kNone = static_cast<int>(bound.size());
    auto lowestAt = [&](const SVertex* v) {
        const std::uint64_t key = static_cast<std::uint64_t>(v - vBase);
        const std::size_t first =
            static_cast<std::size_t>(std::lower_bound(inc.begin(), inc.end(), key << 32) - inc.begin());
        if (first == inc.size() || (inc[first] >> 32) != key) return kNone;
        std::size_t k = cursor[first];
        while (k < inc.size() && (inc[k] >> 32) == key && used[static_cast<std::uint32_t>(inc[k])]) ++k;
        cursor[first] = static_cast<std::uint32_t>(k);
        return k < inc.size() && (inc[k] >> 32) == key ? static_cast<int>(static_cast<std::uint32_t>(inc[k]))
                                                       : kNone;
    };

    int r = 0;
    std::vector<CPt3D<float>> added, poly, tris;
    std::deque<const SVertex*> chain;
    std::size_t lowest = 0; // every boundary edge below it is used
    for (;;) {
        int next;
        if (chain.empty()) {
            while (lowest < bound.size() && used[lowest]) ++lowest;
            if (lowest == bound.size()) break;
            next = static_cast<int>(lowest);
        } else {
            next = std::min(lowestAt(chain.back()), lowestAt(chain.front()));
            if (next == kNone) {
                // A path that cannot be walked back to its start.
                r = 2;
                chain.clear();
                continue;
            }
        }
        const SEdge* e = bound[static_cast<std::size_t>(next)];
        used[static_cast<std::size_t>(next)] = 1;
        if (chain.empty()) {
            chain.push_back(e->pStart);
            chain.push_back(e->pEnd);
        } else if (e->pStart == chain.back()) {
            chain.push_back(e->pEnd);
        } else if (e->pEnd == chain.back()) {
            chain.push_back(e->pStart);
        } else if (e->pStart == chain.front()) {
            chain.push_front(e->pEnd);
        } else {
            chain.push_front(e->pStart);
        }
        if (chain.front() != chain.back()) continue;

        chain.pop_back();
        if (chain.size() >= 3) {
            poly.clear();
            for (auto it = chain.rbegin(); it != chain.rend(); ++it) poly.push_back((*it)->pt);
            if (TriangulatePolygon<float>(poly.data(), static_cast<int>(poly.size()), &tris) > 0)
                added.insert(added.end(), tris.begin(), tris.end());
            else
                r = 2;
        } else {
            r = 2;
        }
        chain.clear();
    }

    // Rebuilding from a soup welds and sorts every corner again. On a mesh whose
    // vertices are already what that welding makes of them (finite, strictly
    // ascending in (z, y, x), so no two share a position) and whose triangles
    // all sit on its vertices, the welding gives back the same vertices (less
    // those no triangle uses) and each corner its own vertex: the faces can be
    // linked straight from vertex indices, with the same result as the full
    // rebuild, bit for bit.
    enum class ERebuild { Done, Failed, NotWelded };
    auto rebuildWelded = [this](const std::vector<CPt3D<float>>& added) {
        const std::size_t nVtx = m_vVtx.size();
        for (std::size_t i = 0; i < nVtx; ++i) {
            const CPt3D<float>& p = m_vVtx[i].pt;
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return ERebuild::NotWelded;
            if (i > 0 && !(m_vVtx[i - 1].pt < p)) return ERebuild::NotWelded;
        }
        const SVertex* base = m_vVtx.data();
        bool filling = false;
        try {
            std::vector<std::uint32_t> tri;
            tri.reserve(3 * m_vFace.size() + added.size());
            for (const SFace& f : m_vFace)
                for (int k = 0; k < 3; ++k) tri.push_back(static_cast<std::uint32_t>(f.pVtx[k] - base));
            for (const CPt3D<float>& p : added) {
                const SVertex* v = std::lower_bound(
                    base, base + nVtx, p, [](const SVertex& a, const CPt3D<float>& b) { return a < b; });
                if (v == base + nVtx || !(v->pt == p)) return ERebuild::NotWelded;
                tri.push_back(static_cast<std::uint32_t>(v - base));
            }
            // Vertices that no corner names drop out, as they would in the
            // welding; the others keep their order.
            std::vector<std::uint32_t> rank(nVtx, 0);
            for (std::uint32_t v : tri) rank[v] = 1;
            std::uint32_t kept = 0;
            for (std::uint32_t& k : rank) k = k ? kept++ : 0xFFFFFFFFu;
            // Triangles that lose a corner to another collapse and go.
            std::size_t w = 0;
            for (std::size_t t = 0; t + 2 < tri.size(); t += 3) {
                const std::uint32_t a = tri[t], b = tri[t + 1], c = tri[t + 2];
                if (a == b || b == c || c == a) continue;
                tri[w++] = a;
                tri[w++] = b;
                tri[w++] = c;
            }
            tri.resize(w);
            if (tri.empty()) {
                Clear();
                return ERebuild::Failed;
            }
            if (kept != nVtx) {
                for (std::uint32_t& v : tri) v = rank[v];
                std::size_t to = 0;
                for (std::size_t i = 0; i < nVtx; ++i)
                    if (rank[i] != 0xFFFFFFFFu) m_vVtx[to++].pt = m_vVtx[i].pt;
                m_vVtx.resize(kept);
            }
            for (SVertex& v : m_vVtx) {
                v.color = SColor();
                v.faces = CFaceList();
            }
            std::vector<SEdge>().swap(m_vEdge);
            std::vector<SFace>().swap(m_vFace);
            std::vector<SFace*>().swap(m_vVtxFace);
            LinkFaces(&tri, &filling);
        } catch (const std::bad_alloc&) {
            if (!filling) std::cerr << "[CMesh::SetMesh] Insufficient memory.\n";
            Clear();
            return ERebuild::Failed;
        }
        m_bColor = false;
        m_conn = SConnectorSettings();
        m_bOutward = IsNormalOutward();
        CalcBoundingCube();
        return ERebuild::Done;
    };

    if (added.empty()) return r;
    switch (rebuildWelded(added)) {
    case ERebuild::Done: return r != 0 ? r : 1;
    case ERebuild::Failed: return -1;
    case ERebuild::NotWelded: break;
    }
    std::vector<CPt3D<float>> corners;
    GetTriVtx(&corners);
    corners.insert(corners.end(), added.begin(), added.end());
    std::vector<float> soup;
    soup.reserve(corners.size() * 3);
    for (const CPt3D<float>& p : corners) {
        soup.push_back(p.x);
        soup.push_back(p.y);
        soup.push_back(p.z);
    }
    if (!SetMesh(soup.data(), static_cast<int>(soup.size()), nullptr)) return -1;
    return r != 0 ? r : 1;
}

} // namespace VOQ
