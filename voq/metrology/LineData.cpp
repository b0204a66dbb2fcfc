/*
 * Reads pixel values along a rasterised segment, and finds a least-cost vertical seam by dynamic
 * programming. ImgMinPathY first accumulates costs in place from top to bottom: each pixel adds
 * the cheapest of up to three pixels above it, as chosen by StepFrom. It then takes the cheapest
 * last-row column and walks upward with TraceBack, which repeats the same StepFrom choices on the
 * accumulated rows. TraceBack is therefore only meaningful after the forward pass.
 */
#include "voq/metrology/LineData.h"

#include <cstddef>

#include "voq/geometry2d/Raster.h"

namespace VOQ {

template <class T>
int ImgLineData(const T* img, int w, int h, const CRect<int>& roi, const CPt2D<int>& a, const CPt2D<int>& b,
                std::vector<T>* values, std::vector<CPt2D<int>>* points)
{
    const CRect<int> r = CRect<int>(0, 0, w, h) & roi;
    std::vector<CPt2D<int>> pts;
    int n = 0;
    if (!r.IsEmpty()) n = LinePoints<int>(a, b, r, &pts);
    // The count is taken from pts itself, so a non-positive return from LinePoints yields zero
    // samples even if it left points behind.
    if (n <= 0) pts.clear();
    n = static_cast<int>(pts.size());
    values->resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        (*values)[static_cast<std::size_t>(i)] = img[static_cast<std::ptrdiff_t>(pts[i].y) * w + pts[i].x];
    // Swapping hands over the positions without copying. Whatever *points held before is dropped
    // with pts.
    if (points) points->swap(pts);
    return n;
}

namespace {

// The predecessor column in row prev for column x, between left and last
// (inclusive): a neighbour wins only when strictly smaller, the left one
// before the right one.
template <class T> inline int StepFrom(const T* prev, int x, int left, int last)
{
    // A single column has only x itself as predecessor.
    if (left == last) return x;
    if (x == left) return prev[x + 1] < prev[x] ? x + 1 : x;
    if (x == last) return prev[x - 1] < prev[x] ? x - 1 : x;
    // Ties stay put: prev {5, 3, 3} with x = 1 gives 1. prev {2, 5, 2} gives 0, the left of two
    // equal minima.
    int p = prev[x - 1] < prev[x] ? x - 1 : x;
    if (prev[p] > prev[x + 1]) p = x + 1;
    return p;
}

// Expects the rows to be accumulated already and (*path)[rows - 1] to be set. It fills the path
// upward, choosing each column from the one below with the same StepFrom rule the forward pass
// used.
template <class T> void TraceBack(const T* cost, int w, const CRect<int>& r, std::vector<int>* path)
{
    const int last = r.right - 1;
    for (int y = r.bottom - 2; y >= r.top; --y) {
        const T* row = cost + static_cast<std::ptrdiff_t>(y) * w;
        const int c = (*path)[static_cast<std::size_t>(y + 1 - r.top)];
        (*path)[static_cast<std::size_t>(y - r.top)] = StepFrom(row, c, r.left, last);
    }
}

} // namespace

template <class T>
void ImgMinPathY(T* cost, int w, int h, const CRect<int>& roi, bool closed, std::vector<int>* path)
{
    const CRect<int> r = CRect<int>(0, 0, w, h) & roi;
    if (r.IsEmpty()) {
        path->clear();
        return;
    }
    const int rows = r.Height(), cols = r.Width();
    // A single column allows only one path, and the costs are left untouched.
    if (cols == 1) {
        path->assign(static_cast<std::size_t>(rows), r.left);
        return;
    }
    path->resize(static_cast<std::size_t>(rows));
    const int last = r.right - 1;
    // Rows go top-down, so each prev row is already accumulated. The first row keeps its raw
    // costs.
    for (int y = r.top + 1; y < r.bottom; ++y) {
        const T* prev = cost + static_cast<std::ptrdiff_t>(y - 1) * w;
        T* row = cost + static_cast<std::ptrdiff_t>(y) * w;
        for (int x = r.left; x <= last; ++x) row[x] += prev[StepFrom(prev, x, r.left, last)];
    }
    const T* end = cost + static_cast<std::ptrdiff_t>(r.bottom - 1) * w;
    int best = r.left;
    // Strict < keeps the leftmost of equal end costs.
    for (int x = r.left + 1; x <= last; ++x)
        if (end[x] < end[best]) best = x;
    (*path)[static_cast<std::size_t>(rows - 1)] = best;
    TraceBack(cost, w, r, path);
    if (closed) {
        const int d = path->back() - path->front();
        // Only one re-trace is made. It starts from the old first-row column, and the new
        // first-row column it produces is not checked again.
        if (d >= 2 || d <= -2) {
            path->back() = path->front();
            TraceBack(cost, w, r, path);
        }
    }
}

template int ImgLineData<float>(const float*, int, int, const CRect<int>&, const CPt2D<int>&,
                                const CPt2D<int>&, std::vector<float>*, std::vector<CPt2D<int>>*);
template int ImgLineData<unsigned char>(const unsigned char*, int, int, const CRect<int>&, const CPt2D<int>&,
                                        const CPt2D<int>&, std::vector<unsigned char>*,
                                        std::vector<CPt2D<int>>*);
template void ImgMinPathY<float>(float*, int, int, const CRect<int>&, bool, std::vector<int>*);
template void ImgMinPathY<double>(double*, int, int, const CRect<int>&, bool, std::vector<int>*);

} // namespace VOQ
