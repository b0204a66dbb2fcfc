// CFltImg geometric, filter and alignment operations: values, planes,
// colour-table choice, limits and flags of the results.
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

#include "voq/foundation/Color.h"
#include "voq/image/FltImg.h"

using VOQ::CFltImg;
using VOQ::CPt2D;
using VOQ::CRect;
using VOQ::SColor;

namespace {

// SetUp runs SColorTable::Initialize before every test, so the tables exist before Grey selects
// table 3.
class FltImgOpsTest : public ::testing::Test {
protected:
    void SetUp() override { VOQ::SColorTable::Initialize(); }
};

// w x h values v(x, y) = x + 10 y, table 3, user limits 0..100.
CFltImg Grey(int w, int h)
{
    // Values are stored row by row at index y * w + x, so in a 6 x 5 image pixel (3, 2) holds 3 +
    // 20 = 23, the number the crop test expects.
    CFltImg img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.Data()[y * w + x] = static_cast<float>(x + 10 * y);
    // User mode, limits 0..100 and table 3 are the settings ExpectSettingsOf looks for on grey
    // results.
    img.SetDisplayMode(CFltImg::DisplayUser);
    img.SetDisplayLimit(0.0f, 100.0f);
    img.SetColorTable(3);
    // Called after writing through Data() so that the image treats its display as out of date.
    img.FloatDataChanged();
    return img;
}

// The same values with planes red = x, green = y, blue = 7, true colour.
CFltImg Colour(int w, int h)
{
    CFltImg img = Grey(w, h);
    // Bytes are interleaved r, g, b per pixel, row by row; x and y fit in a byte for every size
    // used here.
    std::vector<unsigned char> rgb;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            rgb.push_back(static_cast<unsigned char>(x));
            rgb.push_back(static_cast<unsigned char>(y));
            rgb.push_back(7);
        }
    // SetTrueColor wants exactly 3 * w * h bytes and switches the colour table to -1, so colour
    // results are checked against -1 instead of with ExpectSettingsOf.
    EXPECT_TRUE(img.SetTrueColor(rgb.data(), static_cast<int>(rgb.size())));
    return img;
}

void ExpectSettingsOf(const CFltImg& src, CFltImg& dst)
{
    EXPECT_EQ(dst.GetDisplayMode(), src.GetDisplayMode());
    EXPECT_EQ(dst.GetColorTable(), src.GetColorTable());
    float lo = 0, hi = 0;
    // ASSERT_TRUE here ends only this helper, not the calling test.
    ASSERT_TRUE(dst.GetDisplayLimit(&lo, &hi));
    EXPECT_EQ(lo, 0.0f);
    EXPECT_EQ(hi, 100.0f);
}

TEST_F(FltImgOpsTest, CropGreyAndColour)
{
    for (bool colour : {false, true}) {
        CFltImg src = colour ? Colour(6, 5) : Grey(6, 5), dst;
        // The rectangle runs past the 6 x 5 source; the 3 x 3 result shows it is clipped to
        // columns 3..5 and rows 2..4.
        ASSERT_TRUE(src.Crop(&dst, CRect<int>(3, 2, 10, 10)));
        ASSERT_EQ(dst.Width(), 3);
        ASSERT_EQ(dst.Height(), 3);
        EXPECT_EQ(dst.Data()[0], 23.0f);
        EXPECT_EQ(dst.HasTrueColor(), colour);
        if (colour) {
            // Index 4 of the 3 x 3 crop is its centre (1, 1), which is source pixel (4, 3): red =
            // x = 4 and green = y = 3.
            EXPECT_EQ(dst.Red()[4], 4);
            EXPECT_EQ(dst.Green()[4], 3);
            EXPECT_EQ(dst.GetColorTable(), -1);
        } else {
            ExpectSettingsOf(src, dst);
        }
        // A rectangle starting at column 7 lies wholly right of the 6-wide source and is refused,
        // as are the source as its own target and a null target.
        EXPECT_FALSE(src.Crop(&dst, CRect<int>(7, 0, 9, 3)));
        EXPECT_FALSE(src.Crop(&src, CRect<int>(0, 0, 2, 2)));
        EXPECT_FALSE(src.Crop(nullptr, CRect<int>(0, 0, 2, 2)));
    }
}

