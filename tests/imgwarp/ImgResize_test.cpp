/*
 * Checks the ImgResize dispatcher and its per-axis workers on small hand-worked images and on
 * seeded random ones. Modes 0 to 4 are exercised: 0 picks a truncated nearest sample, 1
 * interpolates when growing and box-averages when shrinking, 2 and 3 run cubic passes with the
 * B-spline and Catmull–Rom bases, and 4 runs spline passes. Codes such as 5, 7 and -1 are refused
 * once the sizes differ. Destinations are GuardedImage buffers prefilled with a marker, so written
 * pixels can be told from untouched ones. Expected results come either from arithmetic traced in
 * the comments or from calling the single-axis passes of ImgResizePass.h in the order the
 * dispatcher has to follow.
 */
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

#include "imgproc/GuardedImage.h"
#include "voq/imgwarp/ImgResize.h"
#include "voq/imgwarp/ImgResizePass.h"

using VOQ::CRect;
using VOQTest::GuardedImage;

namespace {

// Resizes the whole of a sw x sh source into a fresh dw x dh destination.
template <class S, class D>
std::vector<D> Resized(std::vector<S> const& src, int sw, int sh, int dw, int dh, int mode, D fill = D(0))
{
    // The fill value marks pixels the resize never wrote. The GuardsIntact check fails the calling
    // test on its own, and the pixels are still returned so the caller's comparison also runs.
    GuardedImage<D> dst(dw, dh, fill);
    VOQ::ImgResize<S, D>(src.data(), sw, sh, CRect<int>(0, 0, sw, sh), dst.data(), dw, dh,
                         CRect<int>(0, 0, dw, dh), mode);
    EXPECT_TRUE(dst.GuardsIntact());
    return dst.pixels();
}

std::vector<float> RandomImage(int w, int h, unsigned seed)
{
    // A fixed seed makes equal arguments give equal images, so expected results built from them
    // are repeatable. Values lie in [0, 255).
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> d(0.0f, 255.0f);
    std::vector<float> v(static_cast<size_t>(w) * h);
    for (float& x : v) x = d(gen);
    return v;
}

} // namespace

TEST(ImgResize, EqualSizesCopyWhateverTheMode)
{
    const std::vector<int> src = {1, 2, 3, 4, 5, 6};
    // With equal sizes the pixels are copied whatever the mode, even for codes such as 7 and -1
    // that are otherwise unknown.
    for (int mode : {0, 1, 4, 7, -1}) EXPECT_EQ((Resized<int, int>(src, 3, 2, 3, 2, mode)), src) << mode;
    for (int mode : {7, -1, 5}) {
        // 3 x 2 into 4 x 2 needs a real resize, so here the mode is checked. The fill 9 shows that
        // a refused call writes nothing.
        GuardedImage<int> dst(4, 2, 9);
        testing::internal::CaptureStderr();
        EXPECT_FALSE((VOQ::ImgResize<int, int>(src.data(), 3, 2, CRect<int>(0, 0, 3, 2), dst.data(), 4, 2,
                                               CRect<int>(0, 0, 4, 2), mode)));
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "[ImgResize] Unknown resize mode " + std::to_string(mode) + ".\n");
        EXPECT_EQ(dst.pixels(), std::vector<int>(8, 9)) << mode;
    }
}

