#include "voq/region2d/detail/PolygonIndex.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "voq/geometry2d/Distance.h"
#include "voq/geometry2d/Intersect.h"

namespace VOQ::detail {

CPrefixCounter::CPrefixCounter(std::vector<uint32_t> values)
{
    uint32_t most = 0;
    for (uint32_t v : values) most = std::max(most, v);
    int bits = 0;
    while (bits < 32 && (most >> bits) != 0) ++bits;
    const size_t n = values.size();
    std::vector<uint32_t> ones(n);
    for (int b = bits - 1; b >= 0; --b) {
        SLevel level;
        level.bits.assign(n / 64 + 1, 0);
        level.ones.assign(n / 64 + 1, 0);
        // The values with this bit 0 first, each part in its order.
        size_t z = 0, o = 0;
        for (size_t i = 0; i < n; ++i) {
            const uint32_t v = values[i];
            if ((v >> b) & 1u) {
                level.bits[i / 64] |= uint64_t{1} << (i % 64);
                ones[o++] = v;
            } else {
                values[z++] = v;
            }
        }
        std::copy(ones.begin(), ones.begin() + static_cast<std::ptrdiff_t>(o),
                  values.begin() + static_cast<std::ptrdiff_t>(z));
        for (size_t w = 1; w < level.bits.size(); ++w)
            level.ones[w] =
                level.ones[w - 1] + static_cast<uint32_t>(__builtin_popcountll(level.bits[w - 1]));
        level.zeros = z;
        m_level.push_back(std::move(level));
    }
}

size_t CPrefixCounter::Zeros(const SLevel& level, size_t i)
{
    const uint64_t below = level.bits[i / 64] & ((uint64_t{1} << (i % 64)) - 1);
    return i - level.ones[i / 64] - static_cast<size_t>(__builtin_popcountll(below));
}

size_t CPrefixCounter::CountLess(size_t k, uint32_t t) const
{
    const size_t bits = m_level.size();
    if (bits < 32 && (t >> bits) != 0) return k;
    size_t s = 0, e = k, count = 0;
    for (size_t l = 0; l < bits; ++l) {
        const SLevel& level = m_level[l];
        const size_t s0 = Zeros(level, s), e0 = Zeros(level, e);
        if ((t >> (bits - 1 - l)) & 1u) {
            count += e0 - s0;
            s = level.zeros + (s - s0);
            e = level.zeros + (e - e0);
        } else {
            s = s0;
            e = e0;
        }
    }
    return count;
}

size_t CPrefixCounter::Bytes() const
{
    size_t b = 0;
    for (const SLevel& l : m_level)
        b += l.bits.capacity() * sizeof(uint64_t) + l.ones.capacity() * sizeof(uint32_t);
    return b;
}

namespace {

// About `count` bounds at quantiles of the values (sorted), once each.
std::vector<double> Quantiles(const std::vector<double>& sorted, size_t count)
{
    std::vector<double> b;
    const size_t n = sorted.size();
    for (size_t i = 1; i < count; ++i) b.push_back(sorted[i * n / count]);
    b.erase(std::unique(b.begin(), b.end()), b.end());
    return b;
}

bool ByYX(const CPt2D<double>& a, const CPt2D<double>& b) { return a.y < b.y || (a.y == b.y && a.x < b.x); }

} // namespace

template <class T> CPolygonIndex<T>::CPolygonIndex(const std::vector<CPt2D<T>>& poly) : m_poly(&poly)
{
    const size_t m = poly.size();
    if (m < 3) return;
    // Beyond these, PointInPolygon's crossing x may overflow or lose all its
    // digits to underflow.
    constexpr double kLargest = 0x1p500, kLeastRise = 0x1p-900;
    m_pt.reserve(m);
    for (const CPt2D<T>& p : poly) {
        const double x = static_cast<double>(p.x), y = static_cast<double>(p.y);
        if (!(std::abs(x) <= kLargest && std::abs(y) <= kLargest)) return;
        m_pt.emplace_back(x, y);
    }
    // The points by y, then x, and the rank of each point's y among the
    // points' y values.
    std::vector<int> order(m);
    for (size_t i = 0; i < m; ++i) order[i] = static_cast<int>(i);
    std::sort(order.begin(), order.end(), [this](int a, int b) {
        return ByYX(m_pt[static_cast<size_t>(a)], m_pt[static_cast<size_t>(b)]);
    });
    std::vector<uint32_t> rank(m);
    m_byY.reserve(m);
    for (int i : order) {
        const CPt2D<double>& p = m_pt[static_cast<size_t>(i)];
        if (m_ys.empty() || m_ys.back() != p.y) m_ys.push_back(p.y);
        rank[static_cast<size_t>(i)] = static_cast<uint32_t>(m_ys.size() - 1);
        m_byY.push_back(p);
    }
    // Per edge its x range widened by the rounding of the crossing x (a few
    // units in the last place of its ends' sizes, and what underflow leaves).
    m_lo.resize(m);
    m_hi.resize(m);
    std::vector<std::pair<double, int>> byLo, byHi; // sides not level
    for (size_t e = 0; e < m; ++e) {
        const CPt2D<double>&a = m_pt[e], &b = m_pt[e + 1 < m ? e + 1 : 0];
        const double slack = 0x1p-48 * (std::abs(a.x) + std::abs(b.x)) + 0x1p-160;
        m_lo[e] = std::min(a.x, b.x) - slack;
        m_hi[e] = std::max(a.x, b.x) + slack;
        if (a.y == b.y) continue;
        if (!(std::abs(b.y - a.y) >= kLeastRise)) return;
        byLo.emplace_back(-m_lo[e], static_cast<int>(e));
        byHi.emplace_back(m_hi[e], static_cast<int>(e));
    }
    // The records of both ends of each side, in order of the side's key.
    const auto records = [&](std::vector<std::pair<double, int>>* sides, std::vector<double>* keys) {
        std::sort(sides->begin(), sides->end());
        std::vector<uint32_t> ranks;
        ranks.reserve(2 * sides->size());
        for (const auto& [key, e] : *sides) {
            keys->push_back(key);
            ranks.push_back(rank[static_cast<size_t>(e)]);
            ranks.push_back(rank[static_cast<size_t>(e) + 1 < m ? static_cast<size_t>(e) + 1 : 0]);
        }
        return CPrefixCounter(std::move(ranks));
    };
    m_right = records(&byLo, &m_rightKey);
    for (double& k : m_rightKey) k = -k;
    m_left = records(&byHi, &m_leftKey);

    // Cells of about two points each, bounded at quantiles of the points'
    // coordinates (rows lost to shared y values go to the columns, and
    // columns lost to shared x values to the rows: the teeth of a comb or a
    // zigzag all as wide as the polygon lie in a row or two each). Where
    // long sides would be filed in too many of them, the same number of
    // cells as whole rows or whole columns where the coordinates give that
    // many, then a quarter as many at each try.
    std::vector<double> xs(m), ys(m);
    for (size_t i = 0; i < m; ++i) {
        xs[i] = m_pt[i].x;
        ys[i] = m_byY[i].y;
    }
    std::sort(xs.begin(), xs.end());
    const size_t cap = 8 * m + 64;
    const size_t rows0 = std::max<size_t>(1, static_cast<size_t>(std::sqrt(static_cast<double>(m) / 2)));
    const auto file = [&](std::vector<double> rowBound, std::vector<double> colBound) {
        m_rowBound = std::move(rowBound);
        m_colBound = std::move(colBound);
        return BuildGrid(cap);
    };
    bool filed = false;
    for (int coarser = 0; !filed && (rows0 >> coarser) > 0; ++coarser) {
        const size_t cells = (m / 2) >> (2 * coarser);
        const std::vector<double> rowBound = Quantiles(ys, rows0 >> coarser);
        const std::vector<double> colBound =
            Quantiles(xs, std::max<size_t>(1, cells / (rowBound.size() + 1)));
        const size_t cols = colBound.size() + 1;
        if (cols * (rowBound.size() + 1) < cells / 2) filed = file(Quantiles(ys, cells / cols), colBound);
        if (!filed) filed = file(rowBound, colBound);
        for (const bool rows : {true, false}) {
            if (filed || cells < 4) break;
            std::vector<double> bound = Quantiles(rows ? ys : xs, cells);
            if (bound.size() + 1 >= cells / 4)
                filed = rows ? file(std::move(bound), {}) : file({}, std::move(bound));
        }
    }
    // One cell reads every edge: no index is worth its cost then.
    if (!filed || m_first.size() <= 2) return;
    m_seen.assign(m, 0);
    // A point's question reads five sorted lists of about m values and
    // the grid's bounds by halving, and both counters step by step, two
    // counts of ones a step; the build sorts four such lists and fills the
    // counters and the grid.
    const double halvings = std::ceil(std::log2(static_cast<double>(m) + 1));
    m_pointVisits = 6 * halvings + 4 * static_cast<double>(m_right.Levels()) + 8;
    m_visits = static_cast<double>(m) * (4 * halvings + 4 + static_cast<double>(m_right.Levels())) +
               static_cast<double>(m_cell.size());
    m_usable = true;
}

template <class T> bool CPolygonIndex<T>::BuildGrid(size_t cap)
{
    const size_t m = m_pt.size();
    const size_t nc = m_colBound.size() + 1, cells = (m_rowBound.size() + 1) * nc;
    // Per edge its rows and columns, r0, r1, c0, c1.
    std::vector<int> span(4 * m);
    size_t total = 0;
    for (size_t e = 0; e < m; ++e) {
        const CPt2D<double>&a = m_pt[e], &b = m_pt[e + 1 < m ? e + 1 : 0];
        int* s = &span[4 * e];
        s[0] = Row(std::min(a.y, b.y));
        s[1] = Row(std::max(a.y, b.y));
        s[2] = Col(m_lo[e]);
        s[3] = Col(m_hi[e]);
        total += static_cast<size_t>(s[1] - s[0] + 1) * static_cast<size_t>(s[3] - s[2] + 1);
        if (total > cap) return false;
    }
    m_first.assign(cells + 1, 0);
    for (size_t e = 0; e < m; ++e) {
        const int* s = &span[4 * e];
        for (int r = s[0]; r <= s[1]; ++r)
            for (int c = s[2]; c <= s[3]; ++c)
                ++m_first[static_cast<size_t>(r) * nc + static_cast<size_t>(c) + 1];
    }
    for (size_t c = 1; c <= cells; ++c) m_first[c] += m_first[c - 1];
    m_cell.assign(total, 0);
    std::vector<size_t> fill(m_first.begin(), m_first.end() - 1);
    for (size_t e = 0; e < m; ++e) {
        const int* s = &span[4 * e];
        for (int r = s[0]; r <= s[1]; ++r)
            for (int c = s[2]; c <= s[3]; ++c)
                m_cell[fill[static_cast<size_t>(r) * nc + static_cast<size_t>(c)]++] = static_cast<int>(e);
    }
    return true;
}

template <class T> int CPolygonIndex<T>::Row(double y) const
{
    return static_cast<int>(std::upper_bound(m_rowBound.begin(), m_rowBound.end(), y) - m_rowBound.begin());
}

template <class T> int CPolygonIndex<T>::Col(double x) const
{
    return static_cast<int>(std::upper_bound(m_colBound.begin(), m_colBound.end(), x) - m_colBound.begin());
}

template <class T> int CPolygonIndex<T>::PointIn(const CPt2D<double>& q) const
{
    // A point off the plane meets no finite polygon's ray an odd number of
    // times, and is none of its points.
    if (!(std::isfinite(q.x) && std::isfinite(q.y))) return 0;
    const auto at = std::lower_bound(m_byY.begin(), m_byY.end(), q, ByYX);
    m_visits += m_pointVisits;
    if (at != m_byY.end() && at->x == q.x && at->y == q.y) return 3;
    // Sides wholly right of q on the right ray, wholly left on the left.
    const size_t below = static_cast<size_t>(std::upper_bound(m_ys.begin(), m_ys.end(), q.y) - m_ys.begin());
    const size_t under = static_cast<size_t>(std::lower_bound(m_ys.begin(), m_ys.end(), q.y) - m_ys.begin());
    const size_t rightOf = static_cast<size_t>(std::lower_bound(m_rightKey.begin(), m_rightKey.end(), q.x,
                                                                [](double k, double v) { return k > v; }) -
                                               m_rightKey.begin());
    const size_t leftOf =
        static_cast<size_t>(std::lower_bound(m_leftKey.begin(), m_leftKey.end(), q.x) - m_leftKey.begin());
    size_t r = m_right.CountLess(2 * rightOf, static_cast<uint32_t>(below));
    size_t l = m_left.CountLess(2 * leftOf, static_cast<uint32_t>(under));
    // The others whose x range holds q's, as PointInPolygon counts them.
    const size_t nc = m_colBound.size() + 1;
    const size_t cell = static_cast<size_t>(Row(q.y)) * nc + static_cast<size_t>(Col(q.x));
    const size_t m = m_pt.size();
    m_visits += static_cast<double>(m_first[cell + 1] - m_first[cell]);
    for (size_t i = m_first[cell]; i < m_first[cell + 1]; ++i) {
        const size_t e = static_cast<size_t>(m_cell[i]);
        if (!(m_lo[e] <= q.x && q.x <= m_hi[e])) continue;
        const CPt2D<double>&a = m_pt[e], &b = m_pt[e + 1 < m ? e + 1 : 0];
        if (a == b) continue;
        const bool toRight = (a.y > q.y) != (b.y > q.y);
        const bool toLeft = (a.y < q.y) != (b.y < q.y);
        if (!toRight && !toLeft) continue;
        const double x = a.x + (b.x - a.x) * (q.y - a.y) / (b.y - a.y);
        if (toRight && x > q.x) ++r;
        if (toLeft && x < q.x) ++l;
    }
    if ((r & 1) != (l & 1)) return 2;
    return (r & 1) ? 1 : 0;
}

template <class T> int CPolygonIndex<T>::LineIn(const CLine2D<T>& seg) const
{
    return LineIn(seg, PointIn(Wide(seg.start)), PointIn(Wide(seg.end)));
}

template <class T> int CPolygonIndex<T>::LineIn(const CLine2D<T>& seg, int startCode, int endCode) const
{
    return LineInPolygonFrom(startCode, endCode, [&] {
        const CPt2D<double> a = Wide(seg.start), b = Wide(seg.end);
        EdgesNear(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y), &m_near);
        return IntsecLnPyNear(seg, m_poly->data(), static_cast<int>(m_poly->size()), true, m_near.data(),
                              static_cast<int>(m_near.size()));
    });
}

