// The small pieces that the region triangulator's engines share: the
// turn of two segments, the sign of a value, and uniform cells over a set of
// points for local lookups of vertices and edges.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include "voq/geometry2d/Pt2D.h"
#include "voq/geometry2d/detail/Arith.h"

namespace VOQ::detail {

// (a1 - a0) x (b1 - b0)
template <class T>
inline double Cross(const CPt2D<T>& a0, const CPt2D<T>& a1, const CPt2D<T>& b0, const CPt2D<T>& b1)
{
    return Dif(a1.x, a0.x) * Dif(b1.y, b0.y) - Dif(a1.y, a0.y) * Dif(b1.x, b0.x);
}

// A NaN has no sign.
inline int Sign(double v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

template <class T> inline bool Finite(const CPt2D<T>& p)
{
    return std::isfinite(static_cast<double>(p.x)) && std::isfinite(static_cast<double>(p.y));
}

// The box of the finite points and even steps over it: about `wanted`
// cells, columns and rows in the box's proportion. A box wider or taller
// than a double holds gives cell sizes that are no numbers: one cell then
// (w = h = 0).
struct SEvenSteps {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0, w = 0, h = 0;
    int nx = 1, ny = 1;
};

template <class T> SEvenSteps EvenSteps(const CPt2D<T>* pts, int n, int wanted)
{
    SEvenSteps e;
    bool any = false;
    for (int i = 0; i < n; ++i) {
        if (!Finite(pts[i])) continue;
        const double x = static_cast<double>(pts[i].x), y = static_cast<double>(pts[i].y);
        if (!any) {
            e.x0 = e.x1 = x;
            e.y0 = e.y1 = y;
            any = true;
        }
        e.x0 = std::min(e.x0, x);
        e.x1 = std::max(e.x1, x);
        e.y0 = std::min(e.y0, y);
        e.y1 = std::max(e.y1, y);
    }
    e.w = e.x1 - e.x0;
    e.h = e.y1 - e.y0;
    if (!std::isfinite(e.w) || !std::isfinite(e.h)) e.w = e.h = 0;
    const double cells = std::max(1.0, std::min(static_cast<double>(wanted), 4.0e6));
    if (e.w > 0 && e.h > 0) {
        e.nx = static_cast<int>(std::clamp(std::sqrt(cells * e.w / e.h), 1.0, cells));
        e.ny = static_cast<int>(std::clamp(cells / e.nx, 1.0, cells));
    } else if (e.w > 0) {
        e.nx = static_cast<int>(cells);
    } else if (e.h > 0) {
        e.ny = static_cast<int>(cells);
    }
    return e;
}

// Uniform cells over the box of the finite points, about `wanted` of them.
// Coordinates out of range (or not numbers) fall into the border cells, so
// every lookup stays valid; only the speed suffers.
class CCellGrid {
public:
    template <class T> void Init(const CPt2D<T>* pts, int n, int wanted)
    {
        const SEvenSteps e = EvenSteps(pts, n, wanted);
        m_nx = e.nx;
        m_ny = e.ny;
        m_x0 = e.x0;
        m_y0 = e.y0;
        m_sx = e.w > 0 ? m_nx / e.w : 0;
        m_sy = e.h > 0 ? m_ny / e.h : 0;
    }
    int Col(double x) const { return Index(x, m_x0, m_sx, m_nx); }
    int Row(double y) const { return Index(y, m_y0, m_sy, m_ny); }
    size_t Cell(int cx, int cy) const { return static_cast<size_t>(cy) * static_cast<size_t>(m_nx) + cx; }
    size_t Count() const { return static_cast<size_t>(m_nx) * static_cast<size_t>(m_ny); }
    // A segment as Along reads it: ends in order of y, and the rows it
    // passes through with a hundredth of a cell to spare.
    struct SSeg {
        double ax, ay, bx, by, mx, my;
        int r0, r1;
    };
    SSeg Seg(double ax, double ay, double bx, double by) const
    {
        if (ay > by) {
            std::swap(ax, bx);
            std::swap(ay, by);
        }
        const double mx = m_sx > 0 ? 0.01 / m_sx : 0, my = m_sy > 0 ? 0.01 / m_sy : 0;
        return {ax, ay, bx, by, mx, my, Row(ay - my), Row(by + my)};
    }
    // The columns c0..c1 of the cells Along calls in row r of s's rows.
    void Span(const SSeg& s, int r, int* c0, int* c1) const
    {
        const double dx = s.bx - s.ax, dy = s.by - s.ay;
        double xa = s.ax, xb = s.bx;
        if (s.r0 != s.r1 && dy > 0) {
            const double ylo = std::max(s.ay, m_y0 + r / m_sy - s.my);
            const double yhi = std::min(s.by, m_y0 + (r + 1) / m_sy + s.my);
            xa = s.ax + dx * ((ylo - s.ay) / dy);
            xb = s.ax + dx * ((yhi - s.ay) / dy);
        }
        *c0 = Col(std::min(xa, xb) - s.mx);
        *c1 = Col(std::max(xa, xb) + s.mx);
    }
    int Cols() const { return m_nx; }
    int Rows() const { return m_ny; }
    // Calls f with every cell that the segment a-b passes through, and the
    // cells within a hundredth of a cell of it, row by row.
    template <class F> void Along(double ax, double ay, double bx, double by, F f) const
    {
        const SSeg s = Seg(ax, ay, bx, by);
        for (int r = s.r0; r <= s.r1; ++r) {
            int c0 = 0, c1 = 0;
            Span(s, r, &c0, &c1);
            for (int c = c0; c <= c1; ++c) f(Cell(c, r));
        }
    }

private:
    static int Index(double v, double v0, double scale, int count)
    {
        const double f = (v - v0) * scale;
        if (!(f > 0)) return 0;
        if (f >= count) return count - 1;
        return static_cast<int>(f);
    }

    double m_x0 = 0, m_y0 = 0, m_sx = 0, m_sy = 0;
    int m_nx = 1, m_ny = 1;
};

} // namespace VOQ::detail