TEST(ImgResize, EmptyRegionsWriteNothing)
{
    const std::vector<float> src(12, 1.0f);
    struct Case {
        CRect<int> roi, roi2;
    };
    // Case 1 starts at x = 4 in a 4-wide image, so clipping leaves nothing. Case 2 has left >
    // right. Case 3 has a zero-height source, and its destination starts at y = 5 of a 5-high
    // image.
    const Case cases[] = {
        {CRect<int>(4, 0, 8, 3), CRect<int>(0, 0, 5, 5)}, // source misses its image
        {CRect<int>(0, 0, 4, 3), CRect<int>(2, 2, 1, 4)}, // inverted destination
        {CRect<int>(0, 3, 4, 3), CRect<int>(0, 5, 5, 9)}, // both empty, same size
    };
    for (Case const& c : cases)
        for (int mode = 0; mode <= 4; ++mode) {
            GuardedImage<float> dst(5, 5, -3.0f);
            testing::internal::CaptureStderr();
            EXPECT_FALSE(
                (VOQ::ImgResize<float, float>(src.data(), 4, 3, c.roi, dst.data(), 5, 5, c.roi2, mode)));
            EXPECT_EQ(testing::internal::GetCapturedStderr(),
                      "[ImgResize] Empty source or destination region.\n");
            EXPECT_EQ(dst.pixels(), std::vector<float>(25, -3.0f));
            // The workers guard themselves the same way.
            testing::internal::CaptureStderr();
            EXPECT_FALSE(
                (VOQ::ImgResizeLinear<float, float>(src.data(), 4, 3, c.roi, dst.data(), 5, 5, c.roi2)));
            EXPECT_FALSE(
                (VOQ::ImgResizeNearest<float, float>(src.data(), 4, 3, c.roi, dst.data(), 5, 5, c.roi2)));
            EXPECT_FALSE((VOQ::ImgResizeCubic<float, float>(src.data(), 4, 3, c.roi, dst.data(), 5, 5, c.roi2,
                                                            VOQ::BSplineBasis)));
            EXPECT_FALSE(
                (VOQ::ImgResizeSpline<float, float>(src.data(), 4, 3, c.roi, dst.data(), 5, 5, c.roi2)));
            // Worker messages are captured only to keep them off the console; their text is not
            // checked.
            testing::internal::GetCapturedStderr();
            EXPECT_EQ(dst.pixels(), std::vector<float>(25, -3.0f));
        }
}

TEST(ImgResize, DestinationClippedFirst)
{
    const std::vector<unsigned char> src = {10, 20, 30, 40, 50, 60};
    GuardedImage<unsigned char> dst(3, 1, 0);
    EXPECT_TRUE((VOQ::ImgResize<unsigned char, unsigned char>(src.data(), 6, 1, CRect<int>(0, 0, 6, 1),
                                                              dst.data(), 3, 1, CRect<int>(0, 0, 6, 1), 1)));
    EXPECT_EQ(dst.pixels(), (std::vector<unsigned char>{15, 35, 55}));
    EXPECT_TRUE(dst.GuardsIntact());
}

TEST(ImgResize, NearestPicksTruncatedPositions)
{
    const std::vector<int> row = {0, 1, 2, 3};
    // Nearest takes source index x * sw / dw, truncated. 4 to 2 gives 0 and 2; 2 to 4 gives 0, 0,
    // 1, 1; 3 to 4 gives 0, 0.75, 1.5, 2.25, which truncate to 0, 0, 1, 2.
    EXPECT_EQ((Resized<int, int>(row, 4, 1, 2, 1, 0)), (std::vector<int>{0, 2}));
    EXPECT_EQ((Resized<int, int>({0, 1}, 2, 1, 4, 1, 0)), (std::vector<int>{0, 0, 1, 1}));
    EXPECT_EQ((Resized<int, int>({0, 1, 2}, 3, 1, 4, 1, 0)), (std::vector<int>{0, 0, 1, 2}));
    // Rows alike, and int to float conversion.
    EXPECT_EQ((Resized<int, float>({0, 1, 2}, 1, 3, 1, 4, 0)), (std::vector<float>{0, 0, 1, 2}));
    const std::vector<unsigned char> img = {1, 2, 3, //
                                            4, 5, 6, //
                                            7, 8, 9};
    // 3 to 2 picks index 0 and index 1 (1 * 3 / 2 = 1.5, truncated) on both axes, which selects
    // the top-left block 1, 2, 4, 5.
    EXPECT_EQ((Resized<unsigned char, unsigned char>(img, 3, 3, 2, 2, 0)),
              (std::vector<unsigned char>{1, 2, 4, 5}));
}

