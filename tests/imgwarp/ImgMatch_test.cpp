#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "voq/imgproc/detail/ImgSimd.h"
#include "voq/imgwarp/ImgMatch.h"
#include "voq/imgwarp/detail/MatchCorr.h"

using VOQ::CPt2D;
using VOQ::CRect;

namespace {

template <class T> std::vector<T> RandomImage(int w, int h, unsigned seed, int lo = -200, int hi = 200)
{
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> d(lo, hi);
    std::vector<T> v(static_cast<size_t>(w) * h);
    for (T& x : v) x = static_cast<T>(d(gen));
    return v;
}

// A smooth texture, defined everywhere, so that shifted copies can be made.
float Texture(double x, double y)
{
    return static_cast<float>(std::sin(0.37 * x + 0.11 * y) + std::cos(0.29 * y - 0.13 * x) +
                              0.5 * std::sin(0.021 * x * y + 0.7));
}

template <class T> struct MatchResult {
    bool ok;
    CPt2D<int> pos;
    float score;
};

template <class T>
MatchResult<T> Match(std::vector<T> const& img, int w, int h, CRect<int> const& search,
                     std::vector<T> const& tpl, int tw, int th, CRect<int> const& tr, int sx, int sy)
{
    MatchResult<T> r{false, CPt2D<int>(-99, -99), -99.0f};
    r.ok = VOQ::ImgMatch<T>(img.data(), w, h, search, tpl.data(), tw, th, tr, sx, sy, &r.pos, &r.score);
    return r;
}

} // namespace

TEST(ImgMatch, FindsACutOutTemplate)
{
    const int w = 40, h = 30;
    const CRect<int> tr(17, 9, 25, 15);
    {
        const auto img = RandomImage<float>(w, h, 3);
        const auto r = Match(img, w, h, CRect<int>(0, 0, w, h), img, w, h, tr, 1, 1);
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.pos, CPt2D<int>(17, 9));
        EXPECT_NEAR(r.score, 1.0f, 1e-5);
        // A search region that excludes the true place finds something else.
        const auto r2 = Match(img, w, h, CRect<int>(0, 0, 24, 30), img, w, h, tr, 1, 1);
        EXPECT_TRUE(r2.ok);
        EXPECT_LT(r2.pos.x, 17);
        EXPECT_LT(r2.score, 0.9f);
    }
    {
        const auto img = RandomImage<short>(w, h, 4, -30000, 30000);
        const auto r = Match(img, w, h, CRect<int>(-5, -5, 50, 50), img, w, h, tr, 1, 1);
        EXPECT_EQ(r.pos, CPt2D<int>(17, 9));
        EXPECT_NEAR(r.score, 1.0f, 1e-6);
    }
}

// Coarse passes sample every few pixels; the fine passes close in around the
// coarse result.
TEST(ImgMatch, CoarseToFineOnASmoothImage)
{
    const int w = 80, h = 60;
    std::vector<float> img(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double a = (x - 50) * (x - 50) + (y - 30) * (y - 30);
            const double b = (x - 20) * (x - 20) + (y - 42) * (y - 42);
            img[static_cast<size_t>(y) * w + x] =
                static_cast<float>(std::exp(-a / 200) + 0.4 * std::exp(-b / 72) + 0.002 * x);
        }
    const CRect<int> tr(41, 23, 61, 39);
    for (auto [sx, sy] : {std::pair{1, 1}, {4, 3}, {5, 5}, {8, 2}}) {
        const auto r = Match(img, w, h, CRect<int>(20, 10, 80, 55), img, w, h, tr, sx, sy);
        EXPECT_EQ(r.pos, CPt2D<int>(41, 23)) << sx << "," << sy;
        EXPECT_NEAR(r.score, 1.0f, 1e-5);
    }
}

