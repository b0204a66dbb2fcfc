// Private region helpers shared by the image function sources; not part of
// the public interface.
#pragma once

#include <cstddef>
#include <cstdint>

#include "voq/geometry2d/Rect.h"
#include "voq/imgproc/detail/ImgClip.h"

namespace VOQ {
namespace detail {

// Offset of pixel (x, y) in a buffer of w columns, in the signed pointer
// width so that offsets upward or to the left stay well defined.
inline std::ptrdiff_t Index(int x, int y, int w) { return static_cast<std::ptrdiff_t>(y) * w + x; }

// Whether a clipped region holds no pixel (also when it is inverted).
inline bool IsEmptyRect(CRect<int> const& r) { return r.left >= r.right || r.top >= r.bottom; }

// Pixel count of a clipped region as the signed product of its extents
// (0 or negative for regions without pixels), formed without overflow.
inline double PixelCount(CRect<int> const& r)
{
    return static_cast<double>(static_cast<std::int64_t>(r.bottom - r.top) *
                               static_cast<std::int64_t>(r.right - r.left));
}

// Smallest and largest pixel of a non-empty clipped region, compared with
// the element's own operators (a NaN first pixel stays the result).
template <class T> void MinMaxOf(T const* img, int w, CRect<int> const& r, T* mn, T* mx)
{
    T lo = img[Index(r.left, r.top, w)];
    T hi = lo;
    for (int y = r.top; y < r.bottom; ++y) {
        T const* row = img + Index(0, y, w);
        for (int x = r.left; x < r.right; ++x) {
            const T v = row[x];
            if (lo > v) lo = v;
            if (v > hi) hi = v;
        }
    }
    *mn = lo;
    *mx = hi;
}

// Holds every pixel of a clipped region to [lo, hi] (lo <= hi); NaN pixels
// are left as they are.
template <class T> void ClampRegion(T* img, int w, CRect<int> const& r, T lo, T hi)
{
    for (int y = r.top; y < r.bottom; ++y) {
        T* row = img + Index(0, y, w);
        for (int x = r.left; x < r.right; ++x) {
            if (row[x] < lo)
                row[x] = lo;
            else if (row[x] > hi)
                row[x] = hi;
        }
    }
}

// Walks the clipped source and destination regions pairwise over their
// common size, calling row(source row, destination row, columns) once per
// row, top to bottom.
template <class S, class D, class Row>
void WalkRowPairs(S const* src, int w, int h, CRect<int> const& roi, D* dst, int w2, int h2,
                  CRect<int> const& roi2, Row row)
{
    CRect<int> r = ImgClipRoi(w, h, roi), d = ImgClipRoi(w2, h2, roi2);
    if (!ImgCutToCommonSize(r, d)) return;
    const int cols = r.right - r.left;
    for (int k = 0; k < r.bottom - r.top; ++k)
        row(src + Index(r.left, r.top + k, w), dst + Index(d.left, d.top + k, w2), cols);
}

} // namespace detail
} // namespace VOQ
