/*
 * Checks ImgRotate, which turns a source region into a destination region by an angle in
 * hundredths of a degree, and ImgFlip, which mirrors a region in place. Multiples of 9000 must
 * move pixels exactly and need a destination region of matching or swapped size. Other angles are
 * checked pixel by pixel against a reference mapping about the two region centres, with bilinear
 * and with nearest sampling. Destinations are GuardedImage buffers with a marker fill, so
 * untouched pixels show. Stderr is captured wherever the function may report a refusal.
 */
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "imgproc/GuardedImage.h"
#include "voq/imgwarp/ImgRotate.h"

using VOQ::CRect;
using VOQTest::GuardedImage;

namespace {

// The 3 x 2 region holding rows (1, 2, 3) and (4, 5, 6), inside a 5 x 4
// image at (1, 1) so that the walk must respect the region.
std::vector<char> Source()
{
    return {0, 0, 0, 0, 0, //
            0, 1, 2, 3, 0, //
            0, 4, 5, 6, 0, //
            0, 0, 0, 0, 0};
}
// Right and bottom are exclusive, so the region holds exactly the 3 x 2 block.
const CRect<int> kSrcRoi(1, 1, 4, 3);

std::vector<char> Rotated(int angle, int w2, int h2, std::string* err = nullptr)
{
    const std::vector<char> src = Source();
    // char(-1) marks unwritten pixels; the source block never contains it.
    GuardedImage<char> dst(w2, h2, char(-1));
    // Stderr is captured on every call, so the quarter-turn tests can check that nothing was
    // printed.
    testing::internal::CaptureStderr();
    VOQ::ImgRotate<char, char>(src.data(), 5, 4, kSrcRoi, dst.data(), w2, h2, CRect<int>(0, 0, w2, h2), angle,
                               true);
    const std::string e = testing::internal::GetCapturedStderr();
    if (err) *err = e;
    EXPECT_TRUE(dst.GuardsIntact());
    return dst.pixels();
}

} // namespace

TEST(ImgRotate, QuarterAndHalfTurns)
{
    struct Case {
        int angle, w2, h2;
        std::vector<char> expect;
    };
    // 9000 is a quarter turn counterclockwise as displayed: the right column 3, 6 becomes the top
    // row. -27000 gives the same result, 27000 and -9000 give the clockwise turn, and whole turns
    // drop out, so 36000 * 3 + 9000 acts as 9000.
    const Case cases[] = {
        {18000, 3, 2, {6, 5, 4, 3, 2, 1}},  {-18000, 3, 2, {6, 5, 4, 3, 2, 1}},
        {9000, 2, 3, {3, 6, 2, 5, 1, 4}},   {-27000, 2, 3, {3, 6, 2, 5, 1, 4}},
        {27000, 2, 3, {4, 1, 5, 2, 6, 3}},  {-9000, 2, 3, {4, 1, 5, 2, 6, 3}},
        {0, 3, 2, {1, 2, 3, 4, 5, 6}},      {36000, 3, 2, {1, 2, 3, 4, 5, 6}},
        {-36000, 3, 2, {1, 2, 3, 4, 5, 6}}, {36000 * 3 + 9000, 2, 3, {3, 6, 2, 5, 1, 4}},
    };
    for (Case const& c : cases) {
        std::string err;
        EXPECT_EQ(Rotated(c.angle, c.w2, c.h2, &err), c.expect) << c.angle;
        EXPECT_EQ(err, "") << c.angle;
    }
}

TEST(ImgRotate, MismatchedRegionsAreRefused)
{
    struct Case {
        int angle, w2, h2;
    };
    // A quarter turn needs a 2 x 3 destination region here, and a half turn needs 3 x 2. Each case
    // breaks that rule, so nothing is written and the -1 fill survives.
    for (Case c : {Case{9000, 3, 2}, Case{27000, 3, 2}, Case{18000, 2, 3}, Case{18000, 3, 3}}) {
        std::string err;
        const std::vector<char> out = Rotated(c.angle, c.w2, c.h2, &err);
        EXPECT_EQ(out, std::vector<char>(static_cast<size_t>(c.w2 * c.h2), char(-1))) << c.angle;
        EXPECT_EQ(err, "[ImgRotate] pSrc & pDst image size not match\n");
    }
}

TEST(ImgRotate, HalfTurnBetweenSubRegions)
{
    // The destination region is clipped to its image first: (2, 1, 9, 3) in a
    // 5 x 4 image is (2, 1, 5, 3), the source region's size.
    const std::vector<char> src = Source();
    GuardedImage<char> dst(5, 4, char(-1));
    VOQ::ImgRotate<char, char>(src.data(), 5, 4, kSrcRoi, dst.data(), 5, 4, CRect<int>(2, 1, 9, 3), 18000,
                               false);
    EXPECT_EQ(dst.pixels(), (std::vector<char>{-1, -1, -1, -1, -1, //
                                               -1, -1, 6,  5,  4,  //
                                               -1, -1, 3,  2,  1,  //
                                               -1, -1, -1, -1, -1}));
    EXPECT_TRUE(dst.GuardsIntact());
}

