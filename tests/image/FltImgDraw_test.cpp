// Drawing, bitmaps and the clipboard need the GUI library's application and
// a display (run under Xvfb).
#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include "support/GLFixture.h"
#include "voq/foundation/Color.h"
#include "voq/image/FltImg.h"

using VOQ::CFltImg;
using VOQ::CRect;

namespace {

class FltImgDrawTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto& env = voqtest::GLEnvironment::Get();
        ASSERT_TRUE(env.Ok()) << env.Error();
        VOQ::SColorTable::Initialize();
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxInitAllImageHandlers();
    }
};

// Left half 0, right half 1.
CFltImg Halves(int w, int h)
{
    CFltImg img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = w / 2; x < w; ++x) img.Data()[y * w + x] = 1.f;
    img.FloatDataChanged();
    return img;
}

// Draws img into rect on a w x h bitmap filled with the colour and returns
// the bitmap's pixels.
wxImage DrawOn(CFltImg& img, const CRect<int>& rect, int w, int h, const wxColour& fill)
{
    wxBitmap bmp(w, h, 24);
    {
        wxMemoryDC dc(bmp);
        dc.SetBackground(wxBrush(fill));
        dc.Clear();
        img.Draw(&dc, rect);
    }
    return bmp.ConvertToImage();
}

} // namespace

TEST_F(FltImgDrawTest, DrawsStretchedIntoTheRectangle)
{
    CFltImg img = Halves(4, 2);
    const wxImage out = DrawOn(img, CRect<int>(2, 1, 10, 5), 12, 6, *wxBLUE);
    EXPECT_EQ(out.GetBlue(0, 0), 255); // outside the rectangle
    EXPECT_EQ(out.GetRed(0, 0), 0);
    EXPECT_EQ(out.GetRed(2, 1), 0); // black half, stretched twice
    EXPECT_EQ(out.GetBlue(5, 4), 0);
    EXPECT_EQ(out.GetRed(6, 1), 255); // white half
    EXPECT_EQ(out.GetRed(9, 4), 255);
    EXPECT_EQ(out.GetBlue(10, 4), 255); // right of the rectangle

    // A large image drawn small is sampled, then rebuilt at full size on demand.
    CFltImg big = Halves(400, 200);
    const wxImage small = DrawOn(big, CRect<int>(0, 0, 100, 50), 100, 50, *wxBLUE);
    EXPECT_EQ(small.GetRed(10, 10), 0);
    EXPECT_EQ(small.GetRed(90, 40), 255);
    wxImage* full = big.GetwxImage();
    ASSERT_TRUE(full);
    EXPECT_EQ(full->GetWidth(), 400);
    EXPECT_EQ(full->GetHeight(), 200);

    // Empty rectangles draw nothing.
    const wxImage none = DrawOn(img, CRect<int>(5, 5, 5, 9), 12, 6, *wxBLUE);
    EXPECT_EQ(none.GetBlue(5, 5), 255);
}

TEST_F(FltImgDrawTest, MaskColourDrawsTransparent)
{
    CFltImg img = Halves(4, 2);
    img.SetMaskColor(VOQ::SColor(0, 0, 0));
    const wxImage out = DrawOn(img, CRect<int>(0, 0, 4, 2), 4, 2, *wxRED);
    EXPECT_EQ(out.GetRed(0, 0), 255); // black pixels let the red through
    EXPECT_EQ(out.GetGreen(0, 0), 0);
    EXPECT_EQ(out.GetGreen(3, 1), 255); // white stays
}

TEST_F(FltImgDrawTest, ClipboardRoundTrip)
{
    CFltImg img = Halves(6, 3);
    ASSERT_TRUE(img.SetBitmapToClipboard());
    CFltImg back;
    ASSERT_TRUE(back.GetBitmapFromClipboard());
    ASSERT_EQ(back.Width(), 6);
    ASSERT_EQ(back.Height(), 3);
    EXPECT_EQ(back.Data()[0], 0.f);
    EXPECT_EQ(back.Data()[5], 255.f);
    EXPECT_EQ(back.GetDisplayMode(), CFltImg::DisplayUser);

    CFltImg empty;
    EXPECT_FALSE(empty.SetBitmapToClipboard());
}

TEST_F(FltImgDrawTest, BitmapToFloatBakesTheMapping)
{
    CFltImg img = Halves(2, 1);
    img.SetColorTable(1); // red ramp
    img.SetBitmapToFloat();
    const VOQ::SColor top = VOQ::SColorTable::ppCT[1][255];
    EXPECT_EQ(img.Data()[0], 0.f);
    EXPECT_EQ(img.Data()[1], (top.r * 0.299f + top.g * 0.587f) + top.b * 0.114f);
    EXPECT_EQ(img.GetColorTable(), 1);
}
