// An index of one polygon's edges that answers the position tests of the
// nesting (PointInPolygon, LineInPolygon, RectInPolygon) exactly as those
// answer them, reading only what lies near the question: a polygon that
// holds many others (an outline with a point at every place where a hole
// touches it) is then tested against each of them in about logarithmic
// time instead of in the time of its size.
//
// A point's code comes from the parity of the edges that its ray to the
// right and its ray to the left cross. An edge whose x range, widened by
// the rounding of PointInPolygon's crossing x, lies wholly right of the
// point crosses the right ray exactly when the point's y lies in the edge's
// y range as PointInPolygon's half-open test reads it, and the parity of
// those edges is the parity of their ends' y values at or below the point
// (below it for the left ray): two counts of records (x bound, y) in a
// wavelet matrix. The few edges whose widened x range holds the point's x
// are read from the cell of a grid that holds the point, by
// PointInPolygon's own arithmetic. Segments and rectangles read the edges
// filed in the cells their box meets (IntsecLnPyNear).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "voq/geometry2d/Line2D.h"
#include "voq/geometry2d/Pt2D.h"
#include "voq/geometry2d/Rect.h"

namespace VOQ::detail {

// Counts among the first k of a sequence of whole numbers those below t, in
// one step per bit of the largest (a wavelet matrix: per bit a bit array of
// the sequence as the bits above have sorted it, with counts of ones).
class CPrefixCounter {
public:
    CPrefixCounter() = default;
    explicit CPrefixCounter(std::vector<uint32_t> values);
    size_t CountLess(size_t k, uint32_t t) const;
    size_t Levels() const { return m_level.size(); }
    size_t Bytes() const;

private:
    struct SLevel {
        std::vector<uint64_t> bits;
        std::vector<uint32_t> ones; // ones in the words before each word
        size_t zeros = 0;
    };
    static size_t Zeros(const SLevel& level, size_t i);
    std::vector<SLevel> m_level; // the highest bit first
};

template <class T> class CPolygonIndex {
public:
    // Indexes poly, which must outlive the index and stay unchanged. Usable()
    // is false (and nothing may be asked) when a coordinate is not finite or
    // beyond 2^500, or a side that is not level spans less than 2^-900 in y
    // (there the rounding of PointInPolygon's crossing x has no bound to
    // widen the x ranges by), and when the grid would be one cell (every
    // question would read every edge).
    explicit CPolygonIndex(const std::vector<CPt2D<T>>& poly);

    bool Usable() const { return m_usable; }
    // Reads the same points from poly from now on (the polygon indexed was
    // moved there by exchange, or poly is an equal copy); poly must outlive
    // the index and stay unchanged.
    void Rebind(const std::vector<CPt2D<T>>& poly) { m_poly = &poly; }

    // PointInPolygon of q against the polygon, its points taken in double.
    int PointIn(const CPt2D<double>& q) const;
    // LineInPolygon and RectInPolygon of the polygon; LineIn also from the
    // codes PointIn gave the segment's ends (Wide(seg.start), Wide(seg.end)),
    // for the edges of a polygon that share their ends.
    int LineIn(const CLine2D<T>& seg) const;
    int LineIn(const CLine2D<T>& seg, int startCode, int endCode) const;
    int RectIn(const CRect<T>& rc) const;
    // Clears *edges and fills it, in ascending order, with indices of edges
    // (edge i from point i to the next) among which are all whose boxes meet
    // the box [x0, x1] x [y0, y1].
    void EdgesNear(double x0, double y0, double x1, double y1, std::vector<int>* edges) const;

    // A point of the polygon's type in double, as the questions take it.
    static CPt2D<double> Wide(const CPt2D<T>& p)
    {
        return CPt2D<double>(static_cast<double>(p.x), static_cast<double>(p.y));
    }

    // Edges, cells and steps read since the last call (for a work budget).
    double TakeVisits() const;
    // Memory held, about.
    size_t Bytes() const;
    // At least Bytes() of the index of any polygon of that many points, so
    // that a caller bounding what its indices hold can tell before building
    // one (the grid files at most 8 entries a point).
    static size_t MostBytes(size_t points);

private:
    int Row(double y) const;
    int Col(double x) const;
    // Files the edges in the cells of the bounds; false when that takes more
    // than cap entries.
    bool BuildGrid(size_t cap);

    const std::vector<CPt2D<T>>* m_poly;
    bool m_usable = false;
    std::vector<CPt2D<double>> m_pt;  // the points in double
    std::vector<CPt2D<double>> m_byY; // the points by y, then x
    std::vector<double> m_lo, m_hi;   // per edge its x range, widened
    std::vector<double> m_ys;         // the points' y values, ascending, once each
    std::vector<double> m_rightKey;   // sides not level by the low end of their widened x range, descending
    std::vector<double> m_leftKey;    // and by its high end, ascending
    CPrefixCounter m_right, m_left;   // the y ranks of their ends, two a side, in those orders
    std::vector<double> m_rowBound, m_colBound;
    std::vector<size_t> m_first;     // per cell its first entry in m_cell
    std::vector<int> m_cell;         // edges by cell, ascending in each
    mutable std::vector<int> m_near; // LineIn's edges near the segment
    mutable std::vector<uint32_t> m_seen;
    mutable uint32_t m_stamp = 0;
    mutable double m_visits = 0;
    double m_pointVisits = 0; // what PointIn reads besides the edges of its cell
};

} // namespace VOQ::detail
