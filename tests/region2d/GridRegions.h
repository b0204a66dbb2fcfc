// Random grid regions for the triangulation sweeps: a staircase outline on
// a grid of 4 x 4 cells, sides split at whole numbers, with holes in the
// cells whose rightmost points, sides and corners fall on the rows and
// columns of the outline's and the other holes' points, some touching the
// outline or a neighbour in one point, some holding an island.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "voq/geometry2d/Pt2D.h"

namespace rgtest {

struct SGridRng {
    uint32_t s;
    uint32_t Next()
    {
        s = s * 1664525u + 1013904223u;
        return s >> 8;
    }
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }
};

// Fills *loops with the outline first, then holes and islands; *depth gets
// 0 for the outline, 1 for a hole, 2 for an island (which follows its hole).
inline void GridRegion(SGridRng& r, std::vector<std::vector<VOQ::CPt2D<float>>>* loops,
                       std::vector<int>* depth)
{
    using P2 = VOQ::CPt2D<float>;
    loops->clear();
    depth->clear();
    const int w = 2 + r.Below(6);
    std::vector<int> height(w);
    for (int& h : height) h = 4 * (1 + r.Below(3)) + (r.Below(3) == 0 ? 2 : 0);
    std::vector<P2> outline;
    for (int x = 0; x < 4 * w; x += 1 + r.Below(4)) outline.emplace_back(float(x), 0.f);
    for (int c = w - 1; c >= 0; --c) {
        outline.emplace_back(4.f * (c + 1), 0.f + (c == w - 1 ? 0 : height[c + 1]));
        outline.emplace_back(4.f * (c + 1), float(height[c]));
        if (r.Below(2)) outline.emplace_back(4.f * c + 2, float(height[c]));
    }
    outline.emplace_back(0.f, float(height[0]));
    // Drop repeats of the previous point from the construction.
    std::vector<P2> clean;
    for (const P2& p : outline)
        if (clean.empty() || !(clean.back() == p)) clean.push_back(p);
    if (clean.back() == clean.front()) clean.pop_back();
    if (r.Below(2)) std::reverse(clean.begin(), clean.end());
    loops->push_back(clean);
    depth->push_back(0);
    using Shape = std::vector<P2>;
    const std::vector<std::pair<Shape, Shape>> shapes = {
        {{{1, 1}, {3, 1}, {3, 3}, {1, 3}}, {}},
        {{{2, 0}, {4, 2}, {2, 4}, {0, 2}}, {}},
        {{{1, 1}, {3, 2}, {1, 3}}, {}},
        {{{1, 1}, {3, 1}, {3, 3}}, {}},
        {{{1, 1}, {2, 1}, {3, 1}, {3, 2}, {3, 3}, {1, 3}}, {}},
        {{{0.5f, 0.5f}, {3.5f, 0.5f}, {3.5f, 3.5f}, {0.5f, 3.5f}}, {{1, 1}, {3, 1}, {3, 3}, {1, 3}}},
        {{{0, 0}, {2, 1}, {1, 2}}, {}},
        {{{4, 4}, {2, 3}, {3, 2}}, {}},
        {{{1, 2}, {3, 2}, {3, 2}, {2, 3}}, {}},
        {{{0, 1}, {3, 0}, {1, 2}}, {}},
        {{{1, 3}, {2, 2}, {3, 4}}, {}},
        {{{4, 0}, {3, 2}, {2, 1}}, {}},
    };
    for (int c = 0; c < w; ++c)
        for (int j = 0; 4 * j + 4 <= height[c]; ++j) {
            if (r.Below(4) == 0) continue;
            const auto& [hole, island] = shapes[r.Below(static_cast<int>(shapes.size()))];
            for (int part = 0; part < 2; ++part) {
                const Shape& s = part == 0 ? hole : island;
                if (s.empty()) continue;
                Shape placed;
                for (const P2& p : s) placed.emplace_back(p.x + 4 * c, p.y + 4 * j);
                if (r.Below(2)) std::reverse(placed.begin(), placed.end());
                std::rotate(placed.begin(), placed.begin() + r.Below(static_cast<int>(placed.size())),
                            placed.end());
                loops->push_back(placed);
                depth->push_back(part + 1);
            }
        }
}

} // namespace rgtest