TEST(ImgMatch, TiesFlatSidesAndSingleCandidates)
{
    const int w = 20, h = 12;
    std::vector<float> img(static_cast<size_t>(w) * h, 3.0f);
    const auto pattern = RandomImage<float>(4, 4, 9);
    auto place = [&](int x0, int y0) {
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                img[static_cast<size_t>(y0 + y) * w + x0 + x] = pattern[static_cast<size_t>(y) * 4 + x];
    };
    place(10, 2);
    place(3, 7);
    const CRect<int> all(0, 0, w, h);
    // Two perfect places: the first in row-major order wins.
    auto r = Match(img, w, h, all, pattern, 4, 4, CRect<int>(0, 0, 4, 4), 1, 1);
    EXPECT_EQ(r.pos, CPt2D<int>(10, 2));

    // A flat template scores 0 everywhere: the first candidate, also after
    // coarse passes.
    const std::vector<float> flat(16, 7.0f);
    for (int step : {1, 3}) {
        r = Match(img, w, h, CRect<int>(2, 1, 18, 11), flat, 4, 4, CRect<int>(0, 0, 4, 4), step, step);
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.pos, CPt2D<int>(2, 1)) << step;
        EXPECT_EQ(r.score, 0.0f);
    }
    // A flat image window scores 0 too.
    r = Match(img, w, h, CRect<int>(0, 0, 10, 6), pattern, 4, 4, CRect<int>(0, 0, 4, 4), 1, 1);
    EXPECT_EQ(r.pos, CPt2D<int>(0, 0));
    EXPECT_EQ(r.score, 0.0f);

    // Template as large as the search region: its one candidate, even when
    // that scores -1.
    std::vector<float> neg(16);
    for (size_t i = 0; i < 16; ++i) neg[i] = -pattern[i];
    r = Match(img, w, h, CRect<int>(3, 7, 7, 11), neg, 4, 4, CRect<int>(0, 0, 4, 4), 2, 2);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.pos, CPt2D<int>(3, 7));
    EXPECT_NEAR(r.score, -1.0f, 1e-6);

    // A coarse pass of two samples per candidate where every candidate scores
    // exactly -1 (the image falls wherever the sampled template rises): the
    // finer passes search around the first candidate, not around whatever
    // the caller left in pos, and still reach the template's own place.
    const std::vector<float> row = {30, 0, 5, 9, 2, 1, 7, 8, 1, 3, 4, 6, 0};
    r = Match(row, 13, 1, CRect<int>(0, 0, 13, 1), row, 13, 1, CRect<int>(1, 0, 6, 1), 4, 1);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.pos, CPt2D<int>(1, 0));
    EXPECT_FLOAT_EQ(r.score, 1.0f);
}

TEST(ImgMatch, RefusesWhatCannotHoldTheTemplate)
{
    const auto img = RandomImage<float>(10, 10, 1);
    struct Case {
        CRect<int> search, tr;
    };
    const Case cases[] = {
        {CRect<int>(0, 0, 3, 10), CRect<int>(0, 0, 4, 4)},  // too narrow
        {CRect<int>(0, 8, 10, 20), CRect<int>(0, 0, 4, 4)}, // too low after clipping
        {CRect<int>(0, 0, 10, 10), CRect<int>(4, 4, 2, 8)}, // empty template
    };
    for (Case const& c : cases) {
        testing::internal::CaptureStderr();
        const auto r = Match(img, 10, 10, c.search, img, 10, 10, c.tr, 1, 1);
        EXPECT_NE(testing::internal::GetCapturedStderr().find("[ImgMatch]"), std::string::npos);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.pos, CPt2D<int>(-99, -99));
        EXPECT_EQ(r.score, -99.0f);
    }
}

