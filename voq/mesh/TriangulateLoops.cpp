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
    GenerateRing3D(loops, &regions, &lists);
    std::vector<CPt2D<float>> poly;
    std::vector<CPt2D<int>> origin;
    std::vector<int> idx;
    for (size_t r = 0; r < regions.size(); ++r) {
        JoinRimsAtTouches(regions[r], &poly, &origin);
        TriangulatePolygon(poly.data(), static_cast<int>(poly.size()), &idx);
        // Pair (rim, vertex): rim k is the loop at place k of the region's
        // list, the outer loop first.
        for (int k : idx) {
            const CPt2D<int>& pr = origin[static_cast<size_t>(k)];
            corners->push_back(loops[lists[r][pr.x]][pr.y]);
        }
    }
    return static_cast<int>(corners->size() / 3);
}

template int TriangulateLoops<float>(const std::vector<std::vector<CPt3D<float>>>&,
                                     std::vector<CPt3D<float>>*);

} // namespace VOQ
