#include "voq/region2d/detail/PolygonIndex.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "voq/geometry2d/Intersect.h"

namespace VOQ::detail {

CPrefixCounter::CPrefixCounter(std::vector<uint32_t> values)
{
    uint32_t most = 0;
    for (uint32_t v : values) most = std::max(most, v);
    int bits = 0;
    while (bits < 32 && (most >> bits) != 0) ++bits;
    const size_t n = values.size();
    std::vector<uint32_t> next(n);
    for (int b = bits - 1; b >= 0; --b) {
        SLevel level;
        level.bits.assign(n / 64 + 1, 0);
        level.ones.assign(n / 64 + 1, 0);
        for (size_t i = 0; i < n; ++i)
            if ((values[i] >> b) & 1u) level.bits[i / 64] |= uint64_t{1} << (i % 64);
        for (size_t w = 1; w < level.bits.size(); ++w)
            level.ones[w] =
                level.ones[w - 1] + static_cast<uint32_t>(__builtin_popcountll(level.bits[w - 1]));
        // The values with this bit 0 first, each part in its order.
        size_t z = 0;
        for (uint32_t v : values)
            if (!((v >> b) & 1u)) next[z++] = v;
        level.zeros = z;
        for (uint32_t v : values)
            if ((v >> b) & 1u) next[z++] = v;
        values.swap(next);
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

template <class T> CPolygonIndex<T>::CPolygonIndex(const std::vector<CPt2D<T>>& poly) : m_poly(poly)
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
    // Per edge its x range widened by the rounding of the crossing x (a few
    // units in the last place of its ends' sizes, and what underflow leaves);
    // per side that is not level, one record per end for each ray.
    m_lo.resize(m);
    m_hi.resize(m);
    std::vector<std::pair<double, double>> right, left; // key, y
    for (size_t e = 0; e < m; ++e) {
        const CPt2D<double>&a = m_pt[e], &b = m_pt[e + 1 < m ? e + 1 : 0];
        const double slack = 0x1p-48 * (std::abs(a.x) + std::abs(b.x)) + 0x1p-160;
        m_lo[e] = std::min(a.x, b.x) - slack;
        m_hi[e] = std::max(a.x, b.x) + slack;
        if (a.y == b.y) continue;
        if (!(std::abs(b.y - a.y) >= kLeastRise)) return;
        for (const double y : {a.y, b.y}) {
            right.emplace_back(m_lo[e], y);
            left.emplace_back(m_hi[e], y);
            m_ys.push_back(y);
        }
    }
    std::sort(m_ys.begin(), m_ys.end());
    m_ys.erase(std::unique(m_ys.begin(), m_ys.end()), m_ys.end());
    const auto rank = [this](double y) {
        return static_cast<uint32_t>(std::lower_bound(m_ys.begin(), m_ys.end(), y) - m_ys.begin());
    };
    std::sort(right.begin(), right.end(), [](const auto& u, const auto& v) { return u.first > v.first; });
    std::sort(left.begin(), left.end(), [](const auto& u, const auto& v) { return u.first < v.first; });
    std::vector<uint32_t> ranks;
    for (const auto& r : right) {
        m_rightKey.push_back(r.first);
        ranks.push_back(rank(r.second));
    }
    m_right = CPrefixCounter(std::move(ranks));
    ranks.clear();
    for (const auto& l : left) {
        m_leftKey.push_back(l.first);
        ranks.push_back(rank(l.second));
    }
    m_left = CPrefixCounter(std::move(ranks));
    m_byY = m_pt;
    std::sort(m_byY.begin(), m_byY.end(), ByYX);

    // Cells of about two points each, bounded at quantiles of the points'
    // coordinates (rows lost to shared y values go to the columns); a
    // quarter as many at each try where long sides would be filed in too
    // many of them.
    std::vector<double> xs(m), ys(m);
    for (size_t i = 0; i < m; ++i) {
        xs[i] = m_pt[i].x;
        ys[i] = m_pt[i].y;
    }
    std::sort(xs.begin(), xs.end());
    std::sort(ys.begin(), ys.end());
    const size_t cap = 8 * m + 64;
    const size_t rows0 = std::max<size_t>(1, static_cast<size_t>(std::sqrt(static_cast<double>(m) / 2)));
    bool filed = false;
    for (int coarser = 0; !filed && (rows0 >> coarser) > 0; ++coarser) {
        m_rowBound = Quantiles(ys, rows0 >> coarser);
        const size_t rows = m_rowBound.size() + 1;
        m_colBound = Quantiles(xs, std::max<size_t>(1, ((m / 2) >> (2 * coarser)) / rows));
        filed = BuildGrid(cap);
    }
    // One cell reads every edge: no index is worth its cost then.
    if (!filed || m_first.size() <= 2) return;
    m_seen.assign(m, 0);
    m_visits = static_cast<double>(m) * static_cast<double>(4 + m_right.Levels()) +
               static_cast<double>(m_cell.size());
    m_usable = true;
}

template <class T> bool CPolygonIndex<T>::BuildGrid(size_t cap)
{
    const size_t m = m_pt.size();
    const size_t nc = m_colBound.size() + 1, cells = (m_rowBound.size() + 1) * nc;
    const auto span = [&](size_t e, int* r0, int* r1, int* c0, int* c1) {
        const CPt2D<double>&a = m_pt[e], &b = m_pt[e + 1 < m ? e + 1 : 0];
        *r0 = Row(std::min(a.y, b.y));
        *r1 = Row(std::max(a.y, b.y));
        *c0 = Col(m_lo[e]);
        *c1 = Col(m_hi[e]);
    };
    size_t total = 0;
    for (size_t e = 0; e < m; ++e) {
        int r0, r1, c0, c1;
        span(e, &r0, &r1, &c0, &c1);
        total += static_cast<size_t>(r1 - r0 + 1) * static_cast<size_t>(c1 - c0 + 1);
        if (total > cap) return false;
    }
    m_first.assign(cells + 1, 0);
    for (size_t e = 0; e < m; ++e) {
        int r0, r1, c0, c1;
        span(e, &r0, &r1, &c0, &c1);
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c)
                ++m_first[static_cast<size_t>(r) * nc + static_cast<size_t>(c) + 1];
    }
    for (size_t c = 1; c <= cells; ++c) m_first[c] += m_first[c - 1];
    m_cell.assign(total, 0);
    std::vector<size_t> fill(m_first.begin(), m_first.end() - 1);
    for (size_t e = 0; e < m; ++e) {
        int r0, r1, c0, c1;
        span(e, &r0, &r1, &c0, &c1);
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c)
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
    m_visits += 2 * static_cast<double>(m_right.Levels()) + 8;
    if (at != m_byY.end() && at->x == q.x && at->y == q.y) return 3;
    // Sides wholly right of q on the right ray, wholly left on the left.
    const size_t below = static_cast<size_t>(std::upper_bound(m_ys.begin(), m_ys.end(), q.y) - m_ys.begin());
    const size_t under = static_cast<size_t>(std::lower_bound(m_ys.begin(), m_ys.end(), q.y) - m_ys.begin());
    const size_t rightOf = static_cast<size_t>(std::lower_bound(m_rightKey.begin(), m_rightKey.end(), q.x,
                                                                [](double k, double v) { return k > v; }) -
                                               m_rightKey.begin());
    const size_t leftOf =
        static_cast<size_t>(std::lower_bound(m_leftKey.begin(), m_leftKey.end(), q.x) - m_leftKey.begin());
    size_t r = m_right.CountLess(rightOf, static_cast<uint32_t>(below));
    size_t l = m_left.CountLess(leftOf, static_cast<uint32_t>(under));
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
    const int a = PointIn(CPt2D<double>(static_cast<double>(seg.start.x), static_cast<double>(seg.start.y)));
    const int b = PointIn(CPt2D<double>(static_cast<double>(seg.end.x), static_cast<double>(seg.end.y)));
    if ((a == 0 && b == 1) || (a == 1 && b == 0)) return 2;
    std::vector<int>& near = m_near;
    EdgesNear(std::min(static_cast<double>(seg.start.x), static_cast<double>(seg.end.x)),
              std::min(static_cast<double>(seg.start.y), static_cast<double>(seg.end.y)),
              std::max(static_cast<double>(seg.start.x), static_cast<double>(seg.end.x)),
              std::max(static_cast<double>(seg.start.y), static_cast<double>(seg.end.y)), &near);
    const int n = static_cast<int>(m_poly.size());
    for (int e : near)
        if (IntsecLnPyEdge(seg, m_poly.data(), n, true, e)) return 2;
    if (a < 2) return a;
    if (b < 2) return b;
    return -1;
}

template <class T> int CPolygonIndex<T>::RectIn(const CRect<T>& rc) const
{
    const CLine2D<T> sides[4] = {
        CLine2D<T>(rc.left, rc.top, rc.right, rc.top),
        CLine2D<T>(rc.left, rc.bottom, rc.right, rc.bottom),
        CLine2D<T>(rc.left, rc.top, rc.left, rc.bottom),
        CLine2D<T>(rc.right, rc.top, rc.right, rc.bottom),
    };
    int codes[4];
    for (int k = 0; k < 4; ++k) {
        codes[k] = LineIn(sides[k]);
        if (codes[k] == 2) return 2;
    }
    for (int c : {-1, 0, 1})
        if (codes[0] == c && codes[1] == c && codes[2] == c && codes[3] == c) return c;
    return 2;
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

template class CPolygonIndex<int>;
template class CPolygonIndex<float>;
template class CPolygonIndex<double>;

} // namespace VOQ::detail
