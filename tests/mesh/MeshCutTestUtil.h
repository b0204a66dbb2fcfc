// Checks shared by the repair, cap and connector tests: whether a soup or
// mesh is a closed, consistently wound surface and which way it faces.
#pragma once

#include <gtest/gtest.h>
#include <vector>

#include "MeshTestUtil.h"
#include "voq/mesh/Mesh.h"

namespace meshtest {

// Signed volume of a soup (positive when wound outward).
inline double SignedVolume(const std::vector<float>& s)
{
    double v = 0;
    for (size_t t = 0; t + 9 <= s.size(); t += 9) {
        const double a[3] = {s[t], s[t + 1], s[t + 2]}, b[3] = {s[t + 3], s[t + 4], s[t + 5]},
                     c[3] = {s[t + 6], s[t + 7], s[t + 8]};
        v += a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
             a[2] * (b[0] * c[1] - b[1] * c[0]);
    }
    return v / 6;
}

// Every edge has a face across it whose own edge runs the other way.
inline bool ClosedAndConsistent(const Mesh& m)
{
    for (const auto& e : Access::Edges(m)) {
        if (e.pAcross == nullptr) return false;
        bool opposite = false;
        for (const auto* f : e.pAcross->pEdge)
            opposite = opposite || (f->pStart == e.pEnd && f->pEnd == e.pStart);
        if (!opposite) return false;
    }
    return !Access::Edges(m).empty();
}

inline std::vector<float> ReversedSoup(std::vector<float> s)
{
    for (size_t t = 0; t + 9 <= s.size(); t += 9)
        for (int k = 0; k < 3; ++k) std::swap(s[t + 3 + k], s[t + 6 + k]);
    return s;
}

} // namespace meshtest
