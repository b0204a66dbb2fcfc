/*
 * Computes grey-level erosion and dilation over a structuring element given as pixel offsets, and
 * grows the pixels that equal one value by a disc. ElementFilter does the offset walk for both
 * element forms. It clips both regions and cuts them to a common size. For each row it then keeps
 * only the offsets whose target row stays in the source region, and scans that row's columns. The
 * two offset-based public functions differ only in the comparison they pass. The disc form first
 * copies the region, then stamps discs into the destination while taking the test values from the
 * source only.
 */
#include "voq/imgproc/ImgMorph.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "voq/imgproc/ImgCopy.h"
#include "voq/imgproc/detail/ImgClip.h"
#include "voq/imgproc/detail/Region.h"

namespace VOQ {

namespace {

using detail::Index;

// better(a, b): whether a replaces the running value b.
template <class T, class Better>
void ElementFilter(T const* src, int w, int h, CRect<int> const& roi, T* dst, int w2, int h2,
                   CRect<int> const& roi2, CPt2D<int> const* offsets, int count, Better better)
{
    if (offsets == nullptr || count < 1) return;
    CRect<int> R = ImgClipRoi(w, h, roi), Q = ImgClipRoi(w2, h2, roi2);
    // When the cut answers false nothing is written. Afterwards R and Q have equal width and
    // height, so source row y maps to destination row Q.top + (y - R.top).
    if (!ImgCutToCommonSize(R, Q)) return;
    // Per row, the offsets whose target row lies in the region; targets are
    // tested in 64 bits so that any offset is safe.
    std::vector<int> rowOk;
    rowOk.reserve(static_cast<std::size_t>(count));
    for (int y = R.top; y < R.bottom; ++y) {
        // rowOk is reused across rows and only cleared, so its reserved capacity of count entries
        // avoids reallocating per row.
        rowOk.clear();
        for (int k = 0; k < count; ++k) {
            const long long ty = static_cast<long long>(y) + offsets[k].y;
            if (ty >= R.top && ty < R.bottom) rowOk.push_back(k);
        }
        // A row with no in-range vertical offset writes no output pixels, leaving that destination
        // row as it was.
        if (rowOk.empty()) continue;
        T* out = dst + Index(Q.left, Q.top + (y - R.top), w2);
        for (int x = R.left; x < R.right; ++x) {
            bool any = false;
            // The first in-range target seeds v (any is false), so T() is never compared. On ties
            // the value from the earlier offset is kept.
            T v = T();
            for (int k : rowOk) {
                const long long tx = static_cast<long long>(x) + offsets[k].x;
                if (tx < R.left || tx >= R.right) continue;
                // Both coordinates were checked to lie inside R, so narrowing tx to int and the
                // index stay within the source region.
                const T s = src[Index(static_cast<int>(tx), y + offsets[k].y, w)];
                if (!any || better(s, v)) {
                    v = s;
                    any = true;
                }
            }
            if (any) out[x - R.left] = v;
        }
    }
}

} // namespace

template <class T>
void ImgErosion(T const* src, int w, int h, CRect<int> const& roi, T* dst, int w2, int h2,
                CRect<int> const& roi2, CPt2D<int> const* offsets, int count)
{
    // a < b keeps the smallest value. For float, a NaN that seeds v is never replaced, because
    // every comparison with it is false.
    ElementFilter(src, w, h, roi, dst, w2, h2, roi2, offsets, count, [](T a, T b) { return a < b; });
}

template <class T>
void ImgDilation(T const* src, int w, int h, CRect<int> const& roi, T* dst, int w2, int h2,
                 CRect<int> const& roi2, CPt2D<int> const* offsets, int count)
{
    ElementFilter(src, w, h, roi, dst, w2, h2, roi2, offsets, count, [](T a, T b) { return a > b; });
}

template <class T>
void ImgDilation(T const* src, int w, int h, CRect<int> const& roi, T* dst, int w2, int h2,
                 CRect<int> const& roi2, T value, double radius)
{
    CRect<int> R = ImgClipRoi(w, h, roi), Q = ImgClipRoi(w2, h2, roi2);
    if (!ImgCutToCommonSize(R, Q)) return;
    ImgCopy<T, T>(src, w, h, R, dst, w2, h2, Q);
    // The copy happens before this test, so a negative or NaN radius still leaves a plain copy of
    // the region.
    if (!(radius >= 0.0)) return;
    const int W = R.right - R.left, H = R.bottom - R.top;
    // Offsets beyond the region's size never land inside it, so the disc's
    // half side is held there; this also keeps the truncation defined.
    const double rr = radius * radius;
    // Example: radius 1.5 gives rr = 2.25 and n = 1, so all nine offsets of the 3 x 3 square pass
    // (each corner has 2). Radius 1 also gives n = 1 but rr = 1, leaving the cross of five.
    const long long n = static_cast<long long>(std::min(radius, static_cast<double>(std::max(W, H))));
    for (int y = 0; y < H; ++y) {
        const T* in = src + Index(R.left, R.top + y, w);
        for (int x = 0; x < W; ++x) {
            if (!(in[x] == value)) continue;
            // The offset ranges are cut so that y + dy stays in 0..H-1 and x + dx in 0..W-1,
            // keeping every write inside the common-size destination region.
            const long long dy0 = std::max(-n, static_cast<long long>(-y)),
                            dy1 = std::min(n, static_cast<long long>(H - 1 - y));
            const long long dx0 = std::max(-n, static_cast<long long>(-x)),
                            dx1 = std::min(n, static_cast<long long>(W - 1 - x));
            for (long long dy = dy0; dy <= dy1; ++dy) {
                // out is the start of the destination row at Q.left, so out[x + dx] lands at
                // column Q.left + x + dx.
                T* out = dst + Index(Q.left, Q.top + y + static_cast<int>(dy), w2);
                for (long long dx = dx0; dx <= dx1; ++dx)
                    if (static_cast<double>(dx * dx + dy * dy) <= rr) out[x + dx] = value;
            }
        }
    }
}

// Only these element types are instantiated here; any other type fails to link.
template void ImgErosion<int>(int const*, int, int, CRect<int> const&, int*, int, int, CRect<int> const&,
                              CPt2D<int> const*, int);
template void ImgErosion<float>(float const*, int, int, CRect<int> const&, float*, int, int,
                                CRect<int> const&, CPt2D<int> const*, int);
template void ImgDilation<float>(float const*, int, int, CRect<int> const&, float*, int, int,
                                 CRect<int> const&, CPt2D<int> const*, int);
template void ImgDilation<float>(float const*, int, int, CRect<int> const&, float*, int, int,
                                 CRect<int> const&, float, double);
template void ImgDilation<char>(char const*, int, int, CRect<int> const&, char*, int, int, CRect<int> const&,
                                char, double);

} // namespace VOQ
