// The measuring point, line and rectangle: their info texts, fonts, marker
// sizes, volume hand-over, copies and re-measurement after drags and keys;
// and which shapes count as bound to an image.
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <typeinfo>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>

#include "support/GLFixture.h"
#include "voq/shape/CircleDisp.h"
#include "voq/shape/Detector.h"
#include "voq/shape/GroupDisp.h"
#include "voq/shape/PtLnStat.h"
#include "voq/shape/RectStat.h"
#include "voq/shape/TextDisp.h"

using namespace VOQ;

namespace {

// Gives each test a GL context and the environment's frame from the shared fixture.
class Measure : public voqtest::GLTest {};

const SColor kRed(255, 0, 0);

// Returns -1 when the shape has no info label, as when nothing was measured.
int FontSize(const CShape& s) { return s.m_pInfo ? s.m_pInfo->m_font.pointSize : -1; }
std::string Info(const CShape& s) { return s.GetInfo().utf8_string(); }

// A w x h x d byte volume whose voxel (x, y, z) holds f(x, y, z).
template <class T, class F> CImg3D<T> Volume(int w, int h, int d, F f)
{
    // Voxels are laid out slice by slice, then row by row, so x varies fastest: index (z*h + y)*w
    // + x.
    CImg3D<T> v;
    v.Alloc(w, h, d);
    for (int z = 0; z < d; ++z)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) v[(z * h + y) * w + x] = static_cast<T>(f(x, y, z));
    return v;
}

CFltImg Ramp(int w, int h)
{
    CFltImg img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.Data()[y * w + x] = static_cast<float>(x);
    // Writing through Data() bypasses the image, so the change is reported afterwards.
    img.FloatDataChanged();
    return img;
}

} // namespace

TEST_F(Measure, PointOnByteVolume)
{
    // Each slice z holds z + 1, so the point sees 1, 2, 3: range [1, 3] and mean 2. The standard
    // deviation is sqrt((1 + 0 + 1)/2) = 1, which divides by n - 1.
    const CImg3D<unsigned char> vol = Volume<unsigned char>(10, 10, 3, [](int, int, int z) { return z + 1; });
    CPtLnStat p(&vol, CPt2D<int>(3, 4), kRed);
    EXPECT_EQ(Info(p), "(3, 4)\nRange = [1, 3]\nMean = 2\nStd Dev = 1");
    // For a volume 10 high, the font is 5 and the marker size is 4.
    EXPECT_EQ(FontSize(p), 5);
    EXPECT_EQ(p.m_fSize, 4.0f);
    EXPECT_EQ(p.m_nStyle, PS_DIAGCROSS);
    EXPECT_FALSE(p.m_bSolidBK);
    EXPECT_TRUE(p.m_bDrag && p.m_bMove && p.m_bResize && p.m_bRotate);
    EXPECT_EQ(p.m_color, kRed);
    EXPECT_EQ(p.m_bkColor, kRed);

    // x rounds to -1: no measurement, the text stays.
    p.m_pt = CPt2D<double>(-0.5, 2);
    CRect<double> dirty;
    p.OnKeyDown(&dirty);
    EXPECT_EQ(Info(p), "(3, 4)\nRange = [1, 3]\nMean = 2\nStd Dev = 1");

    // A drag in moving mode puts the position at the pointer and measures.
    CShape::EMSMode mode = CShape::MS_MOVE;
    p.m_pt = CPt2D<double>(3, 4);
    // (7.4, 1.6) rounds to pixel (7, 2) for the text, while m_pt keeps the unrounded position.
    p.OnMouseDrag(CPt2D<double>(7.4, 1.6), CPt2D<double>(0, 0), &mode, &dirty);
    EXPECT_EQ(p.m_pt, CPt2D<double>(7.4, 1.6));
    EXPECT_EQ(Info(p).substr(0, 7), "(7, 2)\n");
    EXPECT_LE(dirty.left, -1);
    EXPECT_GE(dirty.right, 11.4);
    // Other modes only measure again.
    mode = 6;
    p.OnMouseDrag(CPt2D<double>(0, 0), CPt2D<double>(7, 2), &mode, nullptr);
    EXPECT_EQ(p.m_pt, CPt2D<double>(7.4, 1.6));
}