TEST_F(FltImgOpsTest, ResizeReplacesOldPlanes)
{
    // dst starts as a 9 x 9 colour image, so the test shows that its old planes are replaced and
    // not kept.
    CFltImg src = Colour(4, 4), dst = Colour(9, 9), grey = Grey(4, 4);
    // The planes take the new 8 x 2 size.
    ASSERT_TRUE(src.Resize(&dst, 8, 2, 0));
    EXPECT_EQ(dst.Red().Width(), 8);
    EXPECT_EQ(dst.Red().Height(), 2);
    // Resizing a grey source into the colour dst removes the planes and brings over the grey
    // source's settings.
    ASSERT_TRUE(grey.Resize(&dst, 8, 8, 1));
    EXPECT_FALSE(dst.HasTrueColor());
    EXPECT_TRUE(dst.Red().IsEmpty());
    ExpectSettingsOf(grey, dst);
}

TEST_F(FltImgOpsTest, RotateQuarterTurnNeedsTransposedSize)
{
    // The quarter turn of a 4 x 3 source needs a 3 x 4 target; the 4 x 3 target filled with 5 is
    // refused and left unchanged.
    CFltImg src = Colour(4, 3), wrong(4, 3, 5.0f), right(3, 4);
    EXPECT_FALSE(src.Rotate(&wrong, 9000, false));
    EXPECT_EQ(wrong.Data()[0], 5.0f);
    ASSERT_TRUE(src.Rotate(&right, 9000, false));
    // The source's right edge becomes the top edge.
    EXPECT_EQ(right.Data()[0], 3.0f);
    // Red carries x, so the first red byte is 3 as well: the planes turn with the values, and the
    // table becomes -1 as for any colour result.
    EXPECT_EQ(right.Red()[0], 3);
    EXPECT_EQ(right.GetColorTable(), -1);
    CFltImg empty;
    // An empty target is refused even with the last flag true.
    EXPECT_FALSE(src.Rotate(&empty, 100, true));
    // Full turn: a copy.
    CFltImg same(4, 3);
    ASSERT_TRUE(src.Rotate(&same, 36000, false));
    // Index 11 is the last pixel, (3, 2), with value 23.
    EXPECT_EQ(same.Data()[11], src.Data()[11]);
}

TEST_F(FltImgOpsTest, FlipTwiceRestoresAndKeepsLimits)
{
    CFltImg img = Colour(5, 3);
    const CFltImg before = img;
    // Flip(true) mirrors the 5-wide rows: column 4 moves to column 0, so both value and red read
    // 4.
    ASSERT_TRUE(img.Flip(true));
    EXPECT_EQ(img.Data()[0], 4.0f);
    EXPECT_EQ(img.Red()[0], 4);
    // Each direction applied twice gives back the original, checked on all 15 values and red
    // bytes.
    ASSERT_TRUE(img.Flip(false));
    ASSERT_TRUE(img.Flip(false));
    ASSERT_TRUE(img.Flip(true));
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(img.Data()[i], before.Data()[i]);
        EXPECT_EQ(img.Red()[i], before.Red()[i]);
    }
    float lo = 0, hi = 0;
    // Flipping keeps the user limits set by Grey.
    ASSERT_TRUE(img.GetDisplayLimit(&lo, &hi));
    EXPECT_EQ(hi, 100.0f);
    CFltImg empty;
    EXPECT_FALSE(empty.Flip(true));
}

