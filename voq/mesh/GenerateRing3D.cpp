#include "voq/mesh/GenerateRing3D.h"

#include <cmath>

#include "voq/geometry3d/Vector3D.h"
#include "voq/region2d/GenerateRing.h"

namespace VOQ {

void GenerateRing3D(const std::vector<std::vector<CPt3D<float>>>& loops, std::vector<CRing2D<float>>* regions,
                    std::vector<std::vector<int>>* lists)
{
    regions->clear();
    if (lists) lists->clear();
    if (loops.empty()) return;

    size_t largest = 0;
    for (size_t i = 1; i < loops.size(); ++i)
        if (loops[i].size() > loops[largest].size()) largest = i;
    const std::vector<CPt3D<float>>& big = loops[largest];
    if (big.size() < 3) return;
    const CPt3D<float> n = NormalVector(big.data(), static_cast<int>(big.size()));
    if (n.x == 0 && n.y == 0 && n.z == 0) return;

    const float ax = std::abs(n.x), ay = std::abs(n.y), az = std::abs(n.z);
    const int drop = (az >= ax && az >= ay) ? 2 : (ay >= ax ? 1 : 0);
    std::vector<std::vector<CPt2D<float>>> flat(loops.size());
    for (size_t i = 0; i < loops.size(); ++i) {
        flat[i].reserve(loops[i].size());
        for (const CPt3D<float>& p : loops[i]) {
            if (drop == 2)
                flat[i].emplace_back(p.x, p.y);
            else if (drop == 1)
                flat[i].emplace_back(p.x, p.z);
            else
                flat[i].emplace_back(p.y, p.z);
        }
    }
    GenerateRing<float>(&flat, regions, lists);
}

} // namespace VOQ