TEST(ImgResize, LinearWorkedExamples)
{
    // Widened rows 0 0 1 and 1 1 2 are truncated before the rows are
    // interpolated.
    EXPECT_EQ((Resized<unsigned char, unsigned char>({0, 1, 1, 2}, 2, 2, 3, 3, 1)),
              (std::vector<unsigned char>{0, 0, 1, 0, 0, 1, 1, 1, 2}));
    // Float output is not truncated. Grid positions are x * (sw - 1) / (dw - 1), here 0, 0.5 and
    // 1, so the top middle is 0.5 and the centre, halfway between 0.5 and 1.5, is 1.
    EXPECT_EQ((Resized<unsigned char, float>({0, 1, 1, 2}, 2, 2, 3, 3, 1)),
              (std::vector<float>{0, 0.5f, 1, 0.5f, 1, 1.5f, 1, 1.5f, 2}));
    // Height box-averaged first, then the width grows in place.
    EXPECT_EQ((Resized<unsigned char, unsigned char>({10, 20, 30, 40, 50, 60, 70, 80}, 2, 4, 3, 2, 1)),
              (std::vector<unsigned char>{20, 25, 30, 60, 65, 70}));
    // One source row repeated into every destination row.
    EXPECT_EQ((Resized<int, int>({3, 9}, 2, 1, 3, 3, 1)), (std::vector<int>{3, 6, 9, 3, 6, 9, 3, 6, 9}));
}

TEST(ImgResize, KernelsNeedEnoughSamples)
{
    // With only three samples, modes 2 and 3 give the linear result. Mode 4 rises to 27 at the
    // half positions, above the linear 20.
    const std::vector<unsigned char> row = {0, 40, 0};
    for (int mode : {1, 2, 3})
        EXPECT_EQ((Resized<unsigned char, unsigned char>(row, 3, 1, 5, 1, mode)),
                  (std::vector<unsigned char>{0, 20, 40, 20, 0}))
            << mode;
    EXPECT_EQ((Resized<unsigned char, unsigned char>(row, 3, 1, 5, 1, 4)),
              (std::vector<unsigned char>{0, 27, 40, 27, 0}));
    // Columns alike.
    EXPECT_EQ((Resized<unsigned char, unsigned char>(row, 1, 3, 1, 5, 4)),
              (std::vector<unsigned char>{0, 27, 40, 27, 0}));
    // Signed char in the column direction gives the same linear result for mode 3.
    EXPECT_EQ((Resized<char, char>({0, 40, 0}, 1, 3, 1, 5, 3)), (std::vector<char>{0, 20, 40, 20, 0}));
}

TEST(ImgResize, ShrinkingBothAxesIsTheAreaPassInEveryMode)
{
    // When 13 x 11 shrinks to 5 x 4 on both axes, modes 2 to 4 must equal mode 1 bit for bit;
    // nearest is left out.
    const std::vector<float> src = RandomImage(13, 11, 5);
    const std::vector<float> linear = Resized<float, float>(src, 13, 11, 5, 4, 1);
    for (int mode : {2, 3, 4}) EXPECT_EQ((Resized<float, float>(src, 13, 11, 5, 4, mode)), linear) << mode;
}