TEST_F(Measure, PointMarkerAndFontSizes)
{
    struct {
        int h;
        float size;
        int font;
    } cases[] = {{300, 4, 7}, {800, 8, 20}, {100, 4, 5}};
    for (const auto& c : cases) {
        const CImg3D<unsigned char> vol = Volume<unsigned char>(100, c.h, 5, [](int, int, int) { return 7; });
        CPtLnStat p(&vol, CPt2D<int>(1, 1), kRed);
        EXPECT_EQ(p.m_fSize, c.size) << c.h;
        EXPECT_EQ(FontSize(p), c.font) << c.h;
    }
    // Depth 1: equal ends, no spread.
    const CImg3D<unsigned char> flat = Volume<unsigned char>(4, 4, 1, [](int, int, int) { return 9; });
    CPtLnStat q(&flat, CPt2D<int>(1, 1), kRed);
    // With one slice there is a single sample, so both ends of the range are 9 and the spread is
    // 0.
    EXPECT_EQ(Info(q), "(1, 1)\nRange = [9, 9]\nMean = 9\nStd Dev = 0");
    // A null byte volume still clears the background, but measures nothing.
    CPtLnStat n(static_cast<const CImg3D<unsigned char>*>(nullptr), CPt2D<int>(1, 1), kRed);
    EXPECT_EQ(n.m_pInfo, nullptr);
    EXPECT_FALSE(n.m_bSolidBK);
}

TEST_F(Measure, PointTakesFloatVolumesOver)
{
    // At x = 2 the two slices hold 2 and 2.5. That gives mean 2.25 and standard deviation
    // sqrt(2*0.0625/1), about 0.354, printed to three digits.
    CImg3D<float> vol = Volume<float>(6, 500, 2, [](int x, int, int z) { return x + 0.5 * z; });
    CPtLnStat p(&vol, CPt2D<int>(2, 3), kRed);
    // The float volume is moved into the shape: the caller's copy is left empty and m_vol2 holds
    // the two slices.
    EXPECT_TRUE(vol.IsEmpty());
    EXPECT_EQ(p.m_vol2.Depth(), 2);
    EXPECT_EQ(p.m_fSize, 5.0f);
    EXPECT_EQ(FontSize(p), 12);
    EXPECT_EQ(Info(p), "(2, 3)\nRange = [2, 2.5]\nMean = 2.25\nStd Dev = 0.354");

    // Refused: the caller's volume stays, the marker keeps its defaults.
    CImg3D<float> empty;
    CPtLnStat r(&empty, CPt2D<int>(0, 0), kRed);
    EXPECT_EQ(r.m_pInfo, nullptr);
    EXPECT_TRUE(r.m_bSolidBK);
    EXPECT_EQ(r.m_fSize, 4.0f);

    // Two volumes: sizes must agree; the second one is measured.
    CImg3D<float> a = Volume<float>(4, 4, 3, [](int, int, int) { return 100; });
    CImg3D<float> b = Volume<float>(4, 4, 2, [](int, int, int z) { return z; });
    // Depths 3 and 2 differ, so neither volume is taken and there is no label.
    CPtLnStat bad(&a, &b, CPt2D<int>(1, 1), kRed);
    EXPECT_FALSE(a.IsEmpty());
    EXPECT_FALSE(b.IsEmpty());
    EXPECT_EQ(bad.m_pInfo, nullptr);
    CImg3D<float> c = Volume<float>(4, 4, 3, [](int, int, int z) { return 10 * z; });
    // Both volumes are taken. The second holds 0, 10 and 20 at the point, giving mean 10 and
    // standard deviation sqrt((100 + 0 + 100)/2) = 10.
    CPtLnStat two(&a, &c, CPt2D<int>(1, 1), kRed);
    EXPECT_TRUE(a.IsEmpty());
    EXPECT_TRUE(c.IsEmpty());
    EXPECT_EQ(Info(two), "(1, 1)\nRange = [0, 20]\nMean = 10\nStd Dev = 10");

    // A copy starts with an empty first volume; assignment keeps the target's own.
    const std::unique_ptr<CShape> copy(two.Clone());
    const CPtLnStat& cp = dynamic_cast<const CPtLnStat&>(*copy);
    EXPECT_TRUE(cp.m_vol1.IsEmpty());
    EXPECT_EQ(cp.m_vol2.Depth(), 3);
    EXPECT_EQ(Info(cp), Info(two));
    EXPECT_NE(cp.m_pInfo, two.m_pInfo);
    CImg3D<float> d = Volume<float>(4, 4, 3, [](int, int, int) { return 1; });
    CImg3D<float> e = Volume<float>(4, 4, 3, [](int, int, int) { return 2; });
    CPtLnStat target(&d, &e, CPt2D<int>(0, 0), kRed);
    // Assignment keeps target's own m_vol1, still filled with 1. It copies m_vol2 from two: index
    // 16 is the first voxel of slice 1, which is 10*1 = 10.
    target = two;
    EXPECT_EQ(target.m_vol1.Depth(), 3);
    EXPECT_EQ(target.m_vol1[0], 1.0f);
    EXPECT_EQ(target.m_vol2[16], 10.0f);
}