template <class T> int CPolygonIndex<T>::RectIn(const CRect<T>& rc) const
{
    return RectInPolygonFrom(rc, [this](const CLine2D<T>& side) { return LineIn(side); });
}

template <class T>
void CPolygonIndex<T>::EdgesNear(double x0, double y0, double x1, double y1, std::vector<int>* edges) const
{
    edges->clear();
    const size_t m = m_pt.size();
    const size_t nc = m_colBound.size() + 1;
    const bool finite = std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1);
    // Widened by far more than the rounding of the side tests (float
    // differences), so that only edges clear of the box are left out.
    if (finite) {
        const double slack = 0x1p-20 * std::max({std::abs(x0), std::abs(x1), std::abs(y0), std::abs(y1)});
        x0 -= slack;
        y0 -= slack;
        x1 += slack;
        y1 += slack;
    }
    const int r0 = finite ? Row(y0) : 0, r1 = finite ? Row(y1) : 0;
    const int c0 = finite ? Col(x0) : 0, c1 = finite ? Col(x1) : 0;
    const double cells = finite ? static_cast<double>(r1 - r0 + 1) * static_cast<double>(c1 - c0 + 1) : 0;
    // A box off the plane, or over more cells than there are edges, reads them all.
    if (!finite || cells > static_cast<double>(m)) {
        for (size_t e = 0; e < m; ++e) edges->push_back(static_cast<int>(e));
        m_visits += static_cast<double>(m);
        return;
    }
    if (++m_stamp == 0) {
        std::fill(m_seen.begin(), m_seen.end(), 0);
        m_stamp = 1;
    }
    m_visits += cells;
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) {
            const size_t cell = static_cast<size_t>(r) * nc + static_cast<size_t>(c);
            for (size_t i = m_first[cell]; i < m_first[cell + 1]; ++i) {
                const int e = m_cell[i];
                if (m_seen[static_cast<size_t>(e)] == m_stamp) continue;
                m_seen[static_cast<size_t>(e)] = m_stamp;
                edges->push_back(e);
            }
        }
    m_visits += static_cast<double>(edges->size());
    if (r0 != r1 || c0 != c1) std::sort(edges->begin(), edges->end());
}