TEST_F(FltImgOpsTest, FanSizesAndFaults)
{
    CFltImg src = Colour(20, 10), dst;
    // A fan of angle pi / 2 and outer radius 100 comes out 141 x 100 and keeps the colour planes.
    ASSERT_TRUE(src.Fan(&dst, -1.0f, M_PI / 2, 0.0, 100.0, true));
    EXPECT_EQ(dst.Width(), 141);
    EXPECT_EQ(dst.Height(), 100);
    EXPECT_TRUE(dst.HasTrueColor());
    // Angle 0 and 4 pi: a full turn, 2 outer wide.
    for (double a : {0.0, 4 * M_PI}) {
        // 4 pi gives the same 20 x 20 result as 0, so angles beyond one turn are not refused.
        ASSERT_TRUE(src.Fan(&dst, -1.0f, a, 0.0, 10.0, false));
        EXPECT_EQ(dst.Width(), 20);
        EXPECT_EQ(dst.Height(), 20);
    }
    // A corner lies outside the sector: fill in the values, 0 in the planes.
    EXPECT_EQ(dst.Data()[0], -1.0f);
    EXPECT_EQ(dst.Red()[0], 0);
    CFltImg old(3, 3, 9.0f);
    // A failing call leaves the old 3 x 3 target in place, as the width check shows; here the
    // angle is so small that the width is zero.
    EXPECT_FALSE(src.Fan(&old, 0.0f, 1e-9, 0.0, 1.0, false)); // width 0
    EXPECT_EQ(old.Width(), 3);
    // Also refused: equal radii 5 and 5, a negative inner radius, an outer radius of 1e300 and a
    // NaN angle.
    EXPECT_FALSE(src.Fan(&old, 0.0f, 1.0, 5.0, 5.0, false));
    EXPECT_FALSE(src.Fan(&old, 0.0f, 1.0, -1.0, 5.0, false));
    EXPECT_FALSE(src.Fan(&old, 0.0f, 1.0, 0.0, 1e300, false));
    EXPECT_FALSE(src.Fan(&old, 0.0f, NAN, 0.0, 5.0, false));
}

TEST_F(FltImgOpsTest, UnfanSizes)
{
    CFltImg src = Grey(40, 100), dst;
    // With point (20, -50) and 1.0, the 40 x 100 source gives a result 100 wide and 99 high that
    // keeps the grey settings.
    ASSERT_TRUE(src.Unfan(&dst, 0.0f, CPt2D<double>(20, -50), 1.0, false));
    EXPECT_EQ(dst.Height(), 99);
    EXPECT_EQ(dst.Width(), 100);
    ExpectSettingsOf(src, dst);
    // Both zero and 1e300 for the last number are refused.
    EXPECT_FALSE(src.Unfan(&dst, 0.0f, CPt2D<double>(20, -50), 0.0, false));
    EXPECT_FALSE(src.Unfan(&dst, 0.0f, CPt2D<double>(20, -50), 1e300, false));
}

TEST_F(FltImgOpsTest, FlattenAndRadialKeepPlanes)
{
    CFltImg src = Colour(12, 10), dst;
    const double radii[2] = {5.0, 5.0};
    // Both flattenings keep the source's 12 columns in the values and in the planes.
    ASSERT_TRUE(src.FlattenVase(&dst, 0.0f, radii, 2, 2));
    EXPECT_EQ(dst.Width(), 12);
    EXPECT_TRUE(dst.HasTrueColor());
    ASSERT_TRUE(src.FlattenSphere(&dst, 0.0f, 1.0, 2));
    EXPECT_EQ(dst.Red().Width(), 12);
    // With true the result grows to 18 x 15, one and a half times 12 x 10, and the planes grow
    // with it; with false the width stays 12.
    ASSERT_TRUE(src.Radial(&dst, CPt2D<double>(6, 5), 0.5, true));
    EXPECT_EQ(dst.Width(), 18);
    EXPECT_EQ(dst.Height(), 15);
    EXPECT_EQ(dst.Green().Height(), 15);
    ASSERT_TRUE(src.Radial(&dst, CPt2D<double>(6, 5), 0.5, false));
    EXPECT_EQ(dst.Width(), 12);
    // A third argument of 1e300 is refused.
    EXPECT_FALSE(src.Radial(&dst, CPt2D<double>(6, 5), 1e300, true));
}