TEST_F(Measure, PointDrawsItsCircleAndMarker)
{
    const CImg3D<unsigned char> vol = Volume<unsigned char>(40, 40, 1, [](int, int, int) { return 1; });
    CPtLnStat p(&vol, CPt2D<int>(20, 20), SColor(255, 255, 255));
    wxBitmap bmp(60, 60, 24);
    wxMemoryDC dc(bmp);
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
    dc.SetPen(*wxWHITE_PEN);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    // The origin is (0, 0) and the scale is 2, so the point (20, 20) is drawn at (40, 40).
    EXPECT_FALSE(p.Draw(&dc, CPt2D<int>(0, 0), 2, 2));
    dc.SelectObject(wxNullBitmap);
    const wxImage img = bmp.ConvertToImage();
    // The circle of radius 8 about (40, 40); its inside stays dark between it
    // and the cross.
    int ring = 0;
    // The scan covers x from 46 to 50 on row 40, which takes in x = 48, radius 8 from the centre.
    for (int x = 46; x <= 50; ++x) ring += img.GetRed(x, 40) > 100;
    EXPECT_GT(ring, 0);
    EXPECT_LT(img.GetRed(40, 36), 50);
}

TEST_F(Measure, LineOnFloatImage)
{
    const CFltImg img = Ramp(20, 100);
    // The ends round to (3, 5) and (6, 5), so the ramp values along the line are 3, 4, 5, 6. That
    // gives mean 4.5 and standard deviation sqrt(5/3), about 1.29.
    CLineStat l(&img, CLine2D<double>(2.5, 5, 6.4, 5), kRed);
    EXPECT_EQ(Info(l), "Start = 3, 5\nEnd = 6, 5\nRange = [3, 6]\nMean = 4.5\nStd Dev = 1.29");
    EXPECT_EQ(FontSize(l), 5);
    EXPECT_TRUE(l.m_bSolidBK);
    EXPECT_TRUE(l.m_bStarted);
    EXPECT_EQ(l.m_dArrowSize, 30);
    EXPECT_FALSE(l.m_bStartArrow || l.m_bEndArrow);

    // A drag of the end re-measures; a line off the image keeps the text.
    CShape::EMSMode mode = 5;
    CRect<double> dirty;
    l.OnMouseDrag(CPt2D<double>(10, 5), CPt2D<double>(6.4, 5), &mode, &dirty);
    EXPECT_EQ(Info(l).substr(0, 27), "Start = 3, 5\nEnd = 10, 5\nRa");
    // A line wholly off the image measures nothing, so the last text stays.
    l.m_line = CLine2D<double>(-50, -50, -40, -60);
    l.OnKeyDown(&dirty);
    EXPECT_EQ(Info(l).substr(0, 27), "Start = 3, 5\nEnd = 10, 5\nRa");

    // No image: nothing at all; the copy shares the image pointer.
    CLineStat none(nullptr, CLine2D<double>(0, 0, 5, 5), kRed);
    EXPECT_EQ(none.m_pInfo, nullptr);
    const std::unique_ptr<CShape> copy(l.Clone());
    // Unlike the volume copies above, a clone points at the same image.
    EXPECT_EQ(dynamic_cast<const CLineStat&>(*copy).m_pImg, &img);
    const CFltImg tall = Ramp(4, 480);
    // An image 480 high gives font 12.
    EXPECT_EQ(FontSize(CLineStat(&tall, CLine2D<double>(0, 0, 3, 0), kRed)), 12);
}

