#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "FilterTestUtil.h"
#include "voq/imgproc/ImgConvolve.h"
#include "voq/imgproc/detail/ImgSimd.h"

using VOQ::CRect;
using voqtest::ChangedOutside;
using voqtest::GuardImg;
using voqtest::RandomImg;

namespace {

// Direct evaluation of a row (horizontal) or column mask filter on a copy of
// the image as it was before the call.
template <class T>
GuardImg<T> DirectConv1D(const GuardImg<T>& in, const CRect<int>& r, const std::vector<float>& mask,
                         bool rows)
{
    GuardImg<T> out = in;
    const int n = static_cast<int>(mask.size()), d = (n - 1) / 2;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            int p = rows ? x : y, lo = rows ? r.left : r.top, hi = rows ? r.right : r.bottom;
            if (p < lo + d || p > hi - 1 - n / 2) continue;
            double s = 0;
            for (int k = 0; k < n; ++k)
                s += double(mask[k]) * double(rows ? in.at(x - d + k, y) : in.at(x, y - d + k));
            out.at(x, y) = static_cast<T>(s);
        }
    return out;
}

} // namespace

// Row and column filters against a direct evaluation, for odd and even masks:
// the first (n-1)/2 and last n/2 pixels keep their values, nothing outside the
// region changes.
TEST(ImgConvolve, RowAndColumnFiltersMatchDirectSums)
{
    const CRect<int> roi(2, 3, 17, 14);
    const std::vector<std::vector<float>> masks = {{1.0f},
                                                   {0.25f, 0.75f},
                                                   {0.2f, 0.5f, 0.3f},
                                                   {0.1f, 0.2f, 0.3f, 0.4f},
                                                   {-1, 2, 0.5f, 2, -1},
                                                   {0.1f, 0.1f, 0.1f, 0.2f, 0.1f, 0.1f, 0.3f}};
    for (const auto& mask : masks) {
        const int n = static_cast<int>(mask.size());
        for (bool rows : {true, false}) {
            SCOPED_TRACE(testing::Message() << "n " << n << (rows ? " rows" : " columns"));
            auto f = RandomImg<float>(20, 16, -1000, 1000, 10 + n);
            auto b = RandomImg<unsigned char>(20, 16, 0, 255, 20 + n);
            auto fRef = DirectConv1D(f, roi, mask, rows);
            auto bRef = DirectConv1D(b, roi, mask, rows);
            if (rows) {
                VOQ::ImgConvX(f.data(), 20, 16, roi, mask.data(), n);
                VOQ::ImgConvX(b.data(), 20, 16, roi, mask.data(), n);
            } else {
                VOQ::ImgConvY(f.data(), 20, 16, roi, mask.data(), n);
                VOQ::ImgConvY(b.data(), 20, 16, roi, mask.data(), n);
            }
            EXPECT_EQ(f.px, fRef.px);
            if (mask[0] >= 0) { // negative taps would take bytes out of range: see the next test
                EXPECT_EQ(b.px, bRef.px);
            }
        }
    }
}

// The row filter needs n + (n-1)/2 pixels; a region too small (or inverted)
// is reported and left unchanged.
TEST(ImgConvolve, MaskSizeErrors)
{
    const float mask[3] = {1, 1, 1};
    struct Case {
        CRect<int> roi;
        int n;
        bool fits;
    } cases[] = {
        {CRect<int>(0, 0, 4, 4), 3, true},
        {CRect<int>(0, 0, 3, 4), 3, false},
        {CRect<int>(0, 0, 4, 4), 0, false},
        {CRect<int>(5, 0, 1, 4), 3, false},
        {CRect<int>(2147483647, 0, -2147483647 - 1, 4), 3, false},
    };
    for (const Case& c : cases) {
        for (bool rows : {true, false}) {
            GuardImg<float> img(6, 6, 1.0f);
            CRect<int> roi = rows ? c.roi : CRect<int>(c.roi.top, c.roi.left, c.roi.bottom, c.roi.right);
            testing::internal::CaptureStderr();
            if (rows)
                VOQ::ImgConvX(img.data(), 6, 6, roi, mask, c.n);
            else
                VOQ::ImgConvY(img.data(), 6, 6, roi, mask, c.n);
            std::string err = testing::internal::GetCapturedStderr();
            if (c.fits) {
                EXPECT_EQ(err, "");
                EXPECT_EQ(img.at(1, 1), 3.0f);
            } else {
                EXPECT_EQ(err, rows ? "[ImgConvX] Mask array size error.\n"
                                    : "[ImgConvY] Mask array size error.\n");
                EXPECT_EQ(ChangedOutside(img, CRect<int>(0, 0, 0, 0), 1.0f), 0);
            }
        }
    }
}