TEST(ImgRotate, NearestQuarterOfAUniformSquare)
{
    const int n = 9;
    const std::vector<unsigned char> src(n * n, 5);
    GuardedImage<unsigned char> dst(n, n, 0);
    // 4500 is 45 degrees with nearest sampling, so every written pixel copies a 5 and no blending
    // can occur.
    VOQ::ImgRotate<unsigned char, unsigned char>(src.data(), n, n, CRect<int>(0, 0, n, n), dst.data(), n, n,
                                                 CRect<int>(0, 0, n, n), 4500, false);
    int written = 0;
    for (unsigned char v : dst.pixels()) {
        EXPECT_TRUE(v == 0 || v == 5);
        written += v == 5;
    }
    // The middle row runs through two corners of the turned square; it is
    // written like every other row.
    for (int x = 0; x < n; ++x) EXPECT_EQ(dst.at(x, 4), 5) << x;
    // The top-centre pixel maps back inside the square, while the four corners map outside and
    // stay 0.
    EXPECT_EQ(dst.at(4, 0), 5);
    for (auto [x, y] : {std::pair{0, 0}, {n - 1, 0}, {0, n - 1}, {n - 1, n - 1}})
        EXPECT_EQ(dst.at(x, y), 0) << x << "," << y;
    // Together these bound the written count to between 41 and 76 of the 81 pixels.
    EXPECT_GT(written, n * n / 2);
    EXPECT_LT(written, n * n - 4);
    EXPECT_TRUE(dst.GuardsIntact());
}

// For general angles the written pixels are exactly those whose source
// position passes the worker's test, and every written value is sampled at
// that position: the source is the plane p(x, y) = x + 10 y, which the
// bilinear sample reproduces; the pixels around the source region are NaN,
// so any read outside it shows.
TEST(ImgRotate, GeneralAngleWritesExactlyTheSampleablePixels)
{
    // Both regions have whole-number centres, so no sample position falls on
    // a rounding tie that the stepping along a row could tip either way.
    const int w = 12, h = 9;
    const CRect<int> roi(2, 1, 9, 6); // 7 x 5
    // NaN fills everything outside the region, so any read there turns the result NaN and fails
    // EXPECT_NEAR.
    std::vector<float> src(static_cast<size_t>(w * h), std::nanf(""));
    for (int y = roi.top; y < roi.bottom; ++y)
        for (int x = roi.left; x < roi.right; ++x)
            src[static_cast<size_t>(y * w + x)] = static_cast<float>(x + 10 * y);
    const int w2 = 11, h2 = 10;
    const CRect<int> roi2(1, 2, 10, 9);
    // The source centre is (5, 3) and the destination centre is (5, 5). The destination centre
    // therefore maps to (5, 3) at every angle, where the plane gives 5 + 10 * 3 = 35.
    const double csx = (roi.left + roi.right - 1) / 2.0, csy = (roi.top + roi.bottom - 1) / 2.0;
    const double cdx = (roi2.left + roi2.right - 1) / 2.0, cdy = (roi2.top + roi2.bottom - 1) / 2.0;
    const float bg = -1000;

    for (int angle : {3000, 4500, 12000, 20000, 33333, 100, 35900}) {
        for (bool bilinear : {true, false}) {
            GuardedImage<float> dst(w2, h2, bg);
            VOQ::ImgRotate<float, float>(src.data(), w, h, roi, dst.data(), w2, h2, roi2, angle, bilinear);
            EXPECT_TRUE(dst.GuardsIntact());
            const double t = angle * 3.141592653589793 / 18000;
            const double c = std::cos(t), s = std::sin(t);
            int written = 0;
            for (int y = 0; y < h2; ++y) {
                for (int x = 0; x < w2; ++x) {
                    const float v = dst.at(x, y);
                    // The offset from the destination centre is turned by t and added to the
                    // source centre. At 9000 (c = 0, s = 1), pixel (6, 5) maps to (5, 4).
                    const double sx = csx + c * (x - cdx) - s * (y - cdy);
                    const double sy = csy + s * (x - cdx) + c * (y - cdy);
                    bool ok;
                    double expect;
                    if (bilinear) {
                        const double X = std::floor(sx), Y = std::floor(sy);
                        // Bilinear needs both the floor and the next sample inside the region, so
                        // a floor on the region's last column or row is skipped. On a plane the
                        // blend equals sx + 10 sy exactly.
                        ok = roi.left <= X && X + 1 < roi.right && roi.top <= Y && Y + 1 < roi.bottom;
                        expect = sx + 10 * sy;
                    } else {
                        // Nearest rounds to the closest sample, which must lie inside the region;
                        // the expected value is that sample's plane value.
                        const double X = std::round(sx), Y = std::round(sy);
                        ok = roi.left <= X && X < roi.right && roi.top <= Y && Y < roi.bottom;
                        expect = X + 10 * Y;
                    }
                    // Pixels outside roi2 must keep the background even where the source could be
                    // sampled.
                    ok = ok && roi2.PtIn(x, y);
                    const std::string where = std::to_string(angle) +
                                              (bilinear ? " bilinear " : " nearest ") + std::to_string(x) +
                                              "," + std::to_string(y);
                    if (!ok) {
                        EXPECT_EQ(v, bg) << where;
                        continue;
                    }
                    ++written;
                    EXPECT_NEAR(v, expect, 1e-3) << where;
                }
            }
            // Ensures each angle and mode writes more than 10 pixels, so the loop above actually
            // compared values.
            EXPECT_GT(written, 10) << angle;
        }
    }
}

