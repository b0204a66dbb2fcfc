// Rectangles sorted into square cells, so that the ones that may hold a point
// are found without testing every one: the candidate step of containment
// searches over many outlines (nesting closed polygons, placing texts in
// parts).
#pragma once

#include <vector>

#include "voq/geometry2d/Pt2D.h"
#include "voq/geometry2d/Rect.h"

namespace VOQ {

class CRectGrid {
public:
    // Indexes rects[i] for every i whose use[i] is nonzero (every i when use
    // is null). Rectangles are taken as closed, left <= x <= right and
    // top <= y <= bottom. Cells come in levels, each coarser than the one
    // before, and a rectangle goes to the finest level where it spans few
    // cells, so that small and large ones mix without either costing much.
    // One with a non-finite or reversed side is kept apart and offered for
    // every point.
    explicit CRectGrid(const std::vector<CRect<double>>& rects, const std::vector<char>* use = nullptr);

    // Clears *out and fills it with candidates for p in ascending index: every
    // indexed rectangle whose closed area holds p is among them, others may
    // be too. A non-finite p gets every indexed rectangle.
    void Find(const CPt2D<double>& p, std::vector<int>* out) const;

private:
    struct SLevel {
        double cell = 1;
        int nx = 0, ny = 0;
        std::vector<int> start; // per cell, where its members begin in member
        std::vector<int> member;
        int CellX(double x, double x0) const;
        int CellY(double y, double y0) const;
    };
    double m_x0 = 0, m_y0 = 0; // the lowest corner, halved as the cells are
    std::vector<SLevel> m_levels;
    std::vector<int> m_apart;
    std::vector<int> m_all;
};

} // namespace VOQ
