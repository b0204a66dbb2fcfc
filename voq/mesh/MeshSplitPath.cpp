// The split along the plane section or along minimal surface paths.
#include <cstddef>
#include <unordered_map>
#include <vector>

#include "voq/geometry3d/Vector3D.h"
#include "voq/mesh/GenerateRing3D.h"
#include "voq/mesh/Mesh.h"
#include "voq/mesh/detail/CutTolerance.h"
#include "voq/mesh/detail/PosHash.h"
#include "voq/region2d/Ring2D.h"

namespace VOQ {

namespace {

using Loops = std::vector<std::vector<CPt3D<float>>>;

// Section points within tol of the point before them in their loop become
// that point, in every loop and in both soups, so that the cap and the
// pieces' rims still meet: two points an ulp or so apart are too close for
// the cap's triangulation, which drops the sliver between them and leaves a
// hole beside the rim. The faces they shared collapse and fall away when
// the soups are welded.
void MergeClosePoints(double tol, Loops* loops, std::vector<float>* first, std::vector<float>* second)
{
    using P = CPt3D<float>;
    std::unordered_map<P, P, detail::SPosHash, detail::SPosEq> into;
    auto target = [&into](P q) {
        for (auto it = into.find(q); it != into.end(); it = into.find(q)) q = it->second;
        return q;
    };
    for (const std::vector<P>& l : *loops) {
        for (std::size_t k = 1; k < l.size(); ++k) {
            const P a = target(l[k - 1]), b = target(l[k]);
            if (a == b || Distance(a, b) > tol) continue;
            // The closing copy of a loop's first point stays where it is.
            if (k + 1 == l.size() && l.front() == l.back())
                into.emplace(a, b);
            else
                into.emplace(b, a);
        }
    }
    if (into.empty()) return;
    for (std::vector<P>& l : *loops) {
        std::vector<P> kept;
        kept.reserve(l.size());
        for (const P& q : l) {
            const P t = target(q);
            if (kept.empty() || kept.back() != t) kept.push_back(t);
        }
        l.swap(kept);
    }
    for (std::vector<float>* soup : {first, second})
        for (std::size_t i = 0; i + 3 <= soup->size(); i += 3) {
            const P t = target(P((*soup)[i], (*soup)[i + 1], (*soup)[i + 2]));
            (*soup)[i] = t.x;
            (*soup)[i + 1] = t.y;
            (*soup)[i + 2] = t.z;
        }
}

// A path can stand in for its section loop when it closes as the loop does
// and has at least three steps between distinct points.
bool UsablePath(const std::vector<CPt3D<float>>& loop, const std::vector<CPt3D<float>>& path)
{
    auto closed = [](const std::vector<CPt3D<float>>& l) { return l.size() > 1 && l.front() == l.back(); };
    if (closed(loop) && !closed(path)) return false;
    int steps = 0;
    for (std::size_t k = 1; k < path.size() && steps < 3; ++k)
        if (!(path[k] == path[k - 1])) ++steps;
    return steps >= 3;
}

} // namespace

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
            // A path that stays open where its loop closes, or that shrank to
            // a point, leaves faces without a side and the cap without a rim.
            const std::vector<CPt3D<float>>& loop = (*loops)[h];
            if (!GetMinPath(normal, quality, loop, edges[h], &paths[h], &pathFaces[h]) ||
                !UsablePath(loop, paths[h])) {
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
                MergeClosePoints(detail::CutTolerance(m_cube), &paths, first, second);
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
        MergeClosePoints(detail::CutTolerance(m_cube), loops, first, second);
    }
    return !first->empty() && !second->empty();
}

} // namespace VOQ