TEST(ImgRotate, GeneralAngleOfSignedBytes)
{
    const std::vector<char> src(25, char(-100));
    for (bool bilinear : {true, false}) {
        GuardedImage<char> dst(5, 5, char(0));
        // 1000 is 10 degrees and the fill 0 marks unwritten pixels. The centre (2, 2) maps to
        // itself at any angle, and it stays sampleable for bilinear too, so it must be written.
        VOQ::ImgRotate<char, char>(src.data(), 5, 5, CRect<int>(0, 0, 5, 5), dst.data(), 5, 5,
                                   CRect<int>(0, 0, 5, 5), 1000, bilinear);
        // Bilinear weights may sum to a hair below 1, and the sample is
        // truncated toward zero.
        EXPECT_LE(dst.at(2, 2), -99);
        for (char v : dst.pixels()) EXPECT_TRUE(v == 0 || v == -100 || (bilinear && v == -99)) << int(v);
        EXPECT_TRUE(dst.GuardsIntact());
    }
}

TEST(ImgRotate, EmptyRegionsWriteNothing)
{
    const std::vector<unsigned char> src(16, 9);
    for (int angle : {0, 9000, 18000, 27000, 4500}) {
        // (4, 0, 8, 4) lies wholly right of the 4 x 4 image and (3, 3, 1, 1) is inverted, so
        // clipping leaves nothing for both the exact-turn and the general-angle angles.
        for (CRect<int> roi2 : {CRect<int>(4, 0, 8, 4), CRect<int>(3, 3, 1, 1)}) {
            GuardedImage<unsigned char> dst(4, 4, 0);
            testing::internal::CaptureStderr();
            VOQ::ImgRotate<unsigned char, unsigned char>(src.data(), 4, 4, CRect<int>(0, 0, 4, 4), dst.data(),
                                                         4, 4, roi2, angle, true);
            testing::internal::GetCapturedStderr();
            EXPECT_EQ(dst.pixels(), std::vector<unsigned char>(16, 0)) << angle;
            EXPECT_TRUE(dst.GuardsIntact());
        }
    }
}

TEST(ImgFlip, InPlaceWithinTheRegion)
{
    const std::vector<float> img{1,  2,  3,  4,  5,  //
                                 6,  7,  8,  9,  10, //
                                 11, 12, 13, 14, 15};
    struct Case {
        CRect<int> roi;
        bool leftRight;
        std::vector<float> expect;
    };
    // Case 1 reverses columns 2 to 4 in each row, and case 2 swaps rows 0 and 2 in those columns.
    // Case 3 is clipped to the 3 rows, so rows 0 and 2 swap in columns 0 and 1. Case 4 reverses
    // only row 1 from column 1. Case 5 lies outside the image and changes nothing.
    const Case cases[] = {
        {{2, 0, 5, 3}, true, {1, 2, 5, 4, 3, 6, 7, 10, 9, 8, 11, 12, 15, 14, 13}},
        {{2, 0, 5, 3}, false, {1, 2, 13, 14, 15, 6, 7, 8, 9, 10, 11, 12, 3, 4, 5}},
        {{0, 0, 2, 9}, false, {11, 12, 3, 4, 5, 6, 7, 8, 9, 10, 1, 2, 13, 14, 15}},
        {{1, 1, 5, 2}, true, {1, 2, 3, 4, 5, 6, 10, 9, 8, 7, 11, 12, 13, 14, 15}},
        {{5, 0, 9, 3}, true, img},
    };
    for (Case const& c : cases) {
        GuardedImage<float> g(5, 3, img);
        VOQ::ImgFlip<float>(g.data(), 5, 3, c.roi, c.leftRight);
        EXPECT_EQ(g.pixels(), c.expect);
        // A flip is its own inverse, so the second call must restore the original image.
        VOQ::ImgFlip<float>(g.data(), 5, 3, c.roi, c.leftRight);
        EXPECT_EQ(g.pixels(), img);
        EXPECT_TRUE(g.GuardsIntact());
    }
}
