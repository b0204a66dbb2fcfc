// The split along the plane section or along minimal surface paths.
#include <cstddef>
#include <vector>

#include "voq/mesh/GenerateRing3D.h"
#include "voq/mesh/Mesh.h"
#include "voq/region2d/Ring2D.h"

namespace VOQ {

bool CMesh<float>::Split(const CPt3D<float>& normal, const CPt3D<float>& point, bool path, bool selection,
                         const CPt3D<float>* pts, int count, std::vector<float>* first,
                         std::vector<float>* second, std::vector<std::vector<CPt3D<float>>>* loops) const
{
    first->clear();
    second->clear();
    std::vector<char> signs;
    std::vector<std::vector<int>> edges, faces;
    if (!SplitVtx_PL(normal, point, selection, pts, count, &signs, loops, &edges, &faces)) return false;

    std::vector<double> quality;
    bool done = false;
    if (path && !loops->empty() && CalcVertexQuality(&quality)) {
        std::vector<std::vector<CPt3D<float>>> paths(loops->size());
        std::vector<std::vector<int>> pathFaces(loops->size());
        std::vector<CRing2D<float>> regions;
        std::vector<std::vector<int>> groups;
        GenerateRing3D(*loops, &regions, &groups);
        bool plain = true;
        for (const std::vector<int>& g : groups) {
            if (g.size() > 1) {
                plain = false;
                break;
            }
            if (g.empty()) continue;
            const std::size_t h = static_cast<std::size_t>(g[0]);
            if (!GetMinPath(normal, quality, (*loops)[h], edges[h], &paths[h], &pathFaces[h])) {
                paths[h] = (*loops)[h];
                pathFaces[h] = faces[h];
            }
        }
        std::vector<char> pathSigns;
        if (plain && SplitVtx_QG(normal, point, paths, pathFaces, &pathSigns)) {
            // Vertices that no front reaches (a body apart from every path)
            // keep their side of the plane rather than counting as positive.
            for (std::size_t i = 0; i < pathSigns.size(); ++i)
                if (pathSigns[i] == 2) pathSigns[i] = signs[i];
            if (SplitFace(pathSigns, paths, pathFaces, first, second, nullptr)) {
                loops->swap(paths);
                done = true;
            }
        }
    }
    if (!done) {
        std::vector<int> degenerate;
        SplitFace(signs, *loops, faces, first, second, &degenerate);
        if (!degenerate.empty() && !first->empty() && !second->empty())
            DegenerateFace(signs, degenerate, first, second);
    }
    return !first->empty() && !second->empty();
}

} // namespace VOQ
