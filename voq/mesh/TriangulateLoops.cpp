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
    std::vector<std::vector<CPt3D<T>>> points;
    GenerateRing3DAtTouches(loops, &regions, &lists, &points);
    std::vector<CPt2D<int>> idx;
    for (size_t r = 0; r < regions.size(); ++r) {
        TriangulateByRays(regions[r], &idx);
        // Pair (rim, vertex): rim k is the loop at place k of the region's
        // list, the outer loop first.
        for (const CPt2D<int>& pr : idx) corners->push_back(points[lists[r][pr.x]][pr.y]);
    }
    return static_cast<int>(corners->size() / 3);
}

template int TriangulateLoops<float>(const std::vector<std::vector<CPt3D<float>>>&,
                                     std::vector<CPt3D<float>>*);

} // namespace VOQ
