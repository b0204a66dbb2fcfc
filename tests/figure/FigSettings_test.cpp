// Display settings: defaults per type, resets, clamps and wraps.
#include <cmath>
#include <gtest/gtest.h>

#include "FigTestUtil.h"
#include "voq/figure/FigFile.h"

using figtest::Header;
using VOQ::CFigFile;

// A default-constructed SFigInfo has an empty name, no clip direction and a four-stop colour ramp.
// Each Reset then applies the defaults for the given type code, and codes 5 and 11 both give the
// name "BasicShape".
TEST(FigInfo, DefaultsPerType)
{
    VOQ::SFigInfo info;
    EXPECT_EQ(info.name, "");
    EXPECT_EQ(info.clipDir, -1);
    EXPECT_EQ(info.rgbPos, (std::vector<int32_t>{0, 127, 191, 255}));
    info.Reset(5);
    EXPECT_EQ(info.name, "BasicShape");
    info.Reset(11);
    EXPECT_EQ(info.name, "BasicShape");
    info.Reset(1);
    EXPECT_FALSE(info.showEdge);
    EXPECT_EQ(info.surfColorTable, 11);
    info.Reset(6);
    EXPECT_EQ(info.sample, 3);
    EXPECT_FALSE(info.showEdge);
    EXPECT_EQ(info.surfRGB[0], 1.0f);
    info.Reset(2);
    EXPECT_FALSE(info.showSurf);
    EXPECT_TRUE(info.showEdge);
    EXPECT_EQ(info.sample, 1);
}

TEST(SharedInfo, ResetKeepsWindowAndLegendFace)
{
    VOQ::CSharedInfo s;
    s.winSize = VOQ::CSize2D<int>(800, 600);
    s.maximized = true;
    s.legendFont.SetFaceName("Times");
    s.legendFont.pointSize = 30;
    // Reset keeps the window size, maximised state and legend font face, but sets the legend point
    // size back to 10 and applies the type's view and colour defaults.
    s.Reset(6);
    EXPECT_FALSE(s.orthoProj);
    EXPECT_TRUE(s.fixedAspect);
    EXPECT_FLOAT_EQ(s.bkColor[1], 0.5f);
    EXPECT_FLOAT_EQ(s.bkColor[2], 0.4f);
    EXPECT_EQ(s.winSize.cx, 800);
    EXPECT_TRUE(s.maximized);
    EXPECT_STREQ(s.legendFont.faceName, "Times");
    EXPECT_EQ(s.legendFont.pointSize, 10);
    // For type 2 both view angles are zero, while type 12 gets the default tilt of a new document.
    s.Reset(2);
    EXPECT_EQ(s.viewAngle[0], 0.0f);
    EXPECT_EQ(s.viewAngle[1], 0.0f);
    s.Reset(12);
    EXPECT_EQ(s.viewAngle[0], 0.5235988f);
    EXPECT_EQ(s.winSize.cy, 600);
}

TEST(FigSettings, AngleClampsAndWraps)
{
    CFigFile doc;
    // X angles are clamped to ±1.5707964 rather than wrapped, so 2 and -3 land on the bounds.
    doc.SetXAngle(2.0f);
    EXPECT_EQ(doc.GetSharedInfo().viewAngle[0], 1.5707964f);
    doc.SetXAngle(-3.0f);
    EXPECT_EQ(doc.GetSharedInfo().viewAngle[0], -1.5707964f);
    // The Y angle is wrapped instead: 4 - 2π = -2.2831853.
    doc.SetYAngle(4.0f);
    EXPECT_NEAR(doc.GetSharedInfo().viewAngle[1], -2.2831853f, 1e-6);
    // The float nearest pi lies above pi and is wrapped by atan2 in single
    // precision, which lands just inside the range; the one nearest -pi
    // lies below -pi.
    const float piF = static_cast<float>(M_PI);
    const float inside = std::nextafter(piF, 0.0f);
    doc.SetZAngle(piF);
    EXPECT_EQ(doc.GetSharedInfo().viewAngle[2], -inside);
    doc.SetZAngle(-piF);
    EXPECT_EQ(doc.GetSharedInfo().viewAngle[2], inside);
    doc.SetZAngle(inside);
    EXPECT_EQ(doc.GetSharedInfo().viewAngle[2], inside);
    doc.SetLightXAngle(1.0f);
    // The light Y angle wraps in the same way, 7 - 2π ≈ 0.7168, while the light X angle of 1 is
    // within range and is kept.
    doc.SetLightYAngle(7.0f);
    EXPECT_EQ(doc.GetSharedInfo().lightAngle[0], 1.0f);
    EXPECT_NEAR(doc.GetSharedInfo().lightAngle[1], 7.0 - 2 * M_PI, 1e-6);

    doc.SetMaximized(true);
    doc.SetWinSize(800, 600);
    doc.EnableFixedAspect(true);
    doc.EnableLighting(true);
    const VOQ::CSharedInfo& s = doc.GetSharedInfo();
    EXPECT_TRUE(s.maximized && s.fixedAspect && s.lighting);
    EXPECT_EQ(s.winSize.cx, 800);
    // Clear(true) keeps the window's size and maximised state but resets lighting and fixed aspect
    // to off.
    doc.Clear(true);
    EXPECT_TRUE(s.maximized);
    EXPECT_EQ(s.winSize.cy, 600);
    EXPECT_FALSE(s.lighting);
    EXPECT_FALSE(s.fixedAspect);
}

