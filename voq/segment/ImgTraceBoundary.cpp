/*
 * Traces the outlines of the object pixels in an image region and turns them into smoothed
 * polylines, pruning outlines that shadow longer ones along the way. ImgTraceBoundary picks the
 * comparison from level and background, lets detail::ImgBoundary collect integer contours, and
 * drops contours of zero area. It passes the rest through RemoveNearbyShortPath, and only then
 * smooths and reduces them into *paths. RemoveNearbyShortPath sorts longest first, so each path is
 * judged only against the paths before it. It limits the point tests with bounding boxes and, when
 * that pays, a coarse grid of grown boxes.
 */
#include "voq/segment/ImgTraceBoundary.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <emmintrin.h>
#include <utility>

#include "voq/geometry2d/Distance.h"
#include "voq/region2d/Area2.h"
#include "voq/segment/detail/Contour.h"

namespace VOQ {

namespace {

// The bounds are inclusive: right and bottom are the largest coordinates, which is what holds
// compares against. An empty list gives a default rectangle.
CRect<int> BoundsOf(const std::vector<CPt2D<int>>& p)
{
    if (p.empty()) return CRect<int>();
    CRect<int> r(p[0].x, p[0].y, p[0].x, p[0].y);
    for (const CPt2D<int>& q : p) {
        r.left = std::min(r.left, q.x);
        r.top = std::min(r.top, q.y);
        r.right = std::max(r.right, q.x);
        r.bottom = std::max(r.bottom, q.y);
    }
    return r;
}

// Every point of near lies within squared distance 4 of a point of far.
bool AllClose(const std::vector<CPt2D<int>>& near, const std::vector<CPt2D<int>>& far)
{
    const int n = static_cast<int>(far.size());
    for (const CPt2D<int>& p : near) {
        double d2 = 0.0;
        ClosestPoint(far.data(), n, p, &d2);
        // Returns at the first point farther than 2 pixels, so a distant path usually costs a
        // single ClosestPoint call.
        if (d2 > 4.0) return false;
    }
    return true;
}

template <class T> bool Greater(T a, T b) { return detail::BndValue(a) > detail::BndValue(b); }

// The exchange sort, longest first: for each d, every later path longer
// than the one at d is swapped into d. Only the swaps matter, and they happen
// where a size beats the running maximum of the pass, so the passes scan the
// sizes four at a time for those.
void ExchangeSortLongestFirst(std::vector<std::vector<CPt2D<int>>>& p)
{
    const size_t n = p.size();
    bool small = true;
    for (const auto& q : p) small = small && q.size() <= static_cast<size_t>(INT_MAX);
    // A size above INT_MAX does not fit the 32-bit lanes, so the plain exchange sort runs on the
    // paths themselves.
    if (!small) {
        for (size_t d = 0; d + 1 < n; ++d)
            for (size_t i = d + 1; i < n; ++i)
                if (p[d].size() < p[i].size()) std::swap(p[d], p[i]);
        return;
    }
    // The fast path sorts the sizes together with a permutation and moves each path only once at
    // the end, instead of swapping vectors at every exchange.
    std::vector<int> size(n);
    std::vector<size_t> order(n);
    for (size_t i = 0; i < n; ++i) {
        size[i] = static_cast<int>(p[i].size());
        order[i] = i;
    }
    // Worked example: sizes 3 5 4 7. At d = 0 the 5 and then the 7 are swapped in, giving 7 3 4 5;
    // d = 1 gives 7 5 3 4, and d = 2 gives 7 5 4 3. These are the same swaps the plain loop makes.
    for (size_t d = 0; d + 1 < n; ++d) {
        size_t i = d + 1;
        for (;;) {
            const __m128i cur = _mm_set1_epi32(size[d]);
            // A block of four is skipped when no lane exceeds size[d]. The signed cmpgt is exact
            // because every size is at most INT_MAX.
            while (i + 4 <= n &&
                   !_mm_movemask_epi8(_mm_cmpgt_epi32(
                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(size.data() + i)), cur)))
                i += 4;
            while (i < n && size[i] <= size[d]) ++i;
            if (i >= n) break;
            std::swap(size[d], size[i]);
            std::swap(order[d], order[i]);
            // Scanning resumes after the swapped slot: the earlier entries were not greater than
            // the old size[d], so they are not greater than the larger new one either.
            ++i;
        }
    }
    std::vector<std::vector<CPt2D<int>>> sorted(n);
    for (size_t i = 0; i < n; ++i) sorted[i] = std::move(p[order[i]]);
    p.swap(sorted);
}

} // namespace