// A drag in the RGB histogram mode rebuilds a stale display image (its one
// lasting effect); plain statistics leave it stale.
TEST_F(Measure, RectangleDragRebuildsTheDisplayImageInTheRgbMode)
{
    for (const auto mode : {CRectStat::RS_STAT, CRectStat::RS_RGBHISTO}) {
        CFltImg img = Ramp(20, 20);
        CRectStat r(&img, CRect<int>(0, 0, 4, 4), kRed, mode);
        // Marking the float data changed after construction leaves the display image stale, so
        // GetPixelInfo fails until something rebuilds it.
        img.FloatDataChanged();
        float v = 0;
        unsigned char c[3];
        ASSERT_FALSE(img.GetPixelInfo(1, 1, &v, c, c + 1, c + 2));
        CRect<double> dirty;
        // A null mode pointer is accepted by the drag.
        r.OnMouseDrag(CPt2D<double>(3, 3), CPt2D<double>(2, 2), nullptr, &dirty);
        EXPECT_EQ(img.GetPixelInfo(1, 1, &v, c, c + 1, c + 2), mode == CRectStat::RS_RGBHISTO) << mode;
    }
}

TEST_F(Measure, RectangleRegionTextAndModes)
{
    CFltImg img = Ramp(100, 100);
    CRectStat r(&img, CRect<int>(0, 0, 4, 2), kRed, CRectStat::RS_STAT);
    // The rectangle covers columns 0 to 3 on two rows. The values 0, 1, 2, 3 appear twice: mean
    // 1.5, and standard deviation sqrt(10/7), about 1.2.
    EXPECT_EQ(Info(r), "Left, Top = 0, 0\nW * H = 4 * 2\nRange = [0, 3]\nMean = 1.5\nStd Dev = 1.2");
    EXPECT_FALSE(r.m_bSolidBK);
    EXPECT_TRUE(r.m_bDrag && r.m_bResize);

    // Rounded sides, clipped to the image.
    r.m_rect = CRect<double>(-10.6, 5.2, 20.4, 30.5);
    r.OnKeyDown(nullptr);
    EXPECT_EQ(Info(r).substr(0, 32), "Left, Top = 0, 5\nW * H = 20 * 26");
    // Wholly outside: the text stays.
    r.m_rect = CRect<double>(200, 200, 300, 300);
    r.OnKeyDown(nullptr);
    EXPECT_EQ(Info(r).substr(0, 32), "Left, Top = 0, 5\nW * H = 20 * 26");
    // A drag by the body re-measures.
    r.m_rect = CRect<double>(10, 10, 12, 12);
    CShape::EMSMode mode = CShape::MS_MOVE;
    // The drag moves the body by (4, 0), so the rectangle's left, top becomes (14, 10).
    r.OnMouseDrag(CPt2D<double>(15, 11), CPt2D<double>(11, 11), &mode, nullptr);
    EXPECT_EQ(Info(r).substr(0, 18), "Left, Top = 14, 10");

    CFltImg flat(10, 480, 2.5f);
    CRectStat f(&flat, CRect<int>(1, 1, 5, 5), kRed, CRectStat::RS_HISTO);
    EXPECT_EQ(Info(f), "Left, Top = 1, 1\nW * H = 4 * 4\nRange = [2.5, 2.5]\nMean = 2.5\nStd Dev = 0");
    EXPECT_EQ(FontSize(f), 12);
    CFltImg small(10, 200, 1.0f);
    EXPECT_EQ(FontSize(CRectStat(&small, CRect<int>(0, 0, 2, 2), kRed, CRectStat::RS_STAT)), 5);

    // The mode computations gather what the region holds.
    EXPECT_TRUE(f.GetHisto(CRect<int>(0, 0, 3, 3), 2.5f, 2.5f));
    // Columns 20 to 30 lie wholly outside the 10-wide image, so no histogram is made.
    EXPECT_FALSE(f.GetHisto(CRect<int>(20, 0, 30, 3), 0, 1));
    EXPECT_TRUE(f.GetRGBHisto(CRect<int>(0, 0, 3, 3)));
    // A region partly at negative coordinates still yields a height map.
    EXPECT_TRUE(f.GetHeiMap(CRect<int>(-5, -5, 3, 3)));
    CFltImg colour;
    colour.Alloc(8, 8, SColor(10, 200, 30));
    CRectStat c(&colour, CRect<int>(0, 0, 4, 4), kRed, CRectStat::RS_HEIMAP);
    EXPECT_TRUE(c.GetHeiMap(CRect<int>(0, 0, 8, 8)));
    CRectStat g(&colour, CRect<int>(0, 0, 4, 4), kRed, CRectStat::RS_RGBHISTO);
    EXPECT_TRUE(g.GetRGBHisto(CRect<int>(2, 2, 6, 6)));

    // With no image there is no label, and every mode computation fails.
    CRectStat none(nullptr, CRect<int>(0, 0, 4, 4), kRed, CRectStat::RS_RGBHISTO);
    EXPECT_EQ(none.m_pInfo, nullptr);
    EXPECT_FALSE(none.GetRGBHisto(CRect<int>(0, 0, 4, 4)));
    const std::unique_ptr<CShape> copy(r.Clone());
    EXPECT_EQ(dynamic_cast<const CRectStat&>(*copy).m_pImg, &img);
    EXPECT_EQ(dynamic_cast<const CRectStat&>(*copy).m_mode, CRectStat::RS_STAT);
}

