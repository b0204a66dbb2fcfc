#include "voq/segment/ImgFilling.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <emmintrin.h>
#include <functional>

namespace VOQ {

namespace {

// Span work of the fills with step 1 (gap 0 and 1), pixel by pixel.
template <class T, class Cmp, bool kScalar = false> struct SSpan {
    // Sets the fillable pixels left of x up to the first stop pixel (not
    // below left); returns the lowest column set, x when none.
    static int Left(T* r, int x, int left, T v, Cmp stop)
    {
        int g = x;
        while (g > left && !stop(r[g - 1], v)) r[--g] = v;
        return g;
    }
    // The mirror image up to hi (inclusive); returns the highest column set.
    static int Right(T* r, int x, int hi, T v, Cmp stop)
    {
        int t = x;
        while (t < hi && !stop(r[t + 1], v)) r[++t] = v;
        return t;
    }
    // Calls emit(c) for the first column of every run of fillable pixels in
    // x0 ... x1.
    template <class F> static void Starts(const T* r, int x0, int x1, T v, Cmp stop, F emit)
    {
        bool prev = false;
        for (int c = x0; c <= x1; ++c) {
            const bool f = !stop(r[c], v);
            if (f && !prev) emit(c);
            prev = f;
        }
    }
};

// The same for the char masks, sixteen pixels at a time: a pixel is fillable
// when it is below the value (signed bytes).
template <> struct SSpan<char, std::greater_equal<char>, false> {
    using Cmp = std::greater_equal<char>;

    static unsigned Fillable(const char* p, __m128i vv)
    {
        return static_cast<unsigned>(
            _mm_movemask_epi8(_mm_cmplt_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), vv)));
    }

    static int Left(char* r, int x, int left, char v, Cmp stop)
    {
        const __m128i vv = _mm_set1_epi8(v);
        int c = x - 1; // the next column to test
        while (c - 15 >= left) {
            const unsigned m = Fillable(r + c - 15, vv);
            if (m == 0xFFFFu) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(r + c - 15), vv);
                c -= 16;
                continue;
            }
            // Fillable columns above the highest stop pixel of the block.
            const int n = 15 - (31 - __builtin_clz(~m & 0xFFFFu));
            std::memset(r + c - n + 1, v, static_cast<std::size_t>(n));
            return c - n + 1;
        }
        return SSpan<char, Cmp, true>::Left(r, c + 1, left, v, stop);
    }

    static int Right(char* r, int x, int hi, char v, Cmp stop)
    {
        const __m128i vv = _mm_set1_epi8(v);
        int c = x + 1;
        while (c + 15 <= hi) {
            const unsigned m = Fillable(r + c, vv);
            if (m == 0xFFFFu) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(r + c), vv);
                c += 16;
                continue;
            }
            const int n = __builtin_ctz(~m);
            std::memset(r + c, v, static_cast<std::size_t>(n));
            return c + n - 1;
        }
        return SSpan<char, Cmp, true>::Right(r, c - 1, hi, v, stop);
    }

    template <class F> static void Starts(const char* r, int x0, int x1, char v, Cmp stop, F emit)
    {
        const __m128i vv = _mm_set1_epi8(v);
        std::uint64_t prev = 0;
        int c = x0;
        // Sixty-four pixels a mask, so that rows already filled (no run
        // start) pass quickly.
        for (; c + 63 <= x1; c += 64) {
            const std::uint64_t m =
                std::uint64_t(Fillable(r + c, vv)) | std::uint64_t(Fillable(r + c + 16, vv)) << 16 |
                std::uint64_t(Fillable(r + c + 32, vv)) << 32 | std::uint64_t(Fillable(r + c + 48, vv)) << 48;
            std::uint64_t starts = m & ~((m << 1) | prev);
            while (starts) {
                emit(c + __builtin_ctzll(starts));
                starts &= starts - 1;
            }
            prev = m >> 63;
        }
        for (; c + 15 <= x1; c += 16) {
            const std::uint64_t m = Fillable(r + c, vv);
            std::uint64_t starts = m & ~((m << 1) | prev) & 0xFFFFu;
            while (starts) {
                emit(c + __builtin_ctzll(starts));
                starts &= starts - 1;
            }
            prev = (m >> 15) & 1u;
        }
        for (; c <= x1; ++c) {
            const std::uint64_t f = stop(r[c], v) ? 0u : 1u;
            if (f && !prev) emit(c);
            prev = f;
        }
    }
};

} // namespace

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

    if (s == 1) {
        // Plain spans: scans to the nearest stop pixel, one seed per run of
        // fillable pixels on the rows above and below. A seed remembers the
        // span it was found from, which is filled by then: the scan of that
        // span's row skips it (no run of fillable pixels crosses it).
        struct SSeed {
            int x, y;
            int fromY, from0, from1; // the finder's row and span; fromY = y: none
        };
        using Span = SSpan<T, Cmp>;
        const int D = static_cast<int>(d);
        std::deque<SSeed> spans;
        spans.push_back(SSeed{seed.x, seed.y, seed.y, 0, -1});
        while (!spans.empty()) {
            const SSeed p = spans.front();
            spans.pop_front();
            T* r = row(p.y);
            if (stop(r[p.x], value)) continue;
            r[p.x] = value;
            const int g = Span::Left(r, p.x, clip.left, value, stop);
            const int t = Span::Right(r, p.x, clip.right - 1, value, stop);
            const int x0 = std::max(g - D, clip.left), x1 = std::min(t + D, clip.right - 1);
            for (const int y : {p.y - 1, p.y + 1}) {
                if (y < clip.top || y >= clip.bottom) continue;
                auto emit = [&](int x) { spans.push_back(SSeed{x, y, p.y, g, t}); };
                if (y != p.fromY || p.from1 < x0 || p.from0 > x1) {
                    Span::Starts(row(y), x0, x1, value, stop, emit);
                    continue;
                }
                if (x0 < p.from0) Span::Starts(row(y), x0, p.from0 - 1, value, stop, emit);
                if (p.from1 < x1) Span::Starts(row(y), p.from1 + 1, x1, value, stop, emit);
            }
        }
        return;
    }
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