TEST_F(FltImgOpsTest, BorderCircleOn5x3)
{
    for (bool colour : {false, true}) {
        CFltImg img = colour ? Colour(5, 3) : Grey(5, 3);
        // Grey and colour sources are expected to give the same values, since the border writes
        // the colour's grey into the values.
        img.Border(1, SColor(100, 0, 0));
        // Centre (2, 1), radius 1: pixels at distance >= 1 become the colour.
        const float grey = 100 * 0.299f;
        // Pixel (0, 0) is sqrt(5), about 2.24, from (2, 1), so it takes the grey 29.9; (2, 1)
        // itself keeps 2 + 10 = 12; (3, 1) is exactly 1 away and is coloured.
        EXPECT_EQ(img.Data()[0], grey);
        EXPECT_EQ(img.Data()[1 * 5 + 2], 12.0f);
        EXPECT_EQ(img.Data()[1 * 5 + 3], grey);
        if (colour) {
            // In the planes the border writes red 100 and green 0, while index 7, the centre,
            // keeps red 2.
            EXPECT_EQ(img.Red()[0], 100);
            EXPECT_EQ(img.Green()[0], 0);
            EXPECT_EQ(img.Red()[7], 2);
        }
        CFltImg same = colour ? Colour(5, 3) : Grey(5, 3);
        // With radius 3 the corner, 2.24 away, lies inside the circle and keeps its value 0.
        same.Border(3, SColor(100, 0, 0));
        EXPECT_EQ(same.Data()[0], 0.0f);
    }
}

TEST_F(FltImgOpsTest, JoinColourAndGrey)
{
    CFltImg a = Colour(3, 2), b = Grey(2, 2), out;
    // With true the images are joined side by side into 3 + 2 = 5 columns, so index 3 of row 0 is
    // b's first value, 0.
    ASSERT_TRUE(out.Join(a, b, true));
    ASSERT_EQ(out.Width(), 5);
    EXPECT_EQ(out.Data()[3], 0.0f);
    // Red 2 is a's x at column 2; columns 3 and 4 come from grey b and get black planes.
    EXPECT_EQ(out.Red()[2], 2);
    EXPECT_EQ(out.Red()[3], 0); // the grey part is black
    EXPECT_EQ(out.Blue()[4], 0);
    EXPECT_EQ(out.GetColorTable(), -1);
    // Both in user mode with the same limits: the result takes them.
    EXPECT_EQ(out.GetDisplayMode(), CFltImg::DisplayUser);
    // Stacking (false) needs equal widths, here 3 and 2, and out may not be one of its own inputs.
    EXPECT_FALSE(out.Join(a, b, false)); // widths differ
    EXPECT_FALSE(out.Join(out, b, true));
    CFltImg c = Grey(3, 4);
    // a over c gives 2 + 4 = 6 rows, and row 2, column 1 is c's (1, 0), with value 1.
    ASSERT_TRUE(out.Join(a, c, false));
    EXPECT_EQ(out.Height(), 6);
    EXPECT_EQ(out.Data()[2 * 3 + 1], 1.0f);
}

TEST_F(FltImgOpsTest, InsertImageAndPicture)
{
    CFltImg img = Grey(5, 5), patch = Colour(2, 2);
    // Placed at (4, 4), only the patch's (0, 0) fits in the 5 x 5 image; index 24 takes its value
    // 0, and the image gains planes that are black where it had none.
    ASSERT_TRUE(img.Insert(patch, 4, 4));
    EXPECT_EQ(img.Data()[24], 0.0f);
    EXPECT_TRUE(img.HasTrueColor());
    EXPECT_EQ(img.GetColorTable(), -1);
    EXPECT_EQ(img.Red()[0], 0);
    // A place wholly outside the image is refused, as is the image inserted into itself.
    EXPECT_FALSE(img.Insert(patch, 5, 0));
    // A grey source clears the target's planes.
    CFltImg g = Grey(2, 2);
    ASSERT_TRUE(img.Insert(g, 0, 0));
    EXPECT_EQ(img.Blue()[0], 0);
    EXPECT_FALSE(img.Insert(img, 0, 0));

    CFltImg base = Grey(3, 1);
    // A 3 x 1 picture: black, then (200, 100, 50), then black.
    wxImage pic(3, 1);
    unsigned char* d = pic.GetData();
    const unsigned char bytes[9] = {0, 0, 0, 200, 100, 50, 0, 0, 0};
    std::copy(bytes, bytes + 9, d);
    ASSERT_TRUE(base.Insert(pic, 0, 0, 0, 0, 0));
    EXPECT_EQ(base.Data()[0], 0.0f);
    EXPECT_EQ(base.Data()[2], 2.0f); // under a key pixel: unchanged
    // The grey is summed as (r * 0.299 + g * 0.587) + b * 0.114 in float, in the order the exact
    // comparison needs.
    EXPECT_EQ(base.Data()[1], (200 * 0.299f + 100 * 0.587f) + 50 * 0.114f);
    EXPECT_EQ(base.Red()[1], 200);
    EXPECT_EQ(base.GetColorTable(), -1);
    // With -1 as the first of the three numbers, the black pixel at 2 is written too, and its grey
    // 0 replaces 2.
    ASSERT_TRUE(base.Insert(pic, 0, 0, -1, 0, 0));
    EXPECT_EQ(base.Data()[2], 0.0f);
    // An empty picture is refused.
    EXPECT_FALSE(base.Insert(wxImage(), 0, 0, 0, 0, 0));
}

