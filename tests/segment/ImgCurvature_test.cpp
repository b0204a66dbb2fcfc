/*
 * Checks ImgCurvature, which writes two second-difference values per source pixel, the smaller
 * into one output and the larger into the other. It is tested on quadratics, a saddle and a plane,
 * on the zero differences near the source border, and on a refused destination and an empty
 * source. Make samples a function on a 16x14 grid for float or long input. RunBoth writes into
 * 99-filled guarded outputs whose region starts at (2, 3), so source pixel (x, y) lands at (x + 2,
 * y + 3).
 */
#include <functional>
#include <gtest/gtest.h>
#include <vector>

#include "imgproc/GuardedImage.h"
#include "voq/segment/ImgCurvature.h"

using namespace VOQ;
using VOQTest::GuardedImage;

namespace {

constexpr int kW = 16;
constexpr int kH = 14;

template <class S> std::vector<S> Make(const std::function<double(int, int)>& f)
{
    std::vector<S> img(static_cast<size_t>(kW * kH));
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) img[static_cast<size_t>(y * kW + x)] = static_cast<S>(f(x, y));
    return img;
}

// Both outputs are 4 pixels wider and taller than the source, and the 99 fill shows which pixels
// were never written.
struct SOut {
    GuardedImage<float> lo{kW + 4, kH + 4, 99.0f};
    GuardedImage<float> hi{kW + 4, kH + 4, 99.0f};
};

// Runs the source region into both outputs at offset (2, 3).
template <class S> SOut RunBoth(const std::vector<S>& src, int d)
{
    SOut o;
    // dst spans 18 x 15, no smaller than the 16 x 14 source, so the call is accepted.
    const CRect<int> dst(2, 3, kW + 4, kH + 4);
    ImgCurvature<S, float>(src.data(), kW, kH, CRect<int>(0, 0, kW, kH), o.lo.data(), kW + 4, kH + 4, dst,
                           o.hi.data(), kW + 4, kH + 4, dst, d);
    return o;
}

} // namespace

TEST(ImgCurvature, QuadraticSaddleAndPlaneAwayFromTheBorder)
{
    struct Case {
        const char* name;
        std::function<double(int, int)> f;
        int d;
        float lo, hi;
    };
    // Differences are taken d pixels apart with no division by d squared. 3x^2 at d 1 gives 6
    // across x and 0 across y; -x^2 at d 2 gives -(4 + 4) = -8. xy gives minus and plus its cross
    // difference: 1 at d 1, 9 at d 3.
    const Case cases[] = {
        {"3x^2, d 1", [](int x, int) { return 3.0 * x * x; }, 1, 0.0f, 6.0f},
        {"-x^2, d 2", [](int x, int) { return -1.0 * x * x; }, 2, -8.0f, 0.0f},
        {"xy, d 1", [](int x, int y) { return 1.0 * x * y; }, 1, -1.0f, 1.0f},
        {"xy, d 3", [](int x, int y) { return 1.0 * x * y; }, 3, -9.0f, 9.0f},
        {"plane, d 0 as 1", [](int x, int y) { return 2.0 * x - 5.0 * y + 7; }, 0, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        // A d of 0 is run as 1, so the interior is trimmed as for 1.
        const int d = c.d > 0 ? c.d : 1;
        // a and b trim the edges that the zero-filled differences reach: d 1 gives 2 and 0, d 2
        // gives 2 and 2, d 3 gives 4 and 2.
        const int a = 2 * ((d + 1) / 2);
        const int b = 2 * (d / 2);
        SOut fl = RunBoth(Make<float>(c.f), c.d);
        // Long input must give exactly the float results.
        SOut lg = RunBoth(Make<long>(c.f), c.d);
        for (int y = a; y < kH - b; ++y)
            for (int x = a; x < kW - b; ++x) {
                ASSERT_EQ(fl.lo.at(x + 2, y + 3), c.lo) << c.name << " " << x << "," << y;
                ASSERT_EQ(fl.hi.at(x + 2, y + 3), c.hi) << c.name << " " << x << "," << y;
                ASSERT_EQ(lg.lo.at(x + 2, y + 3), c.lo) << c.name;
                ASSERT_EQ(lg.hi.at(x + 2, y + 3), c.hi) << c.name;
            }
        // Outside the mapped region nothing is written.
        EXPECT_EQ(fl.lo.at(1, 3), 99.0f);
        EXPECT_EQ(fl.hi.at(5, 2), 99.0f);
        EXPECT_TRUE(fl.lo.GuardsIntact() && fl.hi.GuardsIntact() && lg.lo.GuardsIntact());
    }
}

TEST(ImgCurvature, ZeroBordersOfTheDifferencesEnterNearTheEdge)
{
    // 3x^2 at d = 1: fx is 0 in column 0, so fxx is 0 there and 3 (not 6)
    // in column 1.
    SOut o = RunBoth(Make<float>([](int x, int) { return 3.0 * x * x; }), 1);
    for (int y = 0; y < kH; ++y) {
        // Output column 2 holds source column 0, column 3 holds source column 1, and column kW + 1
        // holds the last source column.
        EXPECT_EQ(o.hi.at(2, y + 3), 0.0f);
        EXPECT_EQ(o.hi.at(3, y + 3), 3.0f);
        EXPECT_EQ(o.hi.at(kW + 1, y + 3), 6.0f);
        // In source column 1 the pair is 3 across x and 0 across y, so lo holds 0.
        EXPECT_EQ(o.lo.at(3, y + 3), 0.0f);
    }
}

TEST(ImgCurvature, SmallerDestinationIsRefusedAndEmptySourceIgnored)
{
    const std::vector<float> src(static_cast<size_t>(kW * kH), 1.0f);
    GuardedImage<float> lo(kW, kH, 5.0f);
    GuardedImage<float> hi(kW, kH, 5.0f);
    testing::internal::CaptureStderr();
    // lo's region starts at column 1 and leaves kW - 1 columns for kW source columns. The call
    // prints the message and writes neither output, hi included.
    ImgCurvature<float, float>(src.data(), kW, kH, CRect<int>(0, 0, kW, kH), lo.data(), kW, kH,
                               CRect<int>(1, 0, kW, kH), hi.data(), kW, kH, CRect<int>(0, 0, kW, kH), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[ImgCurvature] Destination region smaller than the source region.\n");
    for (float v : lo.pixels()) ASSERT_EQ(v, 5.0f);
    for (float v : hi.pixels()) ASSERT_EQ(v, 5.0f);

    // The source region lies wholly right of the image, so nothing is written.
    ImgCurvature<float, float>(src.data(), kW, kH, CRect<int>(kW, 0, kW + 3, kH), lo.data(), kW, kH,
                               CRect<int>(0, 0, kW, kH), hi.data(), kW, kH, CRect<int>(0, 0, kW, kH), 1);
    for (float v : lo.pixels()) ASSERT_EQ(v, 5.0f);
}
