// The mean filter sums many windows side by side in vector registers (SSE2,
// or AVX2 where the processor has it); each window's sum must stay the one
// the plain running-sum scheme computes, to the bit, at every SIMD level. The scheme is kept here as the reference: column sums carried down
// one row at a time, window sums carried along the row, border bands summed
// directly, all in double.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <vector>

#include "voq/imgproc/ImgFilter.h"
#include "voq/imgproc/detail/ImgClip.h"
#include "voq/imgproc/detail/ImgPixelCast.h"
#include "voq/imgproc/detail/ImgSimd.h"

using VOQ::CRect;

namespace {

// Returns the inclusive span of indices a window of b covers around p, clipped to [0, n-1]; it
// reaches (b-1)/2 before p and b/2 after, so for b = 4 and p = 0 the span is -1..2, clipped to
// 0..2.
void Span(int p, int b, int n, int* lo, int* hi)
{
    const long long l = static_cast<long long>(p) - (b - 1) / 2, r = static_cast<long long>(p) + b / 2;
    *lo = static_cast<int>(l < 0 ? 0 : l);
    *hi = static_cast<int>(r > n - 1 ? n - 1 : r);
}

// Interior pixels, whose whole window fits, are found with running sums; the four border bands sum
// their clipped window directly and divide by the number of pixels it actually covers.
template <class S, class D>
void ReferenceMean(const S* src, int w, int h, CRect<int> roi, D* dst, int w2, int h2, CRect<int> roi2,
                   int bw, int bh)
{
    CRect<int> R = VOQ::ImgClipRoi(w, h, roi), Q = VOQ::ImgClipRoi(w2, h2, roi2);
    // A window below 1 or ROIs with no common size leave dst as it was, so both buffers keep their
    // fill value.
    if (bw < 1 || bh < 1 || !VOQ::ImgCutToCommonSize(R, Q)) return;
    const int W = R.right - R.left, H = R.bottom - R.top;
    // Clamping keeps at least one interior row and column: with bw = W = 4, ax = 1 and W-1-bx = 1.
    bw = std::min(bw, W);
    bh = std::min(bh, H);
    auto v = [&](int x, int y) {
        return static_cast<double>(src[(R.top + y) * static_cast<std::ptrdiff_t>(w) + R.left + x]);
    };
    auto put = [&](int x, int y, double s, double n) {
        dst[(Q.top + y) * static_cast<std::ptrdiff_t>(w2) + Q.left + x] =
            VOQ::ImgTruncToPixelLowBits<D>(s / n);
    };
    // An even window reaches one pixel further right and down: bw = 4 gives ax = 1, bx = 2.
    const int ax = (bw - 1) / 2, bx = bw / 2, ay = (bh - 1) / 2, by = bh / 2;
    // Each column starts with the sum of rows 0..bh-1, the window for centre row ay.
    std::vector<double> col(static_cast<std::size_t>(W), 0.0);
    for (int x = 0; x < W; ++x)
        for (int y = 0; y < bh; ++y) col[x] += v(x, y);
    const double n = static_cast<double>(bw) * static_cast<double>(bh);
    for (int y = ay; y <= H - 1 - by; ++y) {
        // Later rows add the entering row y+by and drop row y-ay-1; the difference is taken first,
        // and the vector code must round in this same order to match bit for bit.
        if (y > ay)
            for (int x = 0; x < W; ++x) col[x] += (v(x, y + by) - v(x, y - ay - 1));
        double s = 0.0;
        // The first window, columns 0..bw-1, belongs to centre column ax.
        for (int x = 0; x < bw; ++x) s += col[x];
        put(ax, y, s, n);
        for (int x = ax + 1; x <= W - 1 - bx; ++x) {
            s += (col[x + bx] - col[x - ax - 1]);
            put(x, y, s, n);
        }
    }
    // For border pixels the divisor is the clipped count: with bw = 3 at x = 0, Span gives columns
    // 0..1, so two columns are averaged.
    auto band = [&](int x0, int y0, int x1, int y1) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                int r0, r1, c0, c1;
                Span(y, bh, H, &r0, &r1);
                Span(x, bw, W, &c0, &c1);
                double acc = 0.0;
                for (int yy = r0; yy <= r1; ++yy)
                    for (int xx = c0; xx <= c1; ++xx) acc += v(xx, yy);
                put(x, y, acc, static_cast<double>(r1 - r0 + 1) * static_cast<double>(c1 - c0 + 1));
            }
    };
    // Top rows, bottom rows, then the left and right ends of the middle rows; with the interior
    // they cover each pixel once, since ay + by = bh-1 < H.
    band(0, 0, W, ay);
    band(0, H - by, W, H);
    band(0, ay, ax, H - by);
    band(W - bx, ay, W, H - by);
}

// Bit-for-bit equality; NaN results need only both be NaN (their payload
// follows the operand order the compiler picks for the reference).
template <class D> bool Same(D a, D b)
{
    if constexpr (std::is_floating_point_v<D>)
        if (std::isnan(a) && std::isnan(b)) return true;
    return std::memcmp(&a, &b, sizeof(D)) == 0;
}

