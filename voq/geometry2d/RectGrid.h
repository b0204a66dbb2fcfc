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
    // Only cells that hold something are stored, so a dense cluster far from
    // the other rectangles keeps cells of its own size. One with a
    // non-finite or reversed side is kept apart and offered for every point.
    explicit CRectGrid(const std::vector<CRect<double>>& rects, const std::vector<char>* use = nullptr);

    // Clears *out and fills it with candidates for p in ascending index: every
    // indexed rectangle whose closed area holds p is among them, others may
    // be too. A non-finite p gets every indexed rectangle.
    void Find(const CPt2D<double>& p, std::vector<int>* out) const;
    // The steps a Find of a finite point reads besides its candidates: a
    // halving search of the cells at each level that holds rectangles (for
    // a work budget: rectangles of hundreds of sizes, each 4 times the
    // last, make as many levels).
    double FindSteps() const { return m_findSteps; }

private:
    struct SEntry {
        int level;
        long long y, x; // cell
        int index;
    };
    std::vector<SEntry> m_entries; // by level, cell, index
    std::vector<int> m_levels;     // the levels that hold rectangles, ascending
    double m_cell0 = 1;            // cell side of level 0, on halved coordinates
    std::vector<int> m_apart;
    std::vector<int> m_all;
    double m_findSteps = 0;
};

} // namespace VOQ
