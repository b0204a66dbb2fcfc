/*
 * Builds the triangles that cap a mesh cut along a plane, writing them as flat x, y, z float
 * triples into the upper and lower buffers. When connectors are requested, GenConnector runs first
 * and fills a loop list for each side. The cut loops are then appended to each side's list,
 * grouped into regions by GenerateRing3D, triangulated, and each triangle corner is looked up
 * again in that side's loop list. The lower side inverts the winding test, so the two caps face
 * opposite ways.
 */
#include <algorithm>
#include <cstddef>
#include <vector>

#include "voq/geometry3d/Vector3D.h"
#include "voq/mesh/GenerateRing3D.h"
#include "voq/mesh/Mesh.h"
#include "voq/region2d/Ring2D.h"

namespace VOQ {

void CMesh<float>::CloseCutPlane(bool connectors, const CPt3D<float>& normal,
                                 const std::vector<std::vector<CPt3D<float>>>& loops,
                                 std::vector<float>* upper, std::vector<float>* lower,
                                 std::vector<std::vector<float>>* keys) const
{
    // With no loops nothing is capped, no connectors are generated, and upper, lower and keys are
    // left untouched.
    if (loops.empty()) return;
    // side[0] holds the loops for the upper cap and side[1] those for the lower; both stay empty
    // unless GenConnector fills them.
    std::vector<std::vector<CPt3D<float>>> side[2];
    if (connectors) GenConnector(normal, loops, &side[0], &side[1], upper, lower, keys);

    // o flips for inward-oriented meshes, so the turn test below depends on both the side and the
    // mesh orientation.
    const double o = m_bOutward ? 1.0 : -1.0;
    std::vector<CRing2D<float>> regions;
    std::vector<std::vector<int>> lists;
    std::vector<CPt2D<int>> idx;
    for (int s = 0; s < 2; ++s) {
        std::vector<std::vector<CPt3D<float>>>& set = side[s];
        std::vector<float>* target = s == 0 ? upper : lower;
        const double e = s == 0 ? 1.0 : -1.0;
        // Appending the cut loops after any connector loops makes the indices in lists refer into
        // this combined set.
        set.insert(set.end(), loops.begin(), loops.end());
        GenerateRing3D(set, &regions, &lists);
        for (std::size_t k = 0; k < regions.size(); ++k) {
            const std::vector<int>& list = lists[k];
            // The normal of the region's first listed loop decides whether its triangles are
            // turned.
            const std::vector<CPt3D<float>>& outer = set[static_cast<std::size_t>(list[0])];
            const CPt3D<float> nn = NormalVector(outer.data(), static_cast<int>(outer.size()));
            const double dot = static_cast<double>(nn.x) * normal.x + static_cast<double>(nn.y) * normal.y +
                               static_cast<double>(nn.z) * normal.z;
            // Both sides triangulate the region as it comes and the side that
            // faces the other way turns every triangle: the two caps are then
            // mirror images even where the loops leave the plane (a path), and
            // the pieces meet on one surface.
            const bool turn = e * o * dot > 0;
            // Example: on the upper side (e = 1) of an outward mesh (o = 1), a first loop whose
            // normal has dot > 0 gives turn = true, so each triangle is emitted as corners 2, 1,
            // 0; on the lower side the same loop keeps the order 0, 1, 2.
            regions[k].TriangulateIdx(&idx);
            // The test t + 3 <= size ignores any trailing partial triple.
            for (std::size_t t = 0; t + 3 <= idx.size(); t += 3) {
                for (std::size_t c = 0; c < 3; ++c) {
                    // rv.x indexes the region's loop list and rv.y the point within that loop.
                    const CPt2D<int>& rv = idx[t + (turn ? 2 - c : c)];
                    const std::vector<CPt3D<float>>& loop =
                        set[static_cast<std::size_t>(list[static_cast<std::size_t>(rv.x)])];
                    const CPt3D<float>& p = loop[static_cast<std::size_t>(rv.y)];
                    target->push_back(p.x);
                    target->push_back(p.y);
                    target->push_back(p.z);
                }
            }
        }
    }
}

} // namespace VOQ