void RemoveNearbyShortPath(std::vector<std::vector<CPt2D<int>>>* paths)
{
    if (paths->empty()) return;
    std::vector<std::vector<CPt2D<int>>>& p = *paths;
    const size_t n = p.size();
    // After the sort, any empty paths sit at the end.
    ExchangeSortLongestFirst(p);
    if (n < 2) return;

    // Closeness needs every point of path i within 2 pixels of path j, so a
    // path j whose box grown by 2 does not hold path i's box cannot qualify.
    // Paths j < i are never erased before path i is judged, so the verdicts
    // do not depend on each other: the candidates come from a grid of the
    // grown boxes, looked up at the corner of path i's box.
    std::vector<CRect<int>> box(n);
    CRect<int> all;
    bool any = false;
    for (size_t i = 0; i < n; ++i) {
        if (p[i].empty()) continue;
        box[i] = BoundsOf(p[i]);
        const CRect<int> g(box[i].left - 2, box[i].top - 2, box[i].right + 2, box[i].bottom + 2);
        all = any ? CRect<int>(std::min(all.left, g.left), std::min(all.top, g.top),
                               std::max(all.right, g.right), std::max(all.bottom, g.bottom))
                  : g;
        any = true;
    }
    // Cells start 8 pixels wide and double until the union needs at most 16384 cells. For a union
    // spanning 0 to 2000, shift 3 gives 251 x 251 cells, which is too many, and shift 4 gives 126
    // x 126 = 15876. The int64 casts keep right - left from overflowing.
    int64_t shift = 3;
    auto cellsX = [&]() { return ((static_cast<int64_t>(all.right) - all.left) >> shift) + 1; };
    auto cellsY = [&]() { return ((static_cast<int64_t>(all.bottom) - all.top) >> shift) + 1; };
    while (any && cellsX() * cellsY() > 16384) ++shift;
    const int64_t gx = any ? cellsX() : 0, gy = any ? cellsY() : 0;
    auto cx = [&](int x) { return (static_cast<int64_t>(x) - all.left) >> shift; };
    auto cy = [&](int y) { return (static_cast<int64_t>(y) - all.top) >> shift; };
    int64_t entries = 0;
    for (size_t j = 0; j < n; ++j)
        if (!p[j].empty())
            entries += (cx(box[j].right + 2) - cx(box[j].left - 2) + 1) *
                       (cy(box[j].bottom + 2) - cy(box[j].top - 2) + 1);
    // The grid is built only when its slots (one per covered cell per grown box) stay within
    // n*n/4; otherwise the pairwise loop runs.
    const bool grid = any && entries <= static_cast<int64_t>(n) * static_cast<int64_t>(n) / 4;
    std::vector<size_t> start, list;
    if (grid) {
        // After the counting pass and the prefix sum, the boxes covering cell k are list[start[k]]
        // up to list[start[k + 1]], stored in ascending j.
        start.assign(static_cast<size_t>(gx * gy) + 1, 0);
        auto each = [&](size_t j, auto f) {
            for (int64_t y = cy(box[j].top - 2); y <= cy(box[j].bottom + 2); ++y)
                for (int64_t x = cx(box[j].left - 2); x <= cx(box[j].right + 2); ++x)
                    f(static_cast<size_t>(y * gx + x));
        };
        for (size_t j = 0; j < n; ++j)
            if (!p[j].empty()) each(j, [&](size_t k) { ++start[k + 1]; });
        for (size_t k = 1; k < start.size(); ++k) start[k] += start[k - 1];
        list.resize(start.back());
        std::vector<size_t> next(start.begin(), start.end() - 1);
        for (size_t j = 0; j < n; ++j)
            if (!p[j].empty()) each(j, [&](size_t k) { list[next[k]++] = j; });
    }
    auto holds = [&](size_t j, size_t i) {
        const CRect<int>& a = box[j];
        const CRect<int>& b = box[i];
        return !(b.left < a.left - 2 || b.top < a.top - 2 || b.right > a.right + 2 ||
                 b.bottom > a.bottom + 2);
    };
    std::vector<char> erase(n, 0);
    // The loop stops at index 1, so the longest path is never erased; empty paths are erased
    // without a test.
    for (size_t i = n - 1; i >= 1; --i) {
        if (p[i].empty()) {
            erase[i] = 1;
            continue;
        }
        if (grid) {
            // Any qualifying j has a grown box that holds path i's top-left corner, so that cell
            // lists every candidate. Because the list ascends in j, the scan ends at the first j
            // >= i.
            const size_t k = static_cast<size_t>(cy(box[i].top) * gx + cx(box[i].left));
            for (size_t e = start[k]; e < start[k + 1] && list[e] < i; ++e)
                if (holds(list[e], i) && AllClose(p[i], p[list[e]])) {
                    erase[i] = 1;
                    break;
                }
        } else {
            for (size_t j = 0; j < i; ++j)
                if (!p[j].empty() && holds(j, i) && AllClose(p[i], p[j])) {
                    erase[i] = 1;
                    break;
                }
        }
    }
    size_t kept = 0;
    for (size_t i = 0; i < n; ++i)
        if (!erase[i]) {
            if (kept != i) p[kept] = std::move(p[i]);
            ++kept;
        }
    p.resize(kept);
}