TEST_F(FltImgOpsTest, BlendMeanAndPlanes)
{
    CFltImg img = Grey(4, 4), src = Grey(4, 4);
    // src becomes flat 100, with FloatDataChanged after the direct writes.
    for (int i = 0; i < 16; ++i) src.Data()[i] = 100.0f;
    src.FloatDataChanged();
    // Equal weights average the images: pixel (1, 1) holds 11, giving (11 + 100) / 2 = 55.5.
    ASSERT_TRUE(img.Blend(src, 0, 0, 0.5, 0.5));
    EXPECT_EQ(img.Data()[5], (11.0f + 100.0f) / 2);
    CFltImg ins = Grey(4, 4);
    // Offset (1, 1) with weights 1 and 0 replaces the covered pixels by src; (0, 0) lies outside
    // and keeps 0.
    ASSERT_TRUE(ins.Blend(src, 1, 1, 1.0, 0.0));
    EXPECT_EQ(ins.Data()[5], 100.0f);
    EXPECT_EQ(ins.Data()[0], 0.0f);

    // Colour source into a grey image: planes from its display, then blended.
    CFltImg c = Colour(4, 4), target = Grey(4, 4);
    // Red at index 3 is x = 3 from c's planes, and the table turns to -1.
    ASSERT_TRUE(target.Blend(c, 0, 0, 1.0, 0.0));
    EXPECT_TRUE(target.HasTrueColor());
    EXPECT_EQ(target.Red()[3], 3);
    EXPECT_EQ(target.GetColorTable(), -1);
    // Grey source into a colour image: planes blend with the source's shown
    // grey (grey ramp, user limits 0..100: value 100 shows as 255).
    src.SetColorTable(0);
    ASSERT_TRUE(target.Blend(src, 0, 0, 0.5, 0.5));
    // Red is 3 * 0.5 + 255 * 0.5 + 0.5 = 129.5, which becomes 129 when truncated.
    EXPECT_EQ(target.Red()[3], static_cast<int>(3 * 0.5 + 255 * 0.5 + 0.5));
    // An offset of 4 puts the 4-wide source wholly outside, so it is refused.
    EXPECT_FALSE(target.Blend(src, 4, 0, 1, 1));
}

TEST_F(FltImgOpsTest, GammaOneAndThreeValues)
{
    CFltImg grey = Grey(3, 3);
    // Three gammas need planes, so the grey image refuses them and keeps its values.
    EXPECT_FALSE(grey.Gamma(1.0, 1.0, 1.0));
    EXPECT_EQ(grey.Data()[4], 11.0f);
    ASSERT_TRUE(grey.Gamma(2.0));

    CFltImg c = Colour(3, 3);
    // Gamma 1 leaves the planes as they were: index 5 is (2, 1) with red 2, and the value is
    // rebuilt as the grey of (2, 1, 7).
    ASSERT_TRUE(c.Gamma(1.0, 1.0, 1.0));
    EXPECT_EQ(c.Red()[5], 2);
    EXPECT_EQ(c.Data()[5], (2 * 0.299f + 1 * 0.587f) + 7 * 0.114f);
    // A negative gamma on 0 bytes: clamped to 255, not left to overflow.
    ASSERT_TRUE(c.Gamma(-1.0, 1.0, 1.0));
    EXPECT_EQ(c.Red()[0], 255);
    // A single gamma value is accepted on a colour image as well.
    ASSERT_TRUE(c.Gamma(2.0));
}