// Bytes ignore the special flag and take any value; special integers span about ±2e9, so window
// sums leave the int range.
template <class S> S RandomPixel(std::mt19937& gen, bool special)
{
    if constexpr (std::is_floating_point_v<S>) {
        if (special) {
            const S odd[] = {std::numeric_limits<S>::quiet_NaN(),
                             std::numeric_limits<S>::infinity(),
                             -std::numeric_limits<S>::infinity(),
                             S(-0.0),
                             S(1e30),
                             S(-1e-30)};
            // One of the six odd values, chosen evenly.
            return odd[gen() % 6];
        }
        return static_cast<S>(std::uniform_real_distribution<double>(-300.0, 300.0)(gen));
    } else if constexpr (sizeof(S) == 1) {
        return static_cast<S>(gen() & 0xFF);
    } else {
        return static_cast<S>(std::uniform_int_distribution<int>(special ? -2000000000 : -1000,
                                                                 special ? 2000000000 : 1000)(gen));
    }
}

// Each of the 120 rounds draws sizes, ROIs and a window, runs ImgFltMean at SIMD levels 0, 1 and
// 2, and compares the whole buffer, so writes outside the destination ROI show as changed fill
// values.
template <class S, class D> void CompareWithReference(unsigned seed)
{
    std::mt19937 gen(seed);
    for (int round = 0; round < 120; ++round) {
        const int w = 1 + static_cast<int>(gen() % 70), h = 1 + static_cast<int>(gen() % 60);
        const int w2 = 1 + static_cast<int>(gen() % 70), h2 = 1 + static_cast<int>(gen() % 60);
        // Every fourth round about one pixel in eight takes a special value.
        const bool special = round % 4 == 3;
        std::vector<S> src(static_cast<std::size_t>(w) * h);
        for (S& p : src) p = RandomPixel<S>(gen, special && gen() % 8 == 0);
        auto rect = [&](int iw, int ih) {
            // Left and top fall in [-1, iw] and [-1, ih], and each side is 1..iw+2 or 1..ih+2
            // long, so rectangles may cross any edge or lie wholly outside.
            const int l = static_cast<int>(gen() % (iw + 2)) - 1, t = static_cast<int>(gen() % (ih + 2)) - 1;
            return CRect<int>(l, t, l + 1 + static_cast<int>(gen() % (iw + 2)),
                              t + 1 + static_cast<int>(gen() % (ih + 2)));
        };
        // Two rounds in three use a random ROI, the rest the whole image.
        const CRect<int> roi = gen() % 3 ? rect(w, h) : CRect<int>(0, 0, w, h);
        const CRect<int> roi2 = gen() % 3 ? rect(w2, h2) : CRect<int>(0, 0, w2, h2);
        // One window in four may reach 90, wider than any image drawn, which exercises the
        // clamping to the region size.
        const int bw = 1 + static_cast<int>(gen() % (gen() % 4 ? 20 : 90)),
                  bh = 1 + static_cast<int>(gen() % (gen() % 4 ? 20 : 90));
        const D fill = static_cast<D>(7);
        std::vector<D> got(static_cast<std::size_t>(w2) * h2, fill), want(got);
        ReferenceMean<S, D>(src.data(), w, h, roi, want.data(), w2, h2, roi2, bw, bh);
        for (int level : {0, 1, 2}) {
            // The level is restored before any assertion, so a failing ASSERT, which returns at
            // once, cannot leave later calls at a lowered level.
            VOQ::detail::SimdLevel() = level;
            std::fill(got.begin(), got.end(), fill);
            VOQ::ImgFltMean<S, D>(src.data(), w, h, roi, got.data(), w2, h2, roi2, bw, bh);
            VOQ::detail::SimdLevel() = VOQ::detail::kSimdTop;
            for (std::size_t i = 0; i < got.size(); ++i)
                ASSERT_TRUE(Same(got[i], want[i]))
                    << "level " << level << " round " << round << " pixel " << i << " (" << w << "x" << h
                    << ", window " << bw << "x" << bh << "): " << +got[i] << " vs " << +want[i];
        }
    }
}

} // namespace

// Covers bytes, int, int to double, float and double.
TEST(ImgFltMeanExact, EveryInstanceMatchesThePlainRunningSums)
{
    CompareWithReference<unsigned char, unsigned char>(1);
    CompareWithReference<int, int>(2);
    CompareWithReference<int, double>(3);
    CompareWithReference<float, float>(4);
    CompareWithReference<double, double>(5);
}

TEST(ImgFltMeanExact, LargeImageWithTheBenchmarkWindow)
{
    // Enough rows and columns for every band to take its side-by-side path
    // many times, and a row count that leaves a partial group of rows.
    const int w = 301, h = 203;
    std::mt19937 gen(9);
    std::vector<float> src(static_cast<std::size_t>(w) * h);
    // About one pixel in 500 takes a special value.
    for (float& p : src) p = RandomPixel<float>(gen, gen() % 500 == 0);
    const CRect<int> all(0, 0, w, h);
    // Odd and even widths, each with a height three larger, cover both splits of the window about
    // its centre.
    for (int b : {31, 30, 8, 2}) {
        std::vector<float> got(src.size()), want(src.size());
        ReferenceMean<float, float>(src.data(), w, h, all, want.data(), w, h, all, b, b + 3);
        for (int level : {1, 2}) {
            VOQ::detail::SimdLevel() = level;
            VOQ::ImgFltMean<float, float>(src.data(), w, h, all, got.data(), w, h, all, b, b + 3);
            VOQ::detail::SimdLevel() = VOQ::detail::kSimdTop;
            for (std::size_t i = 0; i < got.size(); ++i)
                ASSERT_TRUE(Same(got[i], want[i])) << "level " << level << " window " << b << " pixel " << i;
        }
    }
}