namespace {

struct Field {
    bool ok;
    std::vector<CPt2D<int>> pos, mot;
    std::vector<float> score;
};

Field Motion(std::vector<float> const& a, int w1, int h1, CRect<int> const& r1, std::vector<float> const& b,
             int w2, int h2, CRect<int> const& r2, int seedBlock, int seedRange, int seedStep, int block,
             int range, int step, int nx, int ny)
{
    Field f;
    f.ok = VOQ::ImgMotion<float>(a.data(), w1, h1, r1, b.data(), w2, h2, r2, seedBlock, seedBlock, seedRange,
                                 seedRange, seedStep, seedStep, block, block, range, range, step, step, nx,
                                 ny, &f.pos, &f.mot, &f.score);
    return f;
}

// image2 = texture, image1 = texture shifted by (dx, dy), outlier patches
// optional: a point p of image2 lies at p + (dx, dy) in image1.
void ShiftedPair(int w, int h, int dx, int dy, std::vector<float>* a, std::vector<float>* b)
{
    a->resize(static_cast<size_t>(w) * h);
    b->resize(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            (*b)[static_cast<size_t>(y) * w + x] = Texture(x, y);
            (*a)[static_cast<size_t>(y) * w + x] = Texture(x - dx, y - dy);
        }
}

} // namespace

TEST(ImgMotion, RecoversAUniformShiftOnTheGrid)
{
    const int w = 64, h = 48;
    std::vector<float> a, b;
    ShiftedPair(w, h, 3, -2, &a, &b);
    const Field f =
        Motion(a, w, h, CRect<int>(0, 0, w, h), b, w, h, CRect<int>(0, 0, w, h), 16, 6, 2, 12, 3, 1, 4, 3);
    ASSERT_TRUE(f.ok);
    ASSERT_EQ(f.mot.size(), 12u);
    // Margins 7 and pitches 16.33 and 16.5.
    const int gx[] = {7, 23, 40, 56}, gy[] = {7, 24, 40};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 4; ++i) {
            const size_t c = static_cast<size_t>(i + j * 4);
            EXPECT_EQ(f.pos[c], CPt2D<int>(gx[i], gy[j])) << i << "," << j;
            EXPECT_EQ(f.mot[c], CPt2D<int>(3, -2)) << i << "," << j;
            EXPECT_GT(f.score[c], 0.99f) << i << "," << j;
        }
}

// The seed's search window starts at the block's place moved by the offset
// between the two regions: with the regions as far apart as the images, a
// seed range of 0 (a single candidate) already finds the shift.
TEST(ImgMotion, SingleBlockAtTheRegionCentre)
{
    const int w = 60, h = 50;
    std::vector<float> a, b;
    ShiftedPair(w, h, -1, 2, &a, &b);
    const Field f =
        Motion(a, w, h, CRect<int>(9, 7, 49, 47), b, w, h, CRect<int>(10, 5, 50, 45), 9, 0, 1, 9, 2, 1, 1, 1);
    ASSERT_TRUE(f.ok);
    ASSERT_EQ(f.pos.size(), 1u);
    EXPECT_EQ(f.pos[0], CPt2D<int>(29, 24));
    EXPECT_EQ(f.mot[0], CPt2D<int>(-1, 2));
    EXPECT_GT(f.score[0], 0.99f);
}

TEST(ImgMotion, GridCountsOutOfRange)
{
    const std::vector<float> img(100, 1.0f);
    for (auto [nx, ny] : {std::pair{11, 2}, {0, 2}, {2, -1}, {3, 11}}) {
        Field f;
        f.pos.assign(2, CPt2D<int>(5, 5));
        testing::internal::CaptureStderr();
        f.ok = VOQ::ImgMotion<float>(img.data(), 10, 10, CRect<int>(0, 0, 10, 10), img.data(), 10, 10,
                                     CRect<int>(0, 0, 10, 10), 4, 4, 2, 2, 1, 1, 4, 4, 2, 2, 1, 1, nx, ny,
                                     &f.pos, &f.mot, &f.score);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "[ImgMotion] Error: nWinX<1 || nWinX>nRw || nWinY<1 || nWinY>nRh\n");
        EXPECT_FALSE(f.ok);
        EXPECT_EQ(f.pos.size(), 2u);
        EXPECT_TRUE(f.mot.empty());
    }
}

