#include "voq/mesh/TriangulateLoops.h"

#include "voq/geometry2d/Pt2D.h"
#include "voq/mesh/GenerateRing3D.h"
#include "voq/region2d/Ring2D.h"
#include "voq/region2d/Triangulate.h"

namespace VOQ {

template <class T>
int TriangulateLoops(const std::vector<std::vector<CPt3D<T>>>& loops, std::vector<CPt3D<T>>* corners)
{
    corners->clear();
    std::vector<CRing2D<float>> regions;
    std::vector<std::vector<int>> lists;
    SLoopTouches touches;
    // A loop alone nests alone: the points touching its sides are looked
    // for only where its triangles turn out not to cover it (most outlines
    // touch nothing, and the search costs more than that check, which a
    // clipping that used up the outline as it runs needs not even make).
    const bool alone = loops.size() == 1;
    if (alone)
        GenerateRing3D(loops, &regions, &lists);
    else
        GenerateRing3DAtTouches(loops, &regions, &lists, &touches);
    std::vector<CPt2D<int>> idx, idx2;
    for (size_t r = 0; r < regions.size(); ++r) {
        bool usedUp = false;
        TriangulateByRays(regions[r], &idx, &usedUp);
        // A point of a loop that lay inside another's side, or its own,
        // before the loops were turned and rounded now lies a little off
        // it, where the rims may cross or leave a gap that no triangles
        // cover once; with the point put into the side, the rims touch.
        bool touched = touches.inRims;
        const auto takes = [&]() { return r < touches.regions.size() && !touches.regions[r].ORim().empty(); };
        if (!touched && (alone || takes()) && !usedUp && !TrianglesCoverRegion(regions[r], idx)) {
            if (alone) {
                std::vector<CRing2D<float>> same;
                std::vector<std::vector<int>> sameLists;
                GenerateRing3DAtTouches(loops, &same, &sameLists, &touches);
            }
            if (takes()) {
                TriangulateByRays(touches.regions[r], &idx2);
                if (TrianglesCoverRegion(touches.regions[r], idx2)) {
                    idx.swap(idx2);
                    touched = true;
                }
            }
        }
        // Pair (rim, vertex): rim k is the loop at place k of the region's
        // list, the outer loop first.
        for (const CPt2D<int>& pr : idx) {
            const size_t l = static_cast<size_t>(lists[r][static_cast<size_t>(pr.x)]);
            const bool put = touched && !touches.points[l].empty();
            corners->push_back((put ? touches.points[l] : loops[l])[static_cast<size_t>(pr.y)]);
        }
    }
    return static_cast<int>(corners->size() / 3);
}

template int TriangulateLoops<float>(const std::vector<std::vector<CPt3D<float>>>&,
                                     std::vector<CPt3D<float>>*);

} // namespace VOQ