// Byte results are truncated to a 32-bit integer whose low byte is kept;
// NaN and values beyond 32 bits never reach an undefined conversion.
TEST(ImgConvolve, ByteResults)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float tap;
        unsigned char in, expect;
    } cases[] = {
        {0.333f, 90, 89},   // taps summing slightly below 1 lose a level
        {300.0f, 255, 124}, // 229500 = 0x3807C: its low byte
        {nan, 10, 0},       // NaN gives 0
        {1e30f, 10, 255},   // held at INT_MAX
        {-1e30f, 10, 0},    // held at INT_MIN
    };
    for (const Case& c : cases) {
        const float mask[3] = {c.tap, c.tap, c.tap};
        GuardImg<unsigned char> img(4, 1, c.in);
        VOQ::ImgConvX(img.data(), 4, 1, CRect<int>(0, 0, 4, 1), mask, 3);
        EXPECT_EQ(img.at(1, 0), c.expect) << c.tap;
        EXPECT_EQ(img.at(0, 0), c.in);
        EXPECT_EQ(img.at(3, 0), c.in);
    }
}

TEST(ImgConvolve, GaussTapsAndSkips)
{
    // An impulse in a row returns the three taps, about 0.2092, 0.5815, 0.2092.
    float row[5] = {0, 0, 1, 0, 0};
    VOQ::ImgFltGauss(row, 5, 1, CRect<int>(0, 0, 5, 1), 3, 1);
    EXPECT_NEAR(row[1], 0.2092f, 1e-4);
    EXPECT_NEAR(row[2], 0.5815f, 1e-4);
    EXPECT_NEAR(row[3], 0.2092f, 1e-4);
    EXPECT_EQ(row[1], row[3]);
    EXPECT_EQ(row[0], 0.0f);

    // Sizes of 1 or less change nothing and say nothing.
    auto img = RandomImg<float>(9, 9, 0, 100, 30);
    auto before = img;
    testing::internal::CaptureStderr();
    VOQ::ImgFltGauss(img.data(), 9, 9, CRect<int>(0, 0, 9, 9), 1, 0);
    VOQ::ImgFltGauss(img.data(), 9, 9, CRect<int>(0, 0, 9, 9), -3, 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(img.px, before.px);

    // Normalised taps keep a constant byte region flat but for the one level
    // that truncation may take.
    GuardImg<unsigned char> flat(12, 12, 200);
    VOQ::ImgFltGauss(flat.data(), 12, 12, CRect<int>(1, 1, 11, 11), 5, 3);
    for (unsigned char p : flat.px) EXPECT_GE(p, 199);

    // A region too small in one direction loses only that pass.
    GuardImg<float> tall(3, 12, 0.0f);
    tall.at(1, 6) = 1.0f;
    testing::internal::CaptureStderr();
    VOQ::ImgFltGauss(tall.data(), 3, 12, CRect<int>(0, 0, 3, 12), 3, 3);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[ImgConvX] Mask array size error.\n");
    EXPECT_NEAR(tall.at(1, 5), 0.2092f, 1e-4);
    EXPECT_NEAR(tall.at(1, 6), 0.5815f, 1e-4);

    // A huge size is refused without building its taps.
    testing::internal::CaptureStderr();
    VOQ::ImgFltGauss(tall.data(), 3, 12, CRect<int>(0, 0, 3, 12), 2000000000, 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[ImgConvX] Mask array size error.\n");
}

TEST(ImgConvolve, ExponentialSmoothing)
{
    auto src = RandomImg<float>(10, 8, 0, 255, 40);
    const CRect<int> roi(1, 1, 9, 7);
    struct Case {
        double b;
        bool unchanged, zero;
    } cases[] = {{0.0, true, false}, {-0.5, true, false}, {1.0, false, true}, {3.0, false, true}};
    for (const Case& c : cases) {
        auto img = src;
        VOQ::ImgFltISEF(img.data(), 10, 8, roi, c.b);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 10; ++x) {
                float want = (c.zero && roi.PtIn(x, y)) ? 0.0f : src.at(x, y);
                EXPECT_EQ(img.at(x, y), want) << "b " << c.b << " at " << x << ", " << y;
            }
    }

    // Impulse response away from the ends: m h^|dx| * m h^|dy|.
    const double h = 0.5, m = (1 - h) / (1 + h);
    GuardImg<float> imp(21, 21, 0.0f);
    imp.at(10, 10) = 1.0f;
    VOQ::ImgFltISEF(imp.data(), 21, 21, CRect<int>(0, 0, 21, 21), h);
    for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx)
            EXPECT_NEAR(imp.at(10 + dx, 10 + dy),
                        m * std::pow(h, std::abs(dx)) * m * std::pow(h, std::abs(dy)), 1e-6);

    // A long constant row: its first pixel comes out as c / (1 + h) after the
    // row pass; a one-row region then scales by m in the column pass.
    GuardImg<float> row(40, 1, 10.0f);
    VOQ::ImgFltISEF(row.data(), 40, 1, CRect<int>(0, 0, 40, 1), h);
    EXPECT_NEAR(row.at(0, 0), 10.0 / (1 + h) * m, 1e-5);

    // A NaN factor on bytes stores defined bytes.
    GuardImg<unsigned char> bytes(5, 5, 100);
    VOQ::ImgFltISEF(bytes.data(), 5, 5, CRect<int>(0, 0, 5, 5), std::nan(""));
    EXPECT_EQ(bytes.at(2, 2), 0);

    // Inverted or missing regions change nothing.
    auto img = src;
    VOQ::ImgFltISEF(img.data(), 10, 8, CRect<int>(8, 1, 2, 7), 0.5);
    VOQ::ImgFltISEF(img.data(), 10, 8, CRect<int>(20, 20, 30, 30), 0.5);
    EXPECT_EQ(img.px, src.px);
}