template <class T, class U>
int ImgTraceBoundary(T const* src, int w, int h, CRect<int> const& roi, T background, T level,
                     int smoothRounds, bool reduce, std::vector<std::vector<CPt2D<U>>>* paths)
{
    paths->clear();
    std::vector<detail::Contour> contours;
    // When Greater is false, equality included, the at-or-below comparison is used.
    if (Greater(level, background))
        detail::ImgBoundary<T, detail::SBndGreaterEqual>(src, w, h, roi, level, &contours);
    else
        detail::ImgBoundary<T, detail::SBndLessEqual>(src, w, h, roi, level, &contours);

    // Zero-area contours are removed first, so they neither take part in pruning nor reach
    // smoothing.
    contours.erase(std::remove_if(contours.begin(), contours.end(),
                                  [](const detail::Contour& c) {
                                      return Area2(c.data(), static_cast<int>(c.size())) == 0.0;
                                  }),
                   contours.end());
    RemoveNearbyShortPath(&contours);
    detail::SmoothReducePath(&contours, smoothRounds, reduce, paths, nullptr);
    // Fewer than three points enclose no area, so these results of reduction are dropped last.
    paths->erase(std::remove_if(paths->begin(), paths->end(),
                                [](const std::vector<CPt2D<U>>& q) { return q.size() < 3; }),
                 paths->end());
    return static_cast<int>(paths->size());
}

template int ImgTraceBoundary<char, float>(char const*, int, int, CRect<int> const&, char, char, int, bool,
                                           std::vector<std::vector<CPt2D<float>>>*);
template int ImgTraceBoundary<float, float>(float const*, int, int, CRect<int> const&, float, float, int,
                                            bool, std::vector<std::vector<CPt2D<float>>>*);
template int ImgTraceBoundary<float, double>(float const*, int, int, CRect<int> const&, float, float, int,
                                             bool, std::vector<std::vector<CPt2D<double>>>*);

} // namespace VOQ
