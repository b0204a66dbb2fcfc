#include "voq/geometry2d/RectGrid.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace VOQ {

namespace {

// A rectangle spanning more cells than this is offered for every point
// rather than copied into all of them.
constexpr double kMaxSpan = 64;

bool Indexable(const CRect<double>& r)
{
    return std::isfinite(r.left) && std::isfinite(r.top) && std::isfinite(r.right) &&
           std::isfinite(r.bottom) && r.left <= r.right && r.top <= r.bottom;
}

} // namespace

CRectGrid::CRectGrid(const std::vector<CRect<double>>& rects, const std::vector<char>* use)
{
    const size_t n = rects.size();
    std::vector<int> grid;
    double x1 = 0, y1 = 0;
    std::vector<double> dims;
    for (size_t i = 0; i < n; ++i) {
        if (use && !(*use)[i]) continue;
        m_all.push_back(static_cast<int>(i));
        const CRect<double>& r = rects[i];
        if (!Indexable(r)) {
            m_apart.push_back(static_cast<int>(i));
            continue;
        }
        if (grid.empty()) {
            m_x0 = r.left, m_y0 = r.top, x1 = r.right, y1 = r.bottom;
        } else {
            m_x0 = std::min(m_x0, r.left), m_y0 = std::min(m_y0, r.top);
            x1 = std::max(x1, r.right), y1 = std::max(y1, r.bottom);
        }
        grid.push_back(static_cast<int>(i));
        dims.push_back(std::max(r.right - r.left, r.bottom - r.top));
    }
    if (grid.empty()) return;

    // Cells about the size of the median rectangle, but never more cells than
    // a few per rectangle.
    std::nth_element(dims.begin(), dims.begin() + static_cast<std::ptrdiff_t>(dims.size() / 2), dims.end());
    const double w = x1 - m_x0, h = y1 - m_y0;
    m_cell = dims[dims.size() / 2];
    if (!(m_cell > 0) || !std::isfinite(m_cell))
        m_cell = std::max(w, h) / std::sqrt(static_cast<double>(grid.size()));
    if (!(m_cell > 0) || !std::isfinite(m_cell)) m_cell = 1;
    const double maxCells = 4.0 * static_cast<double>(grid.size()) + 16;
    for (;;) {
        const double nx = std::floor(w / m_cell) + 1, ny = std::floor(h / m_cell) + 1;
        if (nx * ny <= maxCells) {
            m_nx = static_cast<int>(nx);
            m_ny = static_cast<int>(ny);
            break;
        }
        m_cell *= 2;
    }

    // Counting pass, then the members of each cell in ascending index.
    std::vector<int> span(grid.size() * 4);
    m_start.assign(static_cast<size_t>(m_nx) * static_cast<size_t>(m_ny) + 1, 0);
    std::vector<int> kept;
    kept.reserve(grid.size());
    for (size_t g = 0; g < grid.size(); ++g) {
        const CRect<double>& r = rects[static_cast<size_t>(grid[g])];
        const int ax = CellX(r.left), bx = CellX(r.right), ay = CellY(r.top), by = CellY(r.bottom);
        if (static_cast<double>(bx - ax + 1) * static_cast<double>(by - ay + 1) > kMaxSpan) {
            m_apart.push_back(grid[g]);
            continue;
        }
        int* s = &span[kept.size() * 4];
        s[0] = ax, s[1] = bx, s[2] = ay, s[3] = by;
        kept.push_back(grid[g]);
        for (int y = ay; y <= by; ++y)
            for (int x = ax; x <= bx; ++x)
                ++m_start[static_cast<size_t>(y) * static_cast<size_t>(m_nx) + x + 1];
    }
    for (size_t c = 1; c < m_start.size(); ++c) m_start[c] += m_start[c - 1];
    m_member.resize(static_cast<size_t>(m_start.back()));
    std::vector<int> fill(m_start.begin(), m_start.end() - 1);
    for (size_t k = 0; k < kept.size(); ++k) {
        const int* s = &span[k * 4];
        for (int y = s[2]; y <= s[3]; ++y)
            for (int x = s[0]; x <= s[1]; ++x)
                m_member[static_cast<size_t>(
                    fill[static_cast<size_t>(y) * static_cast<size_t>(m_nx) + x]++)] = kept[k];
    }
    std::sort(m_apart.begin(), m_apart.end());
}

// Cell of a coordinate, clamped to the grid. Subtraction and division by a
// positive cell are monotone in floating point, so a coordinate between a
// rectangle's sides falls in a cell between theirs.
int CRectGrid::CellX(double x) const
{
    const double c = std::floor((x - m_x0) / m_cell);
    return c >= 0 ? (c < m_nx - 1 ? static_cast<int>(c) : m_nx - 1) : 0;
}

int CRectGrid::CellY(double y) const
{
    const double c = std::floor((y - m_y0) / m_cell);
    return c >= 0 ? (c < m_ny - 1 ? static_cast<int>(c) : m_ny - 1) : 0;
}

void CRectGrid::Find(const CPt2D<double>& p, std::vector<int>* out) const
{
    out->clear();
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
        *out = m_all;
        return;
    }
    if (m_nx == 0) {
        *out = m_apart;
        return;
    }
    const size_t c =
        static_cast<size_t>(CellY(p.y)) * static_cast<size_t>(m_nx) + static_cast<size_t>(CellX(p.x));
    const int* b = m_member.data() + m_start[c];
    const int* e = m_member.data() + m_start[c + 1];
    std::merge(b, e, m_apart.begin(), m_apart.end(), std::back_inserter(*out));
}

} // namespace VOQ