TEST(FigSettings, SelectedFigureClamps)
{
    CFigFile doc;
    // Without a selection: defaults, setters do nothing.
    doc.SetAlpha(0.5f);
    EXPECT_EQ(doc.GetAlpha(), 1.0f);
    EXPECT_EQ(doc.GetPointSize(), 1.0f);
    EXPECT_EQ(doc.GetClipDir(), 0);
    EXPECT_EQ(doc.GetSurfColorTable(), -1);
    EXPECT_EQ(doc.GetClipXmax(), 1.0f);
    float rgb[3] = {7, 7, 7};
    doc.GetSurfColor(rgb);
    EXPECT_EQ(rgb[0], 7.0f);
    EXPECT_FALSE(doc.OpenTexImage(nullptr));

    // The first figure becomes the selection, so the setters below act on it.
    doc.AddFig(Header(5, 3, 1, 1));
    // Bar width has a floor of 0.1, 3D text size a floor of 0 and alpha a ceiling of 1. Mode 3 is
    // turned into 1 while 2 is kept.
    doc.SetBarWidth(0.05f);
    EXPECT_FLOAT_EQ(doc.GetBarWidth(), 0.1f);
    doc.Set3DTextSize(-1.0f);
    EXPECT_EQ(doc.Get3DTextSize(), 0.0f);
    doc.SetAlpha(1.5f);
    EXPECT_EQ(doc.GetAlpha(), 1.0f);
    doc.SetVolumeRenderingMode(3);
    EXPECT_EQ(doc.GetVolumeRenderingMode(), 1);
    doc.SetVolumeRenderingMode(2);
    EXPECT_EQ(doc.GetVolumeRenderingMode(), 2);
    EXPECT_EQ(doc.GetPointSize(), 4.0f);
    doc.GetSurfColor(rgb);
    EXPECT_EQ(rgb[0], 0.0f);

    // Each case starts from 0.5..1 and expects the two bounds afterwards. A bound kept too close
    // to the other stays 0.01 away (0.995 gives 0.99). A shift moves both bounds and clamps each
    // to 0..1 on its own, so +0.2 gives 0.7..1 and -0.7 gives 0..0.3, narrowing the range.
    struct Case {
        void (CFigFile::*op)(float);
        float v, lo, hi;
    } cases[] = {
        {&CFigFile::SetClipXmin, 0.995f, 0.99f, 1.0f}, {&CFigFile::SetClipXmax, 0.3f, 0.5f, 0.51f},
        {&CFigFile::ShiftClipX, 0.2f, 0.7f, 1.0f},     {&CFigFile::ShiftClipX, -0.7f, 0.0f, 0.3f},
        {&CFigFile::SetClipXmin, -0.5f, 0.0f, 1.0f},   {&CFigFile::SetClipXmax, 2.0f, 0.5f, 1.0f},
    };
    for (const Case& c : cases) {
        // Max is set first: after the 0..0.3 case, setting min to 0.5 first would be held below
        // the small max.
        doc.SetClipXmax(1.0f);
        doc.SetClipXmin(0.5f);
        (doc.*c.op)(c.v);
        EXPECT_FLOAT_EQ(doc.GetClipXmin(), c.lo) << c.v;
        EXPECT_FLOAT_EQ(doc.GetClipXmax(), c.hi) << c.v;
    }
    // The Z minimum is stored in clipBox.front.
    doc.SetClipZmin(0.2f);
    EXPECT_FLOAT_EQ(doc.GetFigInfo(0)->clipBox.front, 0.2f);
    // Shifting Y down by 0.3 from the full range moves its max to 0.7.
    doc.ShiftClipY(-0.3f);
    EXPECT_FLOAT_EQ(doc.GetClipYmax(), 0.7f);
}

