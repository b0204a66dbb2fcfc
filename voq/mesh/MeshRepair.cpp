#include <algorithm>
#include <cstddef>
#include <deque>
#include <vector>

#include "voq/geometry3d/Triangulate3D.h"
#include "voq/mesh/Mesh.h"

namespace VOQ {

namespace {

// Unused boundary edges at one vertex, ascending by boundary index; the
// cursor skips edges used since, so the lowest unused one is found without
// rescanning the whole boundary after every attachment.
struct SVtxEdges {
    std::vector<int> edges;
    std::size_t cursor = 0;
};

} // namespace

int CMesh<float>::Repair()
{
    std::vector<const SEdge*> bound;
    for (const SEdge& e : m_vEdge)
        if (e.pAcross == nullptr) bound.push_back(&e);
    if (bound.empty()) return 0;

    const SVertex* vBase = m_vVtx.data();
    auto vi = [vBase](const SVertex* v) { return static_cast<std::size_t>(v - vBase); };
    std::vector<SVtxEdges> atVtx(m_vVtx.size());
    for (std::size_t i = 0; i < bound.size(); ++i) {
        atVtx[vi(bound[i]->pStart)].edges.push_back(static_cast<int>(i));
        atVtx[vi(bound[i]->pEnd)].edges.push_back(static_cast<int>(i));
    }
    std::vector<char> used(bound.size(), 0);
    const int kNone = static_cast<int>(bound.size());
    auto lowestAt = [&](const SVertex* v) {
        SVtxEdges& list = atVtx[vi(v)];
        while (list.cursor < list.edges.size() && used[static_cast<std::size_t>(list.edges[list.cursor])])
            ++list.cursor;
        return list.cursor < list.edges.size() ? list.edges[list.cursor] : kNone;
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

    if (added.empty()) return r;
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