// When no seed block fits its search window, every cell stays zero.
TEST(ImgMotion, NoSeedMatched)
{
    const int w = 40, h = 40;
    std::vector<float> a, b;
    ShiftedPair(w, h, 0, 0, &a, &b);
    const Field f =
        Motion(a, w, h, CRect<int>(5, 5, 8, 8), b, w, h, CRect<int>(0, 0, w, h), 8, 2, 1, 8, 2, 1, 5, 5);
    EXPECT_TRUE(f.ok);
    ASSERT_EQ(f.mot.size(), 25u);
    for (size_t c = 0; c < 25; ++c) {
        EXPECT_EQ(f.mot[c], CPt2D<int>(0, 0));
        EXPECT_EQ(f.score[c], 0.0f);
        EXPECT_EQ(f.pos[c], CPt2D<int>(0, 0));
    }
}

// A texture of small whole numbers (so that equal windows score exactly
// alike) that repeats every 12 columns from column 80 on. image1 shows it
// moved by (2, 1). The seeds at grid columns 2 and 6 lie in the unique part
// and find (2, 1); the seed at column 10 lies in the repeating part, where
// (-10, 1) fits as well and comes first. Its three cells are fewer than the
// average per seed, so the second round hands them the majority's motion
// and re-matches them near it.
TEST(ImgMotion, MinoritySeedIsOverruled)
{
    const int w = 120, h = 24;
    auto f = [](int x, int y) {
        const int xx = x < 80 ? x : 80 + (x - 80) % 12;
        unsigned v =
            static_cast<unsigned>(xx + 1000) * 2654435761u ^ static_cast<unsigned>(y + 1000) * 40503u;
        v ^= v >> 13;
        v *= 0x5bd1e995u;
        v ^= v >> 15;
        return static_cast<float>(v % 21);
    };
    std::vector<float> a(static_cast<size_t>(w) * h), b(a.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            b[static_cast<size_t>(y) * w + x] = f(x, y);
            a[static_cast<size_t>(y) * w + x] = f(x - 2, y - 1);
        }
    const CRect<int> all(0, 0, w, h);
    const Field fld = Motion(a, w, h, all, b, w, h, all, 8, 14, 1, 8, 2, 1, 12, 1);
    ASSERT_TRUE(fld.ok);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(fld.mot[i], CPt2D<int>(2, 1)) << i;
        EXPECT_EQ(fld.score[i], 1.0f) << i;
    }

    // The seed alone does take the repeat.
    VOQ::CPt2D<int> p;
    float s = 0;
    ASSERT_TRUE(VOQ::ImgMatch<float>(a.data(), w, h, CRect<int>(87, 0, 120, 24), b.data(), w, h,
                                     CRect<int>(101, 7, 109, 15), 1, 1, &p, &s));
    EXPECT_EQ(p, CPt2D<int>(91, 8));
    EXPECT_EQ(s, 1.0f);
}