TEST_F(FltImgOpsTest, CompleteNeedsSameSize)
{
    CFltImg img = Colour(4, 4), narrow(3, 4, 1.0f), weight(4, 4, 1.0f);
    // A 3 x 4 weight image for a 4 x 4 image is refused.
    EXPECT_FALSE(img.Complete(narrow));
    // Weight 0 at index 5 lets the test see that the spike of 1000 there is replaced by something
    // lower.
    weight.Data()[5] = 0.0f;
    img.Data()[5] = 1000.0f;
    ASSERT_TRUE(img.Complete(weight));
    EXPECT_LT(img.Data()[5], 1000.0f);
}

TEST_F(FltImgOpsTest, MeanMedianGaussIsef)
{
    for (bool colour : {false, true}) {
        CFltImg img = colour ? Colour(6, 6) : Grey(6, 6), mean, masked, median;
        // Values are linear in x and y, so the 3 x 3 mean at (1, 1), index 7, equals the centre
        // value 1 + 10 = 11.
        ASSERT_TRUE(img.FltMean(&mean, nullptr, 3, 3));
        EXPECT_EQ(mean.Data()[7], 11.0f);
        EXPECT_EQ(mean.HasTrueColor(), colour);
        if (!colour) ExpectSettingsOf(img, mean);
        // An all-ones mask must give the same mean.
        std::vector<float> mask(36, 1.0f);
        ASSERT_TRUE(img.FltMean(&masked, mask.data(), 3, 3));
        EXPECT_EQ(masked.Data()[7], 11.0f);
        ASSERT_TRUE(img.FltMedian(&median, 3, 3));
        // Index 14 is (2, 2) in a 6-wide image; the median of its window is the centre 22, and red
        // keeps x = 2.
        EXPECT_EQ(median.Data()[14], 22.0f);
        if (colour) EXPECT_EQ(median.Red()[14], 2);
        ASSERT_TRUE(img.FltGauss(3, 3));
        ASSERT_TRUE(img.FltISEF(0.5));
        // Filtering into the source itself is refused.
        EXPECT_FALSE(img.FltMean(&img, nullptr, 3, 3));
    }
    CFltImg empty, out;
    EXPECT_FALSE(empty.FltMedian(&out, 3, 3));
    EXPECT_FALSE(empty.FltGauss(3, 3));
}

TEST_F(FltImgOpsTest, ProjDefmIdentity)
{
    // With the identity matrix, every value and plane byte is copied to the same place,
    // overwriting the 9s.
    double id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    CFltImg src = Colour(5, 4), dst(5, 4, 9.0f);
    ASSERT_TRUE(src.ProjDefm(&dst, id, false));
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(dst.Data()[i], src.Data()[i]);
        EXPECT_EQ(dst.Green()[i], src.Green()[i]);
    }
    EXPECT_EQ(dst.GetColorTable(), -1);
    CFltImg empty;
    // An empty target is refused, so the target must be sized before the call.
    EXPECT_FALSE(src.ProjDefm(&empty, id, false));
}

TEST_F(FltImgOpsTest, AllFocusRules)
{
    CFltImg a = Grey(8, 8), out;
    // When both inputs are the same image, the result equals it to float precision.
    ASSERT_TRUE(out.AllFocus(a, a));
    for (int i = 0; i < 64; ++i) EXPECT_FLOAT_EQ(out.Data()[i], a.Data()[i]);
    // Flat inputs: the plain mean.
    CFltImg f1(8, 8, 2.0f), f2(8, 8, 4.0f);
    ASSERT_TRUE(out.AllFocus(f1, f2));
    // Index 10 of the flat pair gives (2 + 4) / 2 = 3.
    EXPECT_EQ(out.Data()[10], 3.0f);
    // One colour input: grey result.
    CFltImg c = Colour(8, 8);
    // Colour is kept only when both inputs have it; red at index 9, pixel (1, 1), is x = 1.
    ASSERT_TRUE(out.AllFocus(c, a));
    EXPECT_FALSE(out.HasTrueColor());
    CFltImg c2 = Colour(8, 8);
    ASSERT_TRUE(out.AllFocus(c, c2));
    EXPECT_TRUE(out.HasTrueColor());
    EXPECT_EQ(out.Red()[9], 1);
    // out as an input, and inputs of different sizes (8 x 8 and 4 x 8), are refused.
    EXPECT_FALSE(out.AllFocus(out, a));
    CFltImg small = Grey(4, 8);
    EXPECT_FALSE(out.AllFocus(a, small));
}

} // namespace