TEST(ImgConvolve, TwoDimensionalMask)
{
    auto src = RandomImg<float>(12, 10, -50, 50, 50);
    // A centred identity copies all but the destination's outermost rows and
    // columns, which keep their old values.
    const float identity[9] = {0, 0, 0, 0, 1, 0, 0, 0, 0};
    GuardImg<float> dst(14, 12, -9.0f);
    const CRect<int> roi(1, 2, 11, 9), roi2(3, 4, 13, 11);
    VOQ::ImgConv(src.data(), 12, 10, roi, dst.data(), 14, 12, roi2, identity, 3, 3);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 10; ++x) {
            bool inner = x >= 1 && x <= 8 && y >= 1 && y <= 5;
            EXPECT_EQ(dst.at(roi2.left + x, roi2.top + y), inner ? src.at(roi.left + x, roi.top + y) : -9.0f);
        }
    EXPECT_EQ(ChangedOutside(dst, roi2, -9.0f), 0);

    // An even mask (2 wide, 3 high) against a direct sum: the extra column
    // lies to the right of the anchor.
    const float mask[6] = {0.5f, -1.0f, 2.0f, 0.25f, 1.0f, 3.0f};
    GuardImg<float> out(12, 10, -9.0f);
    VOQ::ImgConv(src.data(), 12, 10, roi, out.data(), 12, 10, roi, mask, 2, 3);
    for (int y = roi.top; y < roi.bottom; ++y)
        for (int x = roi.left; x < roi.right; ++x) {
            if (x > roi.right - 2 || y < roi.top + 1 || y > roi.bottom - 2) {
                EXPECT_EQ(out.at(x, y), -9.0f);
                continue;
            }
            double s = 0;
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 2; ++j) s += double(mask[i * 2 + j]) * src.at(x + j, y - 1 + i);
            EXPECT_EQ(out.at(x, y), static_cast<float>(s));
        }

    // Mask larger than the source region: message, nothing written. A
    // destination too small: nothing written, no message; a smaller one is
    // never written past its edge.
    struct Case {
        CRect<int> roi, roi2;
        const char* msg;
        CRect<int> written;
    } cases[] = {
        {CRect<int>(0, 0, 2, 10), CRect<int>(0, 0, 12, 10), "[ImgConv] Mask array size error.\n",
         CRect<int>()},
        {CRect<int>(9, 0, 2, 10), CRect<int>(0, 0, 12, 10), "[ImgConv] Mask array size error.\n",
         CRect<int>()},
        {CRect<int>(0, 0, 12, 10), CRect<int>(0, 0, 12, 2), "", CRect<int>()},
        {CRect<int>(0, 0, 12, 10), CRect<int>(4, 4, 8, 9), "", CRect<int>(4, 4, 8, 9)},
        {CRect<int>(0, 0, 12, 10), CRect<int>(9, 8, 40, 40), "", CRect<int>(9, 8, 12, 10)},
    };
    for (const Case& c : cases) {
        GuardImg<float> d(12, 10, -9.0f);
        testing::internal::CaptureStderr();
        VOQ::ImgConv(src.data(), 12, 10, c.roi, d.data(), 12, 10, c.roi2, identity, 3, 3);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.msg);
        EXPECT_EQ(ChangedOutside(d, c.written, -9.0f), 0);
    }
}