namespace {

// Runs ImgMatch at every SIMD level: 0 is the plain per-candidate code, 1
// sums four candidates side by side with SSE2, 2 eight with AVX2 where the
// processor has it. All must give the same position and score, bit for bit.
template <class T> void ExpectSameAtEveryLevel(unsigned seed)
{
    std::mt19937 gen(seed);
    int& level = VOQ::detail::SimdLevel();
    for (int round = 0; round < 60; ++round) {
        const int w = 8 + static_cast<int>(gen() % 60), h = 8 + static_cast<int>(gen() % 50);
        std::vector<T> img(static_cast<std::size_t>(w) * h);
        for (T& p : img) {
            if constexpr (std::is_floating_point_v<T>)
                // Magnitudes over many octaves: sums taken in another order
                // round differently, and the score shows it.
                p = static_cast<T>(std::ldexp(std::uniform_real_distribution<double>(-1.0, 1.0)(gen),
                                              static_cast<int>(gen() % 40) - 20));
            else
                p = static_cast<T>(static_cast<int>(gen() % 65536) - 32768);
        }
        const int tw = 1 + static_cast<int>(gen() % std::min(w, 19)),
                  th = 1 + static_cast<int>(gen() % std::min(h, 13));
        const int tx = static_cast<int>(gen() % (w - tw + 1)), ty = static_cast<int>(gen() % (h - th + 1));
        const CRect<int> tr(tx, ty, tx + tw, ty + th);
        // A noisy copy of the image as the template's source, so the best
        // score is high but not exactly 1.
        std::vector<T> other(img);
        for (T& p : other)
            if (gen() % 3 == 0) p = static_cast<T>(p / 2);
        const CRect<int> search(static_cast<int>(gen() % 4), static_cast<int>(gen() % 4),
                                w - static_cast<int>(gen() % 4), h - static_cast<int>(gen() % 4));
        const int step = gen() % 3 ? 1 : 1 + static_cast<int>(gen() % 5);
        CPt2D<int> pos[3];
        float score[3];
        bool ok[3];
        for (int l = 0; l < 3; ++l) {
            level = l;
            ok[l] = VOQ::ImgMatch<T>(img.data(), w, h, search, other.data(), w, h, tr, step, step, &pos[l],
                                     &score[l]);
        }
        level = VOQ::detail::kSimdTop;
        for (int l = 1; l < 3; ++l) {
            ASSERT_EQ(ok[l], ok[0]) << round;
            if (!ok[0]) continue;
            EXPECT_EQ(pos[l].x, pos[0].x) << round << " level " << l;
            EXPECT_EQ(pos[l].y, pos[0].y) << round << " level " << l;
            EXPECT_EQ(std::memcmp(&score[l], &score[0], sizeof(float)), 0)
                << round << " level " << l << ": " << score[l] << " vs " << score[0];
        }
    }
}

} // namespace

TEST(ImgMatch, SideBySideSumsScoreExactlyAsThePlainOnes)
{
    ExpectSameAtEveryLevel<float>(21);
    ExpectSameAtEveryLevel<short>(22);
}

TEST(ImgMatch, SideBySideCorrelationSumsAreThePlainSumsToTheBit)
{
    // Values over many octaves, so that any change of order shows in the
    // sums; template widths around the four-column unrolling.
    std::mt19937 gen(3);
    auto value = [&] {
        return std::ldexp(std::uniform_real_distribution<double>(-1.0, 1.0)(gen),
                          static_cast<int>(gen() % 60) - 30);
    };
    int& level = VOQ::detail::SimdLevel();
    for (int nx : {1, 3, 4, 5, 8, 11, 64})
        for (int ny : {1, 2, 7}) {
            const int count = 37, cols = count + nx - 1;
            std::vector<std::vector<double>> img(ny, std::vector<double>(cols));
            std::vector<const double*> rows;
            for (auto& r : img) {
                for (double& v : r) v = value();
                rows.push_back(r.data());
            }
            std::vector<double> t(static_cast<std::size_t>(nx) * ny);
            for (double& v : t) v = value();
            for (int l : {1, 2}) {
                level = l;
                std::vector<double> sit(count, 0.0);
                const int done = VOQ::detail::MatchCorrRow(rows.data(), t.data(), nx, ny, count, sit.data());
                EXPECT_GE(done, count - 8);
                for (int i = 0; i < done; ++i) {
                    double want = 0.0;
                    for (int b = 0; b < ny; ++b) {
                        const double* r = rows[b] + i;
                        const double* tb = &t[static_cast<std::size_t>(b) * nx];
                        double s[4] = {0.0, 0.0, 0.0, 0.0};
                        int a = 0;
                        for (; a + 4 <= nx; a += 4)
                            for (int k = 0; k < 4; ++k) s[k] += r[a + k] * tb[a + k];
                        for (; a < nx; ++a) s[0] += r[a] * tb[a];
                        want += (s[0] + s[1]) + (s[2] + s[3]);
                    }
                    ASSERT_EQ(std::memcmp(&sit[i], &want, sizeof want), 0)
                        << "nx " << nx << " ny " << ny << " level " << l << " candidate " << i;
                }
            }
            level = VOQ::detail::kSimdTop;
        }
}
