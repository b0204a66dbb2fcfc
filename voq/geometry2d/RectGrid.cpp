#include "voq/geometry2d/RectGrid.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace VOQ {

namespace {

// A rectangle goes to the finest level where it spans at most this many
// cells; each level's cells are kGrowth times as wide as the previous ones.
constexpr double kMaxSpan = 16;
constexpr double kGrowth = 4;
constexpr int kMaxLevels = 24;

bool Indexable(const CRect<double>& r)
{
    return std::isfinite(r.left) && std::isfinite(r.top) && std::isfinite(r.right) &&
           std::isfinite(r.bottom) && r.left <= r.right && r.top <= r.bottom;
}

// The grid works on halved coordinates: their differences never overflow,
// even for rectangles spanning more than the largest double, so the extent
// and the cell counts stay finite.
double Half(double v) { return v * 0.5; }

} // namespace

// Cell of a coordinate, clamped to the level. Halving, subtraction and
// division by a positive cell are monotone in floating point, so a
// coordinate between a rectangle's sides falls in a cell between theirs.
int CRectGrid::SLevel::CellX(double x, double x0) const
{
    const double c = std::floor((Half(x) - x0) / cell);
    return c >= 0 ? (c < nx - 1 ? static_cast<int>(c) : nx - 1) : 0;
}

int CRectGrid::SLevel::CellY(double y, double y0) const
{
    const double c = std::floor((Half(y) - y0) / cell);
    return c >= 0 ? (c < ny - 1 ? static_cast<int>(c) : ny - 1) : 0;
}

CRectGrid::CRectGrid(const std::vector<CRect<double>>& rects, const std::vector<char>* use)
{
    std::vector<int> grid;
    double x1 = 0, y1 = 0;
    std::vector<double> dims;
    for (size_t i = 0; i < rects.size(); ++i) {
        if (use && !(*use)[i]) continue;
        m_all.push_back(static_cast<int>(i));
        const CRect<double>& r = rects[i];
        if (!Indexable(r)) {
            m_apart.push_back(static_cast<int>(i));
            continue;
        }
        if (grid.empty()) {
            m_x0 = Half(r.left), m_y0 = Half(r.top), x1 = Half(r.right), y1 = Half(r.bottom);
        } else {
            m_x0 = std::min(m_x0, Half(r.left)), m_y0 = std::min(m_y0, Half(r.top));
            x1 = std::max(x1, Half(r.right)), y1 = std::max(y1, Half(r.bottom));
        }
        grid.push_back(static_cast<int>(i));
        dims.push_back(std::max(Half(r.right) - Half(r.left), Half(r.bottom) - Half(r.top)));
    }
    if (grid.empty()) return;

    // The finest cells about the size of the median rectangle, but never more
    // cells than a few per rectangle.
    std::nth_element(dims.begin(), dims.begin() + static_cast<std::ptrdiff_t>(dims.size() / 2), dims.end());
    const double w = x1 - m_x0, h = y1 - m_y0, extent = std::max(w, h);
    double cell = dims[dims.size() / 2];
    if (!(cell > 0) || !std::isfinite(cell)) cell = extent / std::sqrt(static_cast<double>(grid.size()));
    if (!(cell > 0) || !std::isfinite(cell)) cell = 1;
    const double maxCells = 4.0 * static_cast<double>(grid.size()) + 16;
    while ((std::floor(w / cell) + 1) * (std::floor(h / cell) + 1) > maxCells) cell *= 2;

    // Each rectangle's level and cell span; the last level holds the whole
    // extent in a few cells, so every rectangle finds one.
    struct SSpan {
        int level, ax, bx, ay, by;
    };
    std::vector<SSpan> spans(grid.size());
    for (int l = 0; l < kMaxLevels; ++l) {
        SLevel level;
        const bool last = l + 1 == kMaxLevels || cell >= extent;
        level.cell = last ? std::max(cell, extent > 0 ? extent : 1.0) : cell;
        level.nx = static_cast<int>(std::floor(w / level.cell)) + 1;
        level.ny = static_cast<int>(std::floor(h / level.cell)) + 1;
        m_levels.push_back(level);
        if (last) break;
        cell *= kGrowth;
    }
    for (SLevel& level : m_levels) level.start.assign(static_cast<size_t>(level.nx) * level.ny + 1, 0);
    for (size_t g = 0; g < grid.size(); ++g) {
        const CRect<double>& r = rects[static_cast<size_t>(grid[g])];
        for (size_t l = 0; l < m_levels.size(); ++l) {
            SLevel& level = m_levels[l];
            SSpan s{static_cast<int>(l), level.CellX(r.left, m_x0), level.CellX(r.right, m_x0),
                    level.CellY(r.top, m_y0), level.CellY(r.bottom, m_y0)};
            if (l + 1 < m_levels.size() &&
                static_cast<double>(s.bx - s.ax + 1) * static_cast<double>(s.by - s.ay + 1) > kMaxSpan)
                continue;
            spans[g] = s;
            for (int y = s.ay; y <= s.by; ++y)
                for (int x = s.ax; x <= s.bx; ++x) ++level.start[static_cast<size_t>(y) * level.nx + x + 1];
            break;
        }
    }
    // Members of each cell in ascending index, as the rectangles come.
    std::vector<std::vector<int>> fill(m_levels.size());
    for (size_t l = 0; l < m_levels.size(); ++l) {
        SLevel& level = m_levels[l];
        for (size_t c = 1; c < level.start.size(); ++c) level.start[c] += level.start[c - 1];
        level.member.resize(static_cast<size_t>(level.start.back()));
        fill[l].assign(level.start.begin(), level.start.end() - 1);
    }
    for (size_t g = 0; g < grid.size(); ++g) {
        const SSpan& s = spans[g];
        SLevel& level = m_levels[static_cast<size_t>(s.level)];
        std::vector<int>& at = fill[static_cast<size_t>(s.level)];
        for (int y = s.ay; y <= s.by; ++y)
            for (int x = s.ax; x <= s.bx; ++x)
                level.member[static_cast<size_t>(at[static_cast<size_t>(y) * level.nx + x]++)] = grid[g];
    }
    std::sort(m_apart.begin(), m_apart.end());
}

void CRectGrid::Find(const CPt2D<double>& p, std::vector<int>* out) const
{
    out->clear();
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
        *out = m_all;
        return;
    }
    *out = m_apart;
    for (const SLevel& level : m_levels) {
        const size_t c = static_cast<size_t>(level.CellY(p.y, m_y0)) * level.nx +
                         static_cast<size_t>(level.CellX(p.x, m_x0));
        out->insert(out->end(), level.member.begin() + level.start[c],
                    level.member.begin() + level.start[c + 1]);
    }
    std::sort(out->begin(), out->end());
}

} // namespace VOQ