TEST(FigSettings, AxesTicksAndLimits)
{
    CFigFile doc;
    // Empty items between semicolons are dropped. GetTicks returns the list wrapped in leading and
    // trailing semicolons, so feeding it back gives the same list, and an empty list gives ";".
    doc.SetTicks(0, "a;b;;c");
    EXPECT_EQ(doc.GetAxisInfo(0)->ticks, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(doc.GetTicks(0), ";a;b;c;");
    doc.SetTicks(0, doc.GetTicks(0));
    EXPECT_EQ(doc.GetTicks(0), ";a;b;c;");
    doc.SetTicks(1, "");
    EXPECT_EQ(doc.GetTicks(1), ";");
    // Limits given in reverse order are stored as low 2, high 5.
    doc.SetLimits(1, 5.0f, 2.0f);
    float lo = 0, hi = 0;
    doc.GetLimits(1, &lo, &hi);
    EXPECT_EQ(lo, 2.0f);
    EXPECT_EQ(hi, 5.0f);
    EXPECT_TRUE(doc.IsGridEnabled());
    // Turning off axis 2's grid alone is enough to make the no-argument query false.
    doc.EnableGrid(2, false);
    EXPECT_FALSE(doc.IsGridEnabled());
    // Hiding an axis clears its title and ticks and turns off automatic ticks.
    doc.HideAxis(0);
    EXPECT_EQ(doc.GetTitle(0), "");
    EXPECT_TRUE(doc.GetAxisInfo(0)->ticks.empty());
    EXPECT_FALSE(doc.IsAutoTickEnabled(0));
}

TEST(FigSettings, ResetSharedInfoAxisFollowsTheFigureTypes)
{
    CFigFile doc;
    doc.AddFig(Header(2, 3, 3, 0));
    doc.SetTicks(1, "u;v");
    // With only a curve present, the reset gives a flat view with titles X and Y, no third title
    // and no grid on axis 2, and it keeps the ticks already set on axis 1.
    doc.ResetSharedInfoAxis();
    EXPECT_EQ(doc.GetSharedInfo().viewAngle[0], 0.0f);
    EXPECT_EQ(doc.GetTitle(0), "X");
    EXPECT_EQ(doc.GetTitle(1), "Y");
    EXPECT_EQ(doc.GetTitle(2), "");
    EXPECT_FALSE(doc.IsGridEnabled(2));
    EXPECT_EQ(doc.GetTicks(1), ";u;v;");
    // Once a basic shape is added, the axis titles switch to the 3D order.
    doc.AddFig(Header(5, 3, 1, 1));
    doc.ResetSharedInfoAxis();
    EXPECT_EQ(doc.GetTitle(1), "Z");
    EXPECT_EQ(doc.GetTitle(2), "Y");
    EXPECT_EQ(doc.GetSharedInfo().viewAngle[0], 0.0f); // figure 0 is a curve
}

TEST(FigSettings, CopySettingKeepsOpacityAndFallsBackWithoutColours)
{
    CFigFile src, dst;
    src.AddFig(Header(5, 3, 1, 1, 1));
    src.SetSurfColorTable(-2);
    src.SetAlpha(0.3f);
    src.SetXAngle(1.0f);
    src.SetTitle(0, "T");
    dst.AddFig(Header(5, 3, 1, 1));
    dst.AddFig(Header(2, 3, 3, 0));
    dst.SetAlpha(0.6f);
    // The view angle and axis title come over from src and dst keeps its own alpha of 0.6. The
    // colour table comes back as -1 rather than src's -2, and figure 1 keeps its own name.
    dst.CopySetting(src);
    EXPECT_EQ(dst.GetSurfColorTable(), -1);
    EXPECT_FLOAT_EQ(dst.GetAlpha(), 0.6f);
    EXPECT_EQ(dst.GetSharedInfo().viewAngle[0], 1.0f);
    EXPECT_EQ(dst.GetTitle(0), "T");
    EXPECT_EQ(dst.GetFigName(1), "Curve");
}
