// Random grid regions for the triangulation sweeps: a staircase outline on
// a grid of 4 x 4 cells (or columns of 6 x 6 cells), sides split at whole
// numbers, with holes in the cells whose rightmost points, sides and
// corners fall on the rows and columns of the outline's and the other
// holes' points, some touching the outline or a neighbour in one point,
// some holding an island; and the sample points that check their cover.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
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

// Sample points for the cover checks, with 53 random bits a coordinate: the
// grid generator's consecutive outputs lie on few lines, and so would the
// points made of them, often enough for one to fall on a triangle's side
// through two grid points, where no triangle holds it strictly.
struct SSampler {
    std::mt19937_64 g;
    explicit SSampler(uint64_t seed) : g(seed) {}
    // Uniform in [a, b).
    double In(double a, double b) { return a + (b - a) * static_cast<double>(g() >> 11) * 0x1p-53; }
};

using Shape = std::vector<VOQ::CPt2D<float>>;

// In three cells of four, one of the shapes (a hole and its island, when it
// has one) moved by (x, y), each loop in either orientation and starting at
// any of its points, appended to *loops with depths 1 and 2.
inline void PlaceInCell(SGridRng& r, const std::vector<std::pair<Shape, Shape>>& shapes, float x, float y,
                        std::vector<Shape>* loops, std::vector<int>* depth)
{
    if (r.Below(4) == 0) return;
    const auto& [hole, island] = shapes[r.Below(static_cast<int>(shapes.size()))];
    for (int part = 0; part < 2; ++part) {
        const Shape& s = part == 0 ? hole : island;
        if (s.empty()) continue;
        Shape placed;
        for (const VOQ::CPt2D<float>& p : s) placed.emplace_back(p.x + x, p.y + y);
        if (r.Below(2)) std::reverse(placed.begin(), placed.end());
        std::rotate(placed.begin(), placed.begin() + r.Below(static_cast<int>(placed.size())), placed.end());
        loops->push_back(placed);
        depth->push_back(part + 1);
    }
}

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
        for (int j = 0; 4 * j + 4 <= height[c]; ++j) PlaceInCell(r, shapes, 4.f * c, 4.f * j, loops, depth);
}

// Fills *loops like GridRegion, on cells of 6 x 6: columns of cells whose
// bottoms and tops differ, every side split at random whole numbers, so a
// hole touching a cell's corner or the middle of its side meets the
// outline at one of its points or inside one of its sides, or meets the
// hole of the next cell there; some holes hold an island touching them.
inline void SkylineRegion(SGridRng& r, std::vector<std::vector<VOQ::CPt2D<float>>>* loops,
                          std::vector<int>* depth)
{
    using P2 = VOQ::CPt2D<float>;
    loops->clear();
    depth->clear();
    // Column c covers the cells bot[c] .. top[c] - 1 and shares at least one
    // cell side with the column before it.
    const int w = 2 + r.Below(5);
    std::vector<int> bot(w), top(w);
    for (int c = 0; c < w; ++c) do {
            bot[c] = r.Below(3);
            top[c] = bot[c] + 1 + r.Below(3);
        } while (c > 0 && std::max(bot[c], bot[c - 1]) >= std::min(top[c], top[c - 1]));
    // Corners of the outline, counter-clockwise on the y-up plane: along
    // the bottoms to the right, up the last column, along the tops back.
    std::vector<P2> corners;
    for (int c = 0; c < w; ++c) {
        corners.emplace_back(6.f * c, 6.f * bot[c]);
        corners.emplace_back(6.f * (c + 1), 6.f * bot[c]);
    }
    for (int c = w - 1; c >= 0; --c) {
        corners.emplace_back(6.f * (c + 1), 6.f * top[c]);
        corners.emplace_back(6.f * c, 6.f * top[c]);
    }
    std::vector<P2> outline;
    for (size_t k = 0; k < corners.size(); ++k) {
        const P2 a = corners[k], b = corners[(k + 1) % corners.size()];
        if (a == b) continue;
        outline.push_back(a);
        // Points at whole numbers inside the side, about one in three.
        const int len = static_cast<int>(std::abs(b.x - a.x) + std::abs(b.y - a.y));
        for (int t = 1; t < len; ++t)
            if (r.Below(3) == 0)
                outline.emplace_back(a.x + (b.x - a.x) * t / len, a.y + (b.y - a.y) * t / len);
    }
    std::rotate(outline.begin(), outline.begin() + r.Below(static_cast<int>(outline.size())), outline.end());
    if (r.Below(2)) std::reverse(outline.begin(), outline.end());
    loops->push_back(outline);
    depth->push_back(0);
    const std::vector<std::pair<Shape, Shape>> shapes = {
        {{{6, 6}, {3, 5}, {5, 3}}, {}},
        {{{6, 0}, {3, 1}, {5, 3}}, {}},
        {{{0, 6}, {2, 3}, {3, 2}}, {}},
        {{{0, 0}, {3, 1}, {1, 3}}, {}},
        {{{0, 3}, {3, 0}, {6, 3}, {3, 6}}, {}},
        {{{0, 3}, {3, 0}, {6, 3}, {3, 6}}, {{2, 2}, {4, 2}, {4, 4}, {2, 4}}},
        {{{2, 1}, {2, 5}, {6, 3}}, {}},
        {{{3, 0}, {5, 2}, {1, 2}}, {}},
        {{{0, 3}, {2, 1}, {4, 1}, {4, 3}, {4, 5}, {2, 5}}, {}},
        {{{1, 1}, {3, 1}, {5, 1}, {5, 5}, {1, 5}, {1, 3}}, {{1, 1}, {3, 2}, {2, 3}}},
        {{{1, 1}, {5, 1}, {5, 5}, {1, 5}}, {{3, 1}, {4, 3}, {2, 3}}},
        {{{3, 6}, {1, 4}, {3, 3}, {5, 4}}, {}},
    };
    for (int c = 0; c < w; ++c)
        for (int j = bot[c]; j < top[c]; ++j) PlaceInCell(r, shapes, 6.f * c, 6.f * j, loops, depth);
}

} // namespace rgtest
