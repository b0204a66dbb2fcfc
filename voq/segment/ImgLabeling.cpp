#include "voq/segment/ImgLabeling.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <emmintrin.h>
#include <iostream>
#include <limits>
#include <type_traits>

#include "voq/foundation/Numerics.h"
#include "voq/segment/detail/LabelRuns.h"

namespace VOQ {

namespace {

using SRun = detail::SLabelRun;

// The first column of x ... end - 1 holding an object pixel, end when none.
template <class S, class Test> int NextObject(const S* row, int x, int end, const Test& isObject)
{
    while (x < end && !isObject(row[x])) ++x;
    return x;
}
template <class S, class Test> int NextBackground(const S* row, int x, int end, const Test& isObject)
{
    while (x < end && isObject(row[x])) ++x;
    return x;
}

// Masks are mostly empty: sixteen bytes at a time where none is positive.
int NextObject(const char* row, int x, int end, const SObjPositive& isObject)
{
    const __m128i zero = _mm_setzero_si128();
    while (x + 16 <= end) {
        const unsigned m = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_cmpgt_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x)), zero)));
        if (m) return x + __builtin_ctz(m);
        x += 16;
    }
    while (x < end && !isObject(row[x])) ++x;
    return x;
}

// Maxima groups are sought over whole rectangles of mostly other values:
// four floats at a time where none equals the value.
int NextObject(const float* row, int x, int end, const SObjEqual<float>& isObject)
{
    const __m128 v = _mm_set1_ps(isObject.value);
    while (x + 4 <= end) {
        const int m = _mm_movemask_ps(_mm_cmpeq_ps(_mm_loadu_ps(row + x), v));
        if (m) return x + __builtin_ctz(static_cast<unsigned>(m));
        x += 4;
    }
    while (x < end && !isObject(row[x])) ++x;
    return x;
}

// Largest label the destination type holds exactly, so that no two
// components can end up with the same value.
template <class D> long long MaxLabel()
{
    if (std::is_floating_point<D>::value) return 1LL << std::numeric_limits<D>::digits;
    return static_cast<long long>(std::numeric_limits<D>::max());
}

void Refuse(const char* why, std::vector<CRect<int>>* pRects, std::vector<int>* pAreas)
{
    std::cerr << "[ImgLabeling] " << why << "\n";
    if (pRects) pRects->clear();
    if (pAreas) pAreas->clear();
}

// The runs of object pixels of clip in raster order, their provisional
// labels resolved in table to final numbers 0 ... count - 1 in the raster
// order of the components' first pixels; rowStart[i] indexes the first run of
// region row i (one entry more closes the last row). Returns count.
template <class S, class Test>
int LabelRunsOf(const S* src, int w, const CRect<int>& clip, const Test& isObject, int gap,
                std::vector<SRun>& runs, std::vector<int>& table, std::vector<std::size_t>& rowStart)
{
    const int height = clip.Height();
    const long long d = gap > 0 ? gap : 0;
    // Rows further up than this cannot reach the current row; rows above the
    // region do not exist.
    const int nLinkRows = static_cast<int>(std::min<long long>(d < 1 ? 1 : d, height - 1));

    runs.clear();
    table.clear();
    rowStart.assign(static_cast<std::size_t>(height) + 1, 0);

    for (int i = 0; i < height; ++i) {
        const int y = clip.top + i;
        const S* row = src + static_cast<std::size_t>(y) * w;
        const std::size_t first = runs.size();
        rowStart[i] = first;
        int x = clip.left;
        while (x < clip.right) {
            x = NextObject(row, x, clip.right, isObject);
            if (x >= clip.right) break;
            const int x0 = x;
            x = NextBackground(row, x, clip.right, isObject);
            // A run within reach of the previous run of this row joins it;
            // the previous run's last pixel is the nearest object pixel left
            // of this one.
            int label;
            if (runs.size() > first && runs.back().x1 - 1 >= x0 - d) {
                label = runs.back().label;
            } else {
                label = static_cast<int>(table.size());
                table.push_back(label);
            }
            runs.push_back(SRun{x0, x, y, label});
        }

        // Link this row with the rows above it, the oldest first.
        const std::size_t b0 = first, b1 = runs.size();
        for (int dy = std::min(nLinkRows, i); dy >= 1; --dy) {
            const std::size_t a0 = rowStart[i - dy], a1 = rowStart[i - dy + 1];
            const long long r = d < 2 ? d
                                      : static_cast<long long>(std::sqrt(
                                            static_cast<double>(d * d - static_cast<long long>(dy) * dy)));
            // Runs of both rows are sorted and disjoint, so the runs above
            // that reach a run below form a window moving to the right.
            std::size_t ia = a0;
            for (std::size_t ib = b0; ib < b1; ++ib) {
                const SRun& B = runs[ib];
                while (ia < a1 && runs[ia].x1 + r <= B.x0) ++ia;
                for (std::size_t j = ia; j < a1 && runs[j].x0 - r < B.x1; ++j)
                    if (runs[j].label != B.label) UpdateTable(table, B.label, runs[j].label);
            }
        }
    }
    rowStart[height] = runs.size();

    // Final numbers: every root is the smallest label of its class, the
    // class's first run, so numbering the roots in order follows the raster
    // order of the components' first pixels.
    int count = 0;
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = table[i] == static_cast<int>(i) ? count++ : table[table[i]];

    return count;
}

} // namespace

