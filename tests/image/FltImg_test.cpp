// CFltImg: value semantics, colour planes, display settings and the display
// mapping. Everything here works on wxImage only and runs without a display.
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

#include "voq/foundation/Color.h"
#include "voq/image/FltImg.h"

using VOQ::CFltImg;
using VOQ::CImg2D;
using VOQ::CRect;
using VOQ::SColor;

namespace {

// Colour tables are set up before every test; the colour-table test below reads ppCT[7] directly.
class FltImgTest : public ::testing::Test {
protected:
    void SetUp() override { VOQ::SColorTable::Initialize(); }
};

CFltImg Row(const std::vector<float>& v)
{
    // A single row where pixel i holds v[i]; FloatDataChanged marks the display out of date after
    // the writes.
    CFltImg img(static_cast<int>(v.size()), 1);
    for (size_t i = 0; i < v.size(); ++i) img.Data()[static_cast<int>(i)] = v[i];
    img.FloatDataChanged();
    return img;
}

// Red bytes of the full-size display image.
std::vector<int> Shown(CFltImg& img)
{
    // Building the display can fail, and an empty vector is returned then. Only red is read; with
    // table 0, the grey ramp, the tests treat it as the level.
    wxImage* d = img.GetwxImage();
    std::vector<int> out;
    if (!d) return out;
    // Bytes are r, g, b per pixel, so the red of pixel i is at 3 * i.
    for (int i = 0; i < d->GetWidth() * d->GetHeight(); ++i) out.push_back(d->GetData()[3 * i]);
    return out;
}

} // namespace

TEST_F(FltImgTest, DefaultsAndAllocation)
{
    // A zero width makes the image empty whatever the height.
    CFltImg empty(0, 5);
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(empty.GetDisplayMode(), CFltImg::DisplayAuto);
    EXPECT_EQ(empty.GetColorTable(), 0);
    EXPECT_FALSE(empty.HasTrueColor());
    EXPECT_FALSE(empty.IsMaskOn());
    float mn = -1, mx = -1;
    // On an empty image, user mode has no valid limits, so the call fails and leaves mn at -1.
    empty.SetDisplayMode(CFltImg::DisplayUser);
    EXPECT_FALSE(empty.GetDisplayLimit(&mn, &mx)); // stale limits in mode 2
    EXPECT_EQ(mn, -1.f);

    CFltImg img(2, 2, 1.f);
    // Growing 2 x 2 to 3 x 2 keeps the first four floats in flat order and zero-fills the two new
    // ones, instead of padding each row.
    img.Alloc(3, 2);
    EXPECT_EQ(img.Width(), 3);
    // An elemSize of 4 is sizeof(float).
    EXPECT_EQ(img.Data().Header().elemSize, 4);
    EXPECT_EQ(std::vector<float>(img.Data().Ptr(), img.Data().Ptr() + 6),
              (std::vector<float>{1, 1, 1, 1, 0, 0}));
    img.Alloc(-1, 4); // ignored
    EXPECT_EQ(img.Width(), 3);

    img.SetMaskColor(SColor(1, 2, 3));
    EXPECT_TRUE(img.IsMaskOn());
    // Alloc also turns the mask off and resets its colour to SColor().
    img.Alloc(2, 2);
    EXPECT_FALSE(img.IsMaskOn());
    EXPECT_EQ(img.GetMaskColor(), SColor());

    img.Free();
    EXPECT_TRUE(img.IsEmpty());
    // Free keeps the element size and drops the display image.
    EXPECT_EQ(img.Data().Header().elemSize, 4);
    EXPECT_EQ(img.GetwxImage(), nullptr);
}

