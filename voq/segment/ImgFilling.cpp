#include "voq/segment/ImgFilling.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>

namespace VOQ {

template <class T, class Cmp>
void ImgFilling(T* img, int w, int h, const CRect<int>& roi, T value, Cmp stop, CPt2D<int> seed, int gap)
{
    const CRect<int> clip = CRect<int>(0, 0, w, h) & roi;
    if (!img || clip.IsEmpty() || !clip.PtIn(seed)) return;
    // The filled pixels must stop the fill themselves, or it never ends.
    if (!stop(value, value)) return;

    const std::int64_t cw = clip.Width(), ch = clip.Height();
    // A reach beyond the region's width plus height finds nothing more, so the
    // distance is held there; the result is the same.
    const std::int64_t d = std::min<std::int64_t>(gap > 0 ? gap : 0, cw + ch);
    const std::int64_t s = d > 1 ? d : 1;
    const std::int64_t d2 = d * d;

    auto row = [&](int y) { return img + static_cast<std::ptrdiff_t>(y) * w; };

    std::deque<CPt2D<int>> work;
    work.push_back(seed);
    while (!work.empty()) {
        const CPt2D<int> p = work.front();
        work.pop_front();
        T* r = row(p.y);
        if (stop(r[p.x], value)) continue;
        r[p.x] = value;

        // Left scan in steps of s columns; a step that sets nothing ends it.
        // Columns already tested (and found stopping) are not tested again.
        std::int64_t g = p.x, tested = p.x;
        for (;;) {
            const std::int64_t lo = std::max<std::int64_t>(g - s, clip.left);
            if (lo >= g) break;
            std::int64_t lowest = g;
            for (std::int64_t x = std::min(g, tested) - 1; x >= lo; --x) {
                if (!stop(r[x], value)) {
                    r[x] = value;
                    lowest = x;
                }
            }
            tested = std::min(tested, lo);
            if (lowest == g) break;
            g = lowest;
        }
        std::int64_t t = p.x;
        tested = p.x;
        for (;;) {
            const std::int64_t hi = std::min<std::int64_t>(t + s, clip.right - 1);
            if (hi <= t) break;
            std::int64_t highest = t;
            for (std::int64_t x = std::max(t, tested) + 1; x <= hi; ++x) {
                if (!stop(r[x], value)) {
                    r[x] = value;
                    highest = x;
                }
            }
            tested = std::max(tested, hi);
            if (highest == t) break;
            t = highest;
        }

        // Rows y-1, y+1, y-2, y+2, ... y-s, y+s: one seed per run of fillable
        // pixels, runs parted by fewer than m stop pixels counting as one.
        for (std::int64_t dy = 1; dy <= s; ++dy) {
            if (p.y - dy < clip.top && p.y + dy >= clip.bottom) break;
            const std::int64_t D =
                d < 2 ? d : static_cast<std::int64_t>(std::sqrt(static_cast<double>(d2 - dy * dy)));
            const std::int64_t m = std::max<std::int64_t>(D, 1);
            const std::int64_t x0 = std::max<std::int64_t>(g - D, clip.left);
            const std::int64_t x1 = std::min<std::int64_t>(t + D, clip.right - 1);
            for (int side = 0; side < 2; ++side) {
                const std::int64_t y = side == 0 ? p.y - dy : p.y + dy;
                if (y < clip.top || y >= clip.bottom) continue;
                const T* q = row(static_cast<int>(y));
                std::int64_t counter = m;
                for (std::int64_t x = x0; x <= x1; ++x) {
                    if (stop(q[x], value)) {
                        if (counter < m) ++counter;
                    } else {
                        if (counter >= m)
                            work.push_back(CPt2D<int>(static_cast<int>(x), static_cast<int>(y)));
                        counter = 0;
                    }
                }
            }
        }
    }
}

// ---------------------------------------------------------------- instances

template void ImgFilling<float, std::equal_to<float>>(float*, int, int, const CRect<int>&, float,
                                                      std::equal_to<float>, CPt2D<int>, int);
template void ImgFilling<float, std::greater_equal<float>>(float*, int, int, const CRect<int>&, float,
                                                           std::greater_equal<float>, CPt2D<int>, int);
template void ImgFilling<float, std::less_equal<float>>(float*, int, int, const CRect<int>&, float,
                                                        std::less_equal<float>, CPt2D<int>, int);
template void ImgFilling<char, std::greater_equal<char>>(char*, int, int, const CRect<int>&, char,
                                                         std::greater_equal<char>, CPt2D<int>, int);

} // namespace VOQ
