#include "voq/geometry2d/RectGrid.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace VOQ {

namespace {

// A rectangle goes to the finest level where it spans at most this many
// cells; each level's cells are 4 times as wide as the previous ones.
constexpr double kMaxSpan = 16;
// Beyond any level that finite doubles need (a cell side grows from the
// smallest double to the largest in fewer).
constexpr int kMaxLevel = 1200;

bool Indexable(const CRect<double>& r)
{
    return std::isfinite(r.left) && std::isfinite(r.top) && std::isfinite(r.right) &&
           std::isfinite(r.bottom) && r.left <= r.right && r.top <= r.bottom;
}

// The grid works on halved coordinates: their differences never overflow,
// even for rectangles spanning more than the largest double.
double Half(double v) { return v * 0.5; }

// Cell side of a level: exact powers of two times the finest.
double CellSide(double cell0, int level) { return std::ldexp(cell0, 2 * level); }

// Cell of a coordinate. Halving, division by a positive cell, flooring and
// the clamp are monotone, so a coordinate between a rectangle's sides falls
// in a cell between theirs; far coordinates may share a clamped cell.
long long CellOf(double v, double cell)
{
    const double c = std::floor(Half(v) / cell);
    constexpr double kLimit = 4.0e18;
    if (!(c > -kLimit)) return static_cast<long long>(-kLimit);
    return c < kLimit ? static_cast<long long>(c) : static_cast<long long>(kLimit);
}

bool CellLess(int la, long long ya, long long xa, int lb, long long yb, long long xb)
{
    if (la != lb) return la < lb;
    if (ya != yb) return ya < yb;
    return xa < xb;
}

} // namespace

CRectGrid::CRectGrid(const std::vector<CRect<double>>& rects, const std::vector<char>* use)
{
    std::vector<int> grid;
    std::vector<double> dims, positive;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    for (size_t i = 0; i < rects.size(); ++i) {
        if (use && !(*use)[i]) continue;
        m_all.push_back(static_cast<int>(i));
        const CRect<double>& r = rects[i];
        if (!Indexable(r)) {
            m_apart.push_back(static_cast<int>(i));
            continue;
        }
        if (grid.empty()) {
            x0 = Half(r.left), y0 = Half(r.top), x1 = Half(r.right), y1 = Half(r.bottom);
        } else {
            x0 = std::min(x0, Half(r.left)), y0 = std::min(y0, Half(r.top));
            x1 = std::max(x1, Half(r.right)), y1 = std::max(y1, Half(r.bottom));
        }
        grid.push_back(static_cast<int>(i));
        const double d = std::max(Half(r.right) - Half(r.left), Half(r.bottom) - Half(r.top));
        dims.push_back(d);
        if (d > 0) positive.push_back(d);
    }
    if (grid.empty()) return;

    // The finest cells about the size of the median rectangle with an area.
    double cell = 0;
    if (!positive.empty()) {
        const auto mid = positive.begin() + static_cast<std::ptrdiff_t>(positive.size() / 2);
        std::nth_element(positive.begin(), mid, positive.end());
        cell = *mid;
    }
    const double extent = std::max(x1 - x0, y1 - y0);
    if (!(cell > 0) || !std::isfinite(cell)) cell = extent / std::sqrt(static_cast<double>(grid.size()));
    if (!(cell > 0) || !std::isfinite(cell)) cell = 1;
    m_cell0 = cell;

    for (size_t g = 0; g < grid.size(); ++g) {
        const int index = grid[g];
        const CRect<double>& r = rects[static_cast<size_t>(index)];
        // Start near the level the side asks for, then widen until it fits.
        const double ratio = dims[g] / m_cell0;
        int level = 0;
        if (ratio > 1 && std::isfinite(ratio))
            level = std::max(0, static_cast<int>(std::floor(std::log2(ratio) / 2)) - 2);
        long long ax = 0, bx = 0, ay = 0, by = 0;
        for (; level <= kMaxLevel; ++level) {
            const double side = CellSide(m_cell0, level);
            ax = CellOf(r.left, side), bx = CellOf(r.right, side);
            ay = CellOf(r.top, side), by = CellOf(r.bottom, side);
            if ((static_cast<double>(bx - ax) + 1) * (static_cast<double>(by - ay) + 1) <= kMaxSpan) break;
        }
        if (level > kMaxLevel) {
            m_apart.push_back(index);
            continue;
        }
        for (long long y = ay; y <= by; ++y)
            for (long long x = ax; x <= bx; ++x) m_entries.push_back({level, y, x, index});
    }
    std::sort(m_entries.begin(), m_entries.end(), [](const SEntry& a, const SEntry& b) {
        if (CellLess(a.level, a.y, a.x, b.level, b.y, b.x)) return true;
        if (CellLess(b.level, b.y, b.x, a.level, a.y, a.x)) return false;
        return a.index < b.index;
    });
    for (const SEntry& e : m_entries)
        if (m_levels.empty() || m_levels.back() != e.level) m_levels.push_back(e.level);
    std::sort(m_apart.begin(), m_apart.end());
    m_findSteps = static_cast<double>(m_levels.size()) *
                  (1 + std::ceil(std::log2(static_cast<double>(m_entries.size()) + 1)));
}

void CRectGrid::Find(const CPt2D<double>& p, std::vector<int>* out) const
{
    out->clear();
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
        *out = m_all;
        return;
    }
    *out = m_apart;
    for (const int level : m_levels) {
        const double side = CellSide(m_cell0, level);
        const long long x = CellOf(p.x, side), y = CellOf(p.y, side);
        auto it = std::lower_bound(m_entries.begin(), m_entries.end(), 0, [&](const SEntry& e, int) {
            return CellLess(e.level, e.y, e.x, level, y, x);
        });
        for (; it != m_entries.end() && it->level == level && it->y == y && it->x == x; ++it)
            out->push_back(it->index);
    }
    std::sort(out->begin(), out->end());
}

} // namespace VOQ