template <class S, class D, class Test>
int ImgLabeling(const S* src, int w, int h, const CRect<int>& roi, D* dst, int w2, int h2,
                const CRect<int>& roi2, const Test& isObject, int gap, int minArea, int maxArea,
                std::vector<CRect<int>>* pRects, std::vector<int>* pAreas)
{
    const CRect<int> clip = CRect<int>(0, 0, w, h) & roi;
    const CRect<int> clip2 = CRect<int>(0, 0, w2, h2) & roi2;
    if (clip.IsEmpty()) {
        if (pRects) pRects->clear();
        if (pAreas) pAreas->clear();
        return 0;
    }
    const int width = clip.Width(), height = clip.Height();
    if (clip2.IsEmpty() || clip2.Width() < width || clip2.Height() < height) {
        Refuse("Destination region smaller than the source region.", pRects, pAreas);
        return -1;
    }
    std::vector<SRun> runs;
    std::vector<int> table;
    std::vector<std::size_t> rowStart;
    int count = LabelRunsOf(src, w, clip, isObject, gap, runs, table, rowStart);

    if (count > 0 && (minArea > 0 || maxArea > 0)) {
        std::vector<long long> area(static_cast<std::size_t>(count), 0);
        for (const SRun& run : runs) area[table[run.label]] += run.x1 - run.x0;
        const long long hi = maxArea > 0 ? maxArea : static_cast<long long>(width) * height;
        std::vector<int> remap(static_cast<std::size_t>(count));
        int kept = 0;
        for (int k = 0; k < count; ++k) remap[k] = (area[k] >= minArea && area[k] <= hi) ? kept++ : -1;
        for (int& t : table) t = remap[t];
        count = kept;
    }

    if (count > MaxLabel<D>()) {
        Refuse("Too many components for the label type.", pRects, pAreas);
        return -1;
    }

    if (pRects) pRects->assign(static_cast<std::size_t>(count), CRect<int>());
    if (pAreas) pAreas->assign(static_cast<std::size_t>(count), 0);
    const int ox = clip2.left - clip.left, oy = clip2.top - clip.top;
    for (int i = 0; i < height; ++i) {
        const int y2 = clip.top + i + oy;
        D* row = dst + static_cast<std::size_t>(y2) * w2;
        int x = clip.left;
        for (std::size_t k = rowStart[i]; k < rowStart[i + 1]; ++k) {
            const SRun& run = runs[k];
            for (; x < run.x0; ++x) row[x + ox] = D(0);
            x = run.x1;
            const int L = table[run.label];
            if (L < 0) continue;
            const D value = static_cast<D>(L + 1);
            for (int c = run.x0; c < run.x1; ++c) row[c + ox] = value;
            if (pRects) (*pRects)[L] |= CRect<int>(run.x0 + ox, y2, run.x1 + ox, y2 + 1);
            if (pAreas) {
                int& a = (*pAreas)[L];
                a = static_cast<int>(
                    std::min<long long>(INT_MAX, static_cast<long long>(a) + (run.x1 - run.x0)));
            }
        }
        for (; x < clip.right; ++x) row[x + ox] = D(0);
    }
    return count;
}

int ImgLabeling(const char* src, int w, int h, const CRect<int>& roi, int* dst, int w2, int h2,
                const CRect<int>& roi2, int gap, int minArea, int maxArea, std::vector<CRect<int>>* pRects,
                std::vector<int>* pAreas)
{
    return ImgLabeling(src, w, h, roi, dst, w2, h2, roi2, SObjPositive(), gap, minArea, maxArea, pRects,
                       pAreas);
}

namespace detail {

int LabelRuns8(const char* mask, int w, int h, const CRect<int>& roi, std::vector<SLabelRun>* runs)
{
    const CRect<int> clip = CRect<int>(0, 0, w, h) & roi;
    runs->clear();
    if (clip.IsEmpty()) return 0;
    std::vector<int> table;
    std::vector<std::size_t> rowStart;
    const int count = LabelRunsOf(mask, w, clip, SObjPositive(), 1, *runs, table, rowStart);
    for (SLabelRun& r : *runs) r.label = table[static_cast<std::size_t>(r.label)];
    return count;
}

int LabelRunsEqual(const float* src, int w, int h, const CRect<int>& roi, float value, int gap,
                   std::vector<SLabelRun>* runs)
{
    const CRect<int> clip = CRect<int>(0, 0, w, h) & roi;
    runs->clear();
    if (clip.IsEmpty()) return 0;
    std::vector<int> table;
    std::vector<std::size_t> rowStart;
    const int count = LabelRunsOf(src, w, clip, SObjEqual<float>{value}, gap, *runs, table, rowStart);
    for (SLabelRun& r : *runs) r.label = table[static_cast<std::size_t>(r.label)];
    return count;
}

} // namespace detail

// ---------------------------------------------------------------- instances

#define VOQ_IMG_LABELING(S, D, Test)                                                                         \
    template int ImgLabeling<S, D, Test>(const S*, int, int, const CRect<int>&, D*, int, int,                \
                                         const CRect<int>&, const Test&, int, int, int,                      \
                                         std::vector<CRect<int>>*, std::vector<int>*);

VOQ_IMG_LABELING(long, float, SObjNonNegative)
VOQ_IMG_LABELING(float, unsigned short, SObjEqual<float>)
VOQ_IMG_LABELING(float, int, SObjEqual<float>)
VOQ_IMG_LABELING(float, int, SObjNonPositive)
VOQ_IMG_LABELING(signed char, int, SObjNonPositive)
VOQ_IMG_LABELING(signed char, int, SObjEqual<signed char>)
VOQ_IMG_LABELING(float, float, SObjGreater<float>)
VOQ_IMG_LABELING(char, int, SObjPositive)

#undef VOQ_IMG_LABELING

} // namespace VOQ