TEST_F(FltImgTest, ColourPlanes)
{
    CFltImg img;
    // Alloc with a colour fills the planes with it and each value with its grey, 255 * 0.299f =
    // 76.2449951171875 as a float; the table becomes -1.
    img.Alloc(2, 2, SColor(255, 0, 0));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(img.Data()[i], 76.2449951171875f);
    EXPECT_EQ(img.GetColorTable(), -1);
    EXPECT_TRUE(img.HasTrueColor());
    EXPECT_EQ(img.Red()[3], 255);
    EXPECT_EQ(img.Green()[3], 0);

    // Removing the colour returns the table to 0 and empties the planes, which stay byte images.
    img.RemoveTrueColor();
    EXPECT_EQ(img.GetColorTable(), 0);
    EXPECT_TRUE(img.Red().IsEmpty());
    EXPECT_EQ(img.Red().Header().elemSize, 1);

    const unsigned char rgb[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // A 2 x 2 image needs 12 bytes, so 11 is refused.
    EXPECT_FALSE(img.SetTrueColor(rgb, 11));
    ASSERT_TRUE(img.SetTrueColor(rgb, 12));
    // The blue of pixel 2 is byte 3 * 2 + 2 = 9.
    EXPECT_EQ(img.Blue()[2], 9);
    EXPECT_EQ(img.GetColorTable(), -1);

    CFltImg grey(2, 2), other;
    other.Alloc(3, 2, SColor(1, 2, 3));
    // Copying planes needs the same size and a source that has planes; each failure leaves the
    // target grey.
    EXPECT_FALSE(grey.CopyTrueColor(other)); // another size
    CFltImg target(2, 2);
    EXPECT_FALSE(target.CopyTrueColor(grey)); // no colour
    EXPECT_FALSE(target.HasTrueColor());
    ASSERT_TRUE(target.CopyTrueColor(img));
    // The green of pixel 1 is byte 4 of rgb, which is 5.
    EXPECT_EQ(target.Green()[1], 5);
    EXPECT_EQ(target.GetColorTable(), -1);
}

TEST_F(FltImgTest, DisplaySettingsAcceptOnlyValidValues)
{
    CFltImg img(2, 2, 7.f);
    // -1, 14 and -2 are each refused, and the table stays 0 until 5 is set.
    img.SetColorTable(-1); // no colour
    EXPECT_EQ(img.GetColorTable(), 0);
    img.SetColorTable(14);
    img.SetColorTable(-2);
    EXPECT_EQ(img.GetColorTable(), 0);
    img.SetColorTable(5);
    EXPECT_EQ(img.GetColorTable(), 5);

    float mn = 0, mx = 0;
    // In auto mode a flat image of 7 gets the maximum 7 + 1 = 8, as the flat row of 5 below does.
    ASSERT_TRUE(img.GetDisplayLimit(&mn, &mx));
    EXPECT_EQ(mn, 7.f);
    EXPECT_EQ(mx, 8.f);

    img.SetDisplayLimit(0.f, 1.f); // mode 0: ignored
    ASSERT_TRUE(img.GetDisplayLimit(&mn, &mx));
    EXPECT_EQ(mn, 7.f);

    // After a data change, switching to user mode finds no valid limits until new ones are set.
    img.FloatDataChanged();
    img.SetDisplayMode(CFltImg::DisplayUser);
    EXPECT_FALSE(img.GetDisplayLimit(&mn, &mx)); // stale from mode 0
    // Equal limits of 10 and 10 are not valid; -1 and 3 are.
    img.SetDisplayLimit(10.f, 10.f);
    EXPECT_FALSE(img.GetDisplayLimit(&mn, &mx));
    img.SetDisplayLimit(-1.f, 3.f);
    ASSERT_TRUE(img.GetDisplayLimit(&mn, &mx));
    EXPECT_EQ(mx, 3.f);

    std::vector<SColor> own(256, SColor(9, 8, 7));
    // A caller's own 256-entry table is reported as -2.
    img.SetColorTable(own.data());
    EXPECT_EQ(img.GetColorTable(), -2);
    float v;
    unsigned char r, g, b;
    // Pixel info reads the built display, so the display is built first; value 7 maps through the
    // table to (9, 8, 7).
    ASSERT_TRUE(img.GetwxImage());
    ASSERT_TRUE(img.GetPixelInfo(1, 1, &v, &r, &g, &b));
    EXPECT_EQ(v, 7.f);
    EXPECT_EQ(r, 9);
    EXPECT_EQ(b, 7);
}

TEST_F(FltImgTest, GreyLevelsOfTheDisplayMapping)
{
    CFltImg ramp = Row({0, 1, 2, 3});
    // With auto limits 0..3, the level is v / 3 * 255, so 1 gives 85 and 2 gives 170.
    EXPECT_EQ(Shown(ramp), (std::vector<int>{0, 85, 170, 255}));

    CFltImg flat = Row({5, 5, 5});
    // A flat row shows black, since every value sits at the bottom of its limits 5..6.
    EXPECT_EQ(Shown(flat), (std::vector<int>{0, 0, 0}));
    float mn, mx;
    ASSERT_TRUE(flat.GetDisplayLimit(&mn, &mx));
    EXPECT_EQ(mn, 5.f);
    EXPECT_EQ(mx, 6.f);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    CFltImg user = Row({5, -3, 12, nan});
    user.SetDisplayMode(CFltImg::DisplayUser);
    user.SetDisplayLimit(0.f, 10.f);
    // With user limits 0..10, 5 gives 127.5 and is shown as 128; -3 and 12 are clamped to 0 and
    // 255; NaN shows as 0.
    EXPECT_EQ(Shown(user), (std::vector<int>{128, 0, 255, 0}));

    // An infinite maximum, or a NaN limit, gives a black display.
    user.SetDisplayLimit(0.f, inf);
    EXPECT_EQ(Shown(user), (std::vector<int>{0, 0, 0, 0}));
    // In auto mode a NaN first value is enough to blacken all three pixels.
    CFltImg nanFirst = Row({nan, 1, 2});
    EXPECT_EQ(Shown(nanFirst), (std::vector<int>{0, 0, 0}));
    // Limits so far apart that their range overflows still give levels.
    user.SetDisplayLimit(-3e38f, 3e38f);
    // The range of 6e38 exceeds the float maximum; the test needs only that four levels come out.
    EXPECT_EQ(Shown(user).size(), 4u);

    // A colour table maps the level.
    CFltImg coloured = Row({0, 3});
    // Value 3 is the maximum, level 255, so the pixel takes entry 255 of table 7.
    coloured.SetColorTable(7);
    wxImage* d = coloured.GetwxImage();
    ASSERT_TRUE(d);
    const SColor top = VOQ::SColorTable::ppCT[7][255];
    EXPECT_EQ(d->GetRed(1, 0), top.r);
    EXPECT_EQ(d->GetGreen(1, 0), top.g);
    EXPECT_EQ(d->GetBlue(1, 0), top.b);
}

TEST_F(FltImgTest, HistogramEqualisation)
{
    std::vector<float> v(256);
    // Values 0..255 each occur once, an even histogram, so the equalised levels stay within 2 of
    // each value.
    for (int i = 0; i < 256; ++i) v[i] = static_cast<float>(i);
    CFltImg img = Row(v);
    img.SetDisplayMode(CFltImg::DisplayEqualized);
    float value;
    unsigned char r, g, b;
    EXPECT_FALSE(img.GetPixelInfo(0, 0, &value, &r, &g, &b)); // table not built yet
    const std::vector<int> shown = Shown(img);
    ASSERT_EQ(shown.size(), 256u);
    EXPECT_EQ(shown[0], 0);
    EXPECT_EQ(shown[255], 255);
    // Levels never decrease along the row and run from 0 to 255.
    for (int i = 1; i < 256; ++i) {
        EXPECT_GE(shown[i], shown[i - 1]);
        EXPECT_NEAR(shown[i], i, 2);
    }
    // Once the display is built, pixel info reports the same level the display shows.
    ASSERT_TRUE(img.GetPixelInfo(128, 0, &value, &r, &g, &b));
    EXPECT_EQ(r, shown[128]);
}

TEST_F(FltImgTest, SamplingToATargetRectangle)
{
    CFltImg img(5, 3);
    // Values 0..14 row by row in a 5 x 3 image.
    for (int i = 0; i < 15; ++i) img.Data()[i] = static_cast<float>(i);
    img.FloatDataChanged();
    const CRect<int> rect(0, 0, 2, 2);
    ASSERT_TRUE(img.Flt_to_PII(&rect));
    // Columns trunc(j * 2.5) = 0, 2; rows trunc(i * 1.5) = 0, 1.
    float mn, mx;
    // The sampled values are 0, 2, 5 and 7, yet the maximum limit is 14, so the limits come from
    // all 15 values.
    ASSERT_TRUE(img.GetDisplayLimit(&mn, &mx));
    EXPECT_EQ(mx, 14.f);
    wxImage* d = img.GetwxImage(); // rebuilt at full size
    ASSERT_TRUE(d);
    EXPECT_EQ(d->GetWidth(), 5);
    // A rectangle of zero width is refused.
    const CRect<int> empty(3, 3, 3, 9);
    EXPECT_FALSE(img.Flt_to_PII(&empty));
}

TEST_F(FltImgTest, LoadingPicturesThroughSetwxImage)
{
    wxImage grey(3, 1);
    // Three grey pixels with levels 0, 128 and 255.
    const unsigned char g[9] = {0, 0, 0, 128, 128, 128, 255, 255, 255};
    std::copy(g, g + 9, grey.GetData());
    CFltImg img;
    // A loaded picture is shown in user mode between 0 and 255 with table 0, and its values are
    // the grey levels.
    ASSERT_TRUE(img.SetwxImage(grey, false));
    EXPECT_EQ(img.GetDisplayMode(), CFltImg::DisplayUser);
    EXPECT_EQ(img.GetColorTable(), 0);
    float mn, mx;
    ASSERT_TRUE(img.GetDisplayLimit(&mn, &mx));
    EXPECT_EQ(mn, 0.f);
    EXPECT_EQ(mx, 255.f);
    EXPECT_EQ(img.Data()[1], 128.f);
    // The loaded picture stays the display image: no rebuild.
    EXPECT_EQ(img.GetwxImage()->GetData(), grey.GetData());

    wxImage colour(2, 1);
    const unsigned char c[6] = {10, 10, 10, 200, 100, 50};
    std::copy(c, c + 6, colour.GetData());
    CFltImg col;
    // A colour picture sets the colour flag and table -1 at once, but the planes stay empty
    // because the colour is still only in the picture.
    ASSERT_TRUE(col.SetwxImage(colour, true));
    EXPECT_TRUE(col.HasTrueColor());
    EXPECT_EQ(col.GetColorTable(), -1);
    EXPECT_TRUE(col.Red().IsEmpty());
    // A rebuild extracts the planes first and keeps the colour.
    col.FloatDataChanged();
    wxImage* d = col.GetwxImage();
    ASSERT_TRUE(d);
    // Red 200 and blue 50 of pixel 1 are now in the planes, and the rebuilt display keeps the
    // order red > green > blue.
    EXPECT_EQ(col.Red()[1], 200);
    EXPECT_EQ(col.Blue()[1], 50);
    EXPECT_GT(d->GetRed(1, 0), d->GetGreen(1, 0));
    EXPECT_GT(d->GetGreen(1, 0), d->GetBlue(1, 0));

    // An empty picture is refused.
    EXPECT_FALSE(img.SetwxImage(wxImage(), true));
}

TEST_F(FltImgTest, PictureValuesAreTheGreyOfEachPixelExactly)
{
    // Every value of each channel beside varied others; a picture whose
    // colour shows only in its last pixel is a colour picture.
    for (int seed : {1, 2, 3}) {
        wxImage pic(256, 64);
        // A linear congruential step gives the varied bytes; the seed changes both its start and
        // which channel carries the counter.
        unsigned r = static_cast<unsigned>(seed) * 2654435761u;
        for (int i = 0; i < 256 * 64; ++i) {
            r = r * 1664525u + 1013904223u;
            unsigned char* p = pic.GetData() + 3 * i;
            // Channel seed - 1 carries i & 255, so over 16384 pixels each value appears 64 times
            // in that channel.
            p[seed - 1] = static_cast<unsigned char>(i & 255);
            p[seed % 3] = static_cast<unsigned char>(r >> 24);
            p[(seed + 1) % 3] = static_cast<unsigned char>(r >> 16);
        }
        CFltImg img;
        ASSERT_TRUE(img.SetwxImage(pic, true));
        for (int i = 0; i < 256 * 64; ++i) {
            const unsigned char* p = pic.GetData() + 3 * i;
            // The comparison is exact because the expected grey uses the same float sum order; <<
            // i names the failing pixel.
            ASSERT_EQ(img.Data()[i], (p[0] * 0.299f + p[1] * 0.587f) + p[2] * 0.114f) << i;
        }
        // Into an image shown between its own limits, the picture's least
        // and greatest grey (from the last pixels too) become them.
        CFltImg autoImg(2, 2, 7.f);
        autoImg.SetDisplayMode(CFltImg::DisplayAuto);
        // The last pixel is made white, the greatest grey, so the maximum is found only if the
        // scan reaches the end.
        pic.GetData()[3 * (256 * 64 - 1)] = 255;
        pic.GetData()[3 * (256 * 64 - 1) + 1] = 255;
        pic.GetData()[3 * (256 * 64 - 1) + 2] = 255;
        ASSERT_TRUE(autoImg.SetwxImage(pic, true));
        float mn = 0, mx = 0;
        ASSERT_TRUE(autoImg.GetDisplayLimit(&mn, &mx));
        const float* v = autoImg.Data().Ptr();
        EXPECT_EQ(mn, *std::min_element(v, v + 256 * 64));
        EXPECT_EQ(mx, v[256 * 64 - 1]);
        EXPECT_EQ(mx, *std::max_element(v, v + 256 * 64));
        EXPECT_TRUE(img.HasTrueColor());
        // A fresh load is shown as it is, between 0 and 255.
        ASSERT_TRUE(img.GetDisplayLimit(&mn, &mx));
        EXPECT_EQ(mn, 0.f);
        EXPECT_EQ(mx, 255.f);
    }
    wxImage grey(4, 1);
    std::fill(grey.GetData(), grey.GetData() + 12, 90);
    // One blue byte of 91 in the last pixel is enough for colour; set back to 90, the picture is
    // grey.
    grey.GetData()[11] = 91;
    CFltImg img;
    ASSERT_TRUE(img.SetwxImage(grey, true));
    EXPECT_TRUE(img.HasTrueColor());
    grey.GetData()[11] = 90;
    ASSERT_TRUE(img.SetwxImage(grey, true));
    EXPECT_FALSE(img.HasTrueColor());
}

TEST_F(FltImgTest, PictureValuesOfEverySizeAndOneColouredPixelAnywhere)
{
    // Sizes whose pixel count leaves every remainder by sixteen, into fresh
    // storage, into storage of the same count and another shape, and into
    // storage of another count; a grey picture with a single channel of a
    // single pixel changed, at every place in a run of sixteen and at the
    // end, is a colour picture.
    unsigned r = 12345u;
    // reused is loaded again for every size, so each load meets the storage left by the previous
    // one.
    CFltImg reused;
    for (int w : {1, 3, 15, 16, 17, 31, 33, 47, 700}) {
        for (int h : {1, 2, 5}) {
            wxImage pic(w, h);
            unsigned char* d = pic.GetData();
            for (int i = 0; i < w * h; ++i) {
                r = r * 1664525u + 1013904223u;
                // All three channels are equal, giving a grey picture of random levels.
                d[3 * i] = d[3 * i + 1] = d[3 * i + 2] = static_cast<unsigned char>(r >> 24);
            }
            // Loads with false as the second argument, then checks the size, every value and
            // finally the colour flag.
            const auto check = [&](CFltImg& img, bool colour) {
                ASSERT_TRUE(img.SetwxImage(pic, false));
                ASSERT_EQ(img.Width(), w);
                ASSERT_EQ(img.Height(), h);
                for (int i = 0; i < w * h; ++i) {
                    const unsigned char* p = d + 3 * i;
                    ASSERT_EQ(img.Data()[i], (p[0] * 0.299f + p[1] * 0.587f) + p[2] * 0.114f)
                        << w << ' ' << i;
                }
                EXPECT_EQ(img.HasTrueColor(), colour) << w << 'x' << h;
            };
            CFltImg fresh;
            check(fresh, false);
            // h x w has the same pixel count as the picture, in the other shape.
            CFltImg sameCount(h, w); // the other shape, same count
            check(sameCount, false);
            check(reused, false);
            // Places beyond a small picture are skipped; w * h - 1 is always tested.
            for (int at : {0, 1, 7, 14, 15, 16, 17, 40, w * h - 1}) {
                if (at >= w * h) continue;
                for (int c = 0; c < 3; ++c) {
                    unsigned char& byte = d[3 * at + c];
                    const unsigned char was = byte;
                    // XOR with 1 << (at % 8) always changes the byte, so that pixel is no longer
                    // grey; the byte is restored after each check.
                    byte = static_cast<unsigned char>(was ^ (1u << (at % 8)));
                    CFltImg img;
                    check(img, true);
                    byte = was;
                }
            }
        }
    }
}

TEST_F(FltImgTest, ASmallerRebuildKeepsTheLoadedColour)
{
    // The colour lives only in the loaded picture until the first rebuild,
    // which extracts it before overwriting the display image.
    wxImage colour(4, 1);
    // Red is 50, 100, 150 and 200, with green and blue each one tenth of it.
    for (int i = 0; i < 4; ++i) colour.SetRGB(i, 0, 50 * (i + 1), 5 * (i + 1), 5 * (i + 1));
    CFltImg img;
    ASSERT_TRUE(img.SetwxImage(colour, true));
    // Auto mode, then a rebuild into a 2 x 1 rectangle that samples only part of the picture.
    img.SetDisplayMode(CFltImg::DisplayAuto);
    const CRect<int> small(0, 0, 2, 1);
    ASSERT_TRUE(img.Flt_to_PII(&small));
    // Pixel 3 lies outside the sampled part, yet its red 200 is in the planes, so they were taken
    // from the whole picture.
    EXPECT_EQ(img.Red()[3], 200);
    wxImage* d = img.GetwxImage();
    ASSERT_TRUE(d);
    // The full rebuild still shows pixel 3 as reddish.
    EXPECT_GT(d->GetRed(3, 0), d->GetGreen(3, 0));
}

TEST_F(FltImgTest, PixelInfoNeedsCurrentLimits)
{
    CFltImg img = Row({0, 10});
    float v;
    unsigned char r, g, b;
    // There is no display yet, so there is no pixel info.
    EXPECT_FALSE(img.GetPixelInfo(0, 0, &v, &r, &g, &b));
    ASSERT_TRUE(img.GetwxImage());
    ASSERT_TRUE(img.GetPixelInfo(1, 0, &v, &r, &g, &b));
    EXPECT_EQ(v, 10.f);
    // Value 10 is the top of the auto limits 0..10, so it shows as 255.
    EXPECT_EQ(r, 255);
    // Coordinates outside the 2 x 1 image, 2 and -1, are refused.
    EXPECT_FALSE(img.GetPixelInfo(2, 0, &v, &r, &g, &b));
    EXPECT_FALSE(img.GetPixelInfo(-1, 0, &v, &r, &g, &b));
    img.Data()[0] = 5;
    img.FloatDataChanged();
    // A data change makes the built levels out of date until the next rebuild.
    EXPECT_FALSE(img.GetPixelInfo(0, 0, &v, &r, &g, &b));
}

TEST_F(FltImgTest, CopiesShareTheDisplayUntilOneRebuilds)
{
    CFltImg a = Row({0, 1});
    ASSERT_TRUE(a.GetwxImage());
    CFltImg b(a);
    // The copy points at the same display bytes.
    EXPECT_EQ(a.GetwxImage()->GetData(), b.GetwxImage()->GetData());
    b.Data()[0] = 2;
    b.FloatDataChanged();
    ASSERT_TRUE(b.GetwxImage());
    // b's rebuild gets its own buffer; b now holds 2 and 1, so its first pixel is its maximum and
    // shows 255, while a still shows 0.
    EXPECT_NE(a.GetwxImage()->GetData(), b.GetwxImage()->GetData());
    EXPECT_EQ(a.GetwxImage()->GetData()[0], 0);
    EXPECT_EQ(b.GetwxImage()->GetData()[0], 255);
}

TEST_F(FltImgTest, SwapsAndAssignment)
{
    CFltImg a(2, 1, 3.f), b(1, 1, 9.f);
    a.SetColorTable(4);
    // Swap exchanges the sizes and the colour table.
    a.Swap(b);
    EXPECT_EQ(a.Width(), 1);
    EXPECT_EQ(b.GetColorTable(), 4);

    std::vector<float> v{1, 2, 3};
    a.Swap(v, 2, 2); // wrong count
    EXPECT_EQ(a.Width(), 1);
    // A matching count takes the vector's three values and hands back the old single 9.
    a.Swap(v, 3, 1);
    EXPECT_EQ(a.Width(), 3);
    EXPECT_EQ(v, std::vector<float>{9.f});

    CImg2D<float> plain(2, 2, 4.f);
    CFltImg c;
    c.Alloc(1, 1, SColor(1, 2, 3));
    // Assigning a plain float image drops the planes and resets the table to 0.
    c = plain;
    EXPECT_EQ(c.Width(), 2);
    EXPECT_FALSE(c.HasTrueColor());
    EXPECT_EQ(c.GetColorTable(), 0);
    c = c.Data(); // its own data: nothing
    EXPECT_EQ(c.Data()[3], 4.f);

    // Swapping with a plain image moves the 2 x 2 data back into it.
    c.Swap(plain);
    EXPECT_EQ(plain.Width(), 2);
}

TEST_F(FltImgTest, VolumeSlices)
{
    // A 3 x 2 x 2 volume holding 0..11 in flat order.
    VOQ::CImg3D<unsigned char> vol(3, 2, 2);
    for (int i = 0; i < 12; ++i) vol[i] = static_cast<unsigned char>(i);
    CFltImg img;
    // Slice z = 1 starts at 3 * 2 = 6, so the image holds 6..11.
    img.CopyXYSliceIn3D(vol, 1);
    ASSERT_EQ(img.Width(), 3);
    EXPECT_EQ(img.Data()[0], 6.f);
    EXPECT_EQ(img.Data()[5], 11.f);
    // Slices -1 and 2 are out of range and leave the image as it was.
    for (int z : {-1, 2}) {
        img.Data()[0] = -5;
        img.CopyXYSliceIn3D(vol, z);
        EXPECT_EQ(img.Data()[0], -5.f);
    }
}