TEST_F(Measure, WhichShapesDependOnTheImage)
{
    CFltImg img(20, 20, 1.0f);
    const CImg3D<unsigned char> vol = Volume<unsigned char>(4, 4, 1, [](int, int, int) { return 1; });
    // A class derived from CLineStat also counts as image-bound, so the check is not limited to
    // exact types.
    struct CDerived : CLineStat {
        using CLineStat::CLineStat;
    };
    std::unique_ptr<CShape> bound[] = {
        std::make_unique<CPtLnStat>(&vol, CPt2D<int>(1, 1), kRed),
        std::make_unique<CLineStat>(&img, CLine2D<double>(0, 0, 5, 5), kRed),
        std::make_unique<CRectStat>(&img, CRect<int>(0, 0, 5, 5), kRed, CRectStat::RS_STAT),
        std::make_unique<CLineDet>(&img, CRect<int>(0, 0, 10, 10), kRed),
        std::make_unique<CCircleDet>(&img, CCircle<double>(10, 10, 5), kRed),
        std::make_unique<CDerived>(&img, CLine2D<double>(0, 0, 5, 5), kRed)};
    for (const auto& s : bound) EXPECT_TRUE(CShape::DependOnImage(s.get())) << typeid(*s).name();
    CCircleDisp circle(CCircle<double>(1, 1, 1), kRed, true);
    CGroupDisp group;
    EXPECT_FALSE(CShape::DependOnImage(&circle));
    EXPECT_FALSE(CShape::DependOnImage(&group));
    // A null shape counts as unbound.
    EXPECT_FALSE(CShape::DependOnImage(nullptr));
}

// A position that is not a number lies on no pixel: the label keeps its
// last text instead of reporting pixel (0, 0).
TEST_F(Measure, NaNGeometryMeasuresNothing)
{
    const double nan = std::nan("");
    const CImg3D<unsigned char> vol = Volume<unsigned char>(10, 10, 3, [](int, int, int z) { return z + 1; });
    CFltImg img = Ramp(20, 20);
    CPtLnStat p(&vol, CPt2D<int>(3, 4), kRed);
    CLineStat l(&img, CLine2D<double>(2, 5, 6, 5), kRed);
    CRectStat r(&img, CRect<int>(1, 1, 3, 3), kRed, CRectStat::RS_HISTO);
    const std::string pt = Info(p), ln = Info(l), rc = Info(r);
    // A NaN in either coordinate of the point, the line or the rectangle must leave each label's
    // text unchanged.
    p.m_pt = CPt2D<double>(nan, 2);
    p.OnKeyDown(nullptr);
    EXPECT_EQ(Info(p), pt);
    p.m_pt = CPt2D<double>(3, nan);
    p.OnKeyDown(nullptr);
    EXPECT_EQ(Info(p), pt);
    for (const CLine2D<double>& seg : {CLine2D<double>(nan, 5, 6, 5), CLine2D<double>(2, 5, 6, nan)}) {
        l.m_line = seg;
        l.OnKeyDown(nullptr);
        EXPECT_EQ(Info(l), ln);
    }
    for (const CRect<double>& rect : {CRect<double>(nan, 1, 3, 3), CRect<double>(1, 1, 3, nan)}) {
        r.m_rect = rect;
        r.OnKeyDown(nullptr);
        EXPECT_EQ(Info(r), rc);
    }
}