template <class T> double CPolygonIndex<T>::TakeVisits() const
{
    const double v = m_visits;
    m_visits = 0;
    return v;
}

template <class T> size_t CPolygonIndex<T>::Bytes() const
{
    return (m_pt.capacity() + m_byY.capacity()) * sizeof(CPt2D<double>) +
           (m_lo.capacity() + m_hi.capacity() + m_ys.capacity() + m_rightKey.capacity() +
            m_leftKey.capacity() + m_rowBound.capacity() + m_colBound.capacity()) *
               sizeof(double) +
           m_first.capacity() * sizeof(size_t) + m_cell.capacity() * sizeof(int) +
           m_seen.capacity() * sizeof(uint32_t) + m_right.Bytes() + m_left.Bytes();
}

template <class T> size_t CPolygonIndex<T>::MostBytes(size_t points)
{
    // Per point: two copies of it and two x bounds in double; its y, and
    // the keys of both sides' orders, in vectors grown by doubling; the
    // grid's bounds and cells (about one for two points, the bounds grown by
    // doubling) and at most 8 entries with a stamp; both counters' bit
    // arrays, two records of up to 32 bits each with their counts of ones.
    constexpr size_t kPerPoint = 2 * 16 + 2 * 8 + 2 * 8 + 2 * 2 * 8 + 2 * 8 + 8 * 4 + 4 + 2 * 12;
    return kPerPoint * points + 4096;
}

template class CPolygonIndex<int>;
template class CPolygonIndex<float>;
template class CPolygonIndex<double>;

} // namespace VOQ::detail