// Each mode with mixed axes is the documented sequence of passes inside the
// destination region.
TEST(ImgResize, MixedAxesFollowThePassSequence)
{
    const int sw = 6, sh = 7;
    const std::vector<float> src = RandomImage(sw, sh, 11);
    const CRect<int> r(0, 0, sw, sh);
    struct Case {
        int mode, dw, dh;
    };
    // The cases cover width up with height down and width down with height up, for both cubic and
    // spline, plus both axes growing; the source is 6 x 7.
    for (Case c :
         {Case{2, 10, 4}, Case{3, 4, 12}, Case{4, 9, 5}, Case{4, 5, 9}, Case{2, 11, 9}, Case{4, 11, 9}}) {
        GuardedImage<float> expect(c.dw, c.dh, 0.0f);
        // Mode 2 takes the B-spline basis and mode 3 Catmull–Rom. Mode 4 never reads M because it
        // calls the spline passes.
        double const* M = c.mode == 2 ? VOQ::BSplineBasis : VOQ::CatmullRomBasis;
        float* e = expect.data();
        // Height shrinks and width grows. The linear pass writes sw x dh into the top-left corner,
        // which fits in dw x dh because sw < dw. The width is then widened in place to dw.
        if (c.dw > sw && c.dh < sh) {
            const CRect<int> I(0, 0, sw, c.dh);
            VOQ::ImgResizeLinearY<float, float>(src.data(), sw, sh, r, e, c.dw, c.dh, I);
            if (c.mode == 4)
                VOQ::ImgResizeSplineXInPlace<float>(e, c.dw, c.dh, I, c.dw);
            else
                VOQ::ImgResizeCubicXInPlace<float>(e, c.dw, c.dh, I, c.dw, M);
        } else if (c.dw < sw && c.dh > sh) {
            // Width shrinks and height grows. dw x sh is written first, which fits because sh <
            // dh, and then the height is grown in place.
            const CRect<int> I(0, 0, c.dw, sh);
            VOQ::ImgResizeLinearX<float, float>(src.data(), sw, sh, r, e, c.dw, c.dh, I);
            if (c.mode == 4)
                VOQ::ImgResizeSplineYInPlace<float>(e, c.dw, c.dh, I, c.dh);
            else
                VOQ::ImgResizeCubicYInPlace<float>(e, c.dw, c.dh, I, c.dh, M);
        } else if (c.mode == 4) {
            // Both grow: the spline worker does the height first.
            for (int y = 0; y < sh; ++y)
                for (int x = 0; x < sw; ++x) expect.at(x, y) = src[static_cast<size_t>(y) * sw + x];
            // The source was copied into the top-left sw x sh corner, which fits because both axes
            // grow.
            VOQ::ImgResizeSplineYInPlace<float>(e, c.dw, c.dh, CRect<int>(0, 0, sw, sh), c.dh);
            VOQ::ImgResizeSplineXInPlace<float>(e, c.dw, c.dh, CRect<int>(0, 0, sw, c.dh), c.dw);
        } else {
            // Both grow: the cubic worker does the width first.
            for (int y = 0; y < sh; ++y)
                for (int x = 0; x < sw; ++x) expect.at(x, y) = src[static_cast<size_t>(y) * sw + x];
            VOQ::ImgResizeCubicXInPlace<float>(e, c.dw, c.dh, CRect<int>(0, 0, sw, sh), c.dw, M);
            VOQ::ImgResizeCubicYInPlace<float>(e, c.dw, c.dh, CRect<int>(0, 0, c.dw, sh), c.dh, M);
        }
        // EXPECT_EQ compares floats exactly, so the dispatcher must repeat this pass sequence bit
        // for bit.
        EXPECT_EQ((Resized<float, float>(src, sw, sh, c.dw, c.dh, c.mode)), expect.pixels())
            << c.mode << " " << c.dw << "x" << c.dh;
    }
}

// Whatever the mode and the mix of growing and shrinking axes, only the
// clipped destination region is written, and every pixel of it is.
TEST(ImgResize, WritesExactlyTheDestinationRegion)
{
    const int W = 20, H = 17;
    // Values stay between 100 and 119 and are never 0, so any nonzero destination pixel was
    // written. For example, i = 1 gives 100 + 3 = 103.
    const std::vector<unsigned char> src = [] {
        std::vector<unsigned char> v(static_cast<size_t>(W) * H);
        // Gentle variation, so that no kernel's overshoot reaches 0.
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = static_cast<unsigned char>(100 + (i % W * 3 + i / W * 5) % 20);
        return v;
    }();
    const CRect<int> roi(2, 3, 9, 11); // 7 x 8
    const int sizes[] = {1, 2, 3, 5, 7, 8, 12, 15};
    for (int mode = 0; mode <= 4; ++mode)
        for (int dw : sizes)
            for (int dh : sizes) {
                // roi2 starts at (3, 1) and is at most 15 x 15, so it ends by x = 18 and y = 16
                // inside the 19 x 16 image. The sizes fall below, at and above the source's 7 x 8,
                // so every mix of shrinking and growing is covered.
                const CRect<int> roi2(3, 1, 3 + dw, 1 + dh);
                GuardedImage<unsigned char> dst(19, 16, 0);
                ASSERT_TRUE((VOQ::ImgResize<unsigned char, unsigned char>(src.data(), W, H, roi, dst.data(),
                                                                          19, 16, roi2, mode)));
                for (int y = 0; y < 16; ++y)
                    for (int x = 0; x < 19; ++x) {
                        // The destination fill is 0, so a pixel must be nonzero exactly when it
                        // lies inside roi2.
                        const bool inside = roi2.PtIn(x, y);
                        EXPECT_EQ(dst.at(x, y) != 0, inside)
                            << "mode " << mode << " " << dw << "x" << dh << " at " << x << "," << y;
                    }
                EXPECT_TRUE(dst.GuardsIntact());
            }
}