namespace {

// Runs f at SIMD level 0 (one pixel at a time, whole rows), 1 (SSE2, rows in
// stretches and columns in strips), 2 (AVX2 where the processor has it) and
// 3 (AVX-512 where it has that) on copies of img; all must agree bit for bit
// (NaN results need only both be NaN).
template <class T, class F> void ExpectSameAtEveryLevel(const std::vector<T>& img, F f, const char* what)
{
    constexpr int kLevels = VOQ::detail::kSimdTop + 1;
    std::vector<T> out[kLevels];
    for (int l = 0; l < kLevels; ++l) {
        out[l] = img;
        VOQ::detail::SimdLevel() = l;
        f(out[l].data());
    }
    VOQ::detail::SimdLevel() = VOQ::detail::kSimdTop;
    for (int l = 1; l < kLevels; ++l)
        for (std::size_t i = 0; i < img.size(); ++i) {
            const T a = out[l][i], b = out[0][i];
            bool same = std::memcmp(&a, &b, sizeof(T)) == 0;
            if constexpr (std::is_floating_point_v<T>) same = same || (std::isnan(a) && std::isnan(b));
            ASSERT_TRUE(same) << what << " level " << l << " pixel " << i << ": " << +a << " vs " << +b;
        }
}

template <class T> void ConvolveAtEveryLevel(unsigned seed)
{
    std::mt19937 gen(seed);
    for (int round = 0; round < 40; ++round) {
        // Some rows wide enough to be filtered in several stretches or strips.
        const int w = 1 + static_cast<int>(gen() % (round % 5 == 0 ? 1200 : 90));
        const int h = 1 + static_cast<int>(gen() % 50);
        std::vector<T> img(static_cast<std::size_t>(w) * h);
        for (T& p : img) {
            if constexpr (std::is_floating_point_v<T>)
                p = gen() % 200 == 0
                        ? std::numeric_limits<T>::quiet_NaN()
                        : static_cast<T>(gen() % 3 == 0
                                             ? (gen() % 2 ? 0x1p60 : -0x1p60)
                                             : std::uniform_real_distribution<double>(-1.0, 1.0)(gen));
            else
                p = static_cast<T>(gen() & 0xFF);
        }
        const CRect<int> roi(static_cast<int>(gen() % 5) - 1, static_cast<int>(gen() % 5) - 1,
                             w - static_cast<int>(gen() % 5) + 1, h - static_cast<int>(gen() % 5) + 1);
        const int nx = 1 + static_cast<int>(gen() % 17), ny = 1 + static_cast<int>(gen() % 17);
        std::vector<float> mask(static_cast<std::size_t>(std::max(nx, ny)));
        // Huge pixels of both signs among small ones, and taps of 1 and -1
        // among others: the sums cancel, so a sum taken in another order
        // rounds differently even after a float result is stored.
        for (float& m : mask)
            m = gen() % 2 ? (gen() % 2 ? 1.0f : -1.0f)
                          : std::uniform_real_distribution<float>(-1.0f, 1.0f)(gen);
        ::testing::internal::CaptureStderr(); // masks too large for the region say so
        ExpectSameAtEveryLevel(
            img, [&](T* p) { VOQ::ImgFltGauss<T>(p, w, h, roi, nx, ny); }, "gauss");
        ExpectSameAtEveryLevel(
            img, [&](T* p) { VOQ::ImgConvX<T, float>(p, w, h, roi, mask.data(), nx); }, "x");
        ExpectSameAtEveryLevel(
            img, [&](T* p) { VOQ::ImgConvY<T, float>(p, w, h, roi, mask.data(), ny); }, "y");
        ::testing::internal::GetCapturedStderr();
    }
}

} // namespace

TEST(ImgConvolveSimd, EveryLevelGivesTheSamePixels)
{
    ConvolveAtEveryLevel<unsigned char>(31);
    ConvolveAtEveryLevel<float>(32);
}
