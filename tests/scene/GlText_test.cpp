/*
 * Checks CglText: the x and y angles it derives from a direction, loading and freeing its static
 * font, drawing centred text in a GL window, and picking the first usable file from a list of font
 * candidates. Font state is shared by every text and outlives each test, so each test that draws
 * or inspects the font first brings it to a known state with Uninitialize, a constructor,
 * Initialize or InitializeFrom.
 */
#include <GL/glew.h>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "support/GLFixture.h"
#include "support/TempPath.h"
#include "voq/scene/GlText.h"

using VOQ::CglText;
using VOQ::CPt3D;

TEST(GlText, AnglesFromDirection)
{
    struct Case {
        CPt3D<float> dir;
        double ax, ay;
    };
    // Each direction should give the listed angles; (0,0,5) must give the same angles as (0,0,1),
    // and the stored dir is checked to have norm 1.
    const Case cases[] = {
        {CPt3D<float>(0, 0, 1), 0, 0},   {CPt3D<float>(0, 0, -1), 0, 180}, {CPt3D<float>(1, 0, 0), 0, 90},
        {CPt3D<float>(0, 1, 0), -90, 0}, {CPt3D<float>(0, 0, 5), 0, 0}, // normalised first
    };
    for (const Case& c : cases) {
        const CglText t("A", CPt3D<float>(1, 2, 3), c.dir);
        EXPECT_NEAR(t.angleX, c.ax, 1e-4) << c.dir.x << ' ' << c.dir.y << ' ' << c.dir.z;
        EXPECT_NEAR(t.angleY, c.ay, 1e-4) << c.dir.x << ' ' << c.dir.y << ' ' << c.dir.z;
        EXPECT_NEAR(t.dir.Norm(), 1.0, 1e-6);
    }
    // Behind the viewer the x angle changes sign.
    const CglText up("A", CPt3D<float>(), CPt3D<float>(0, 1, 1));
    const CglText back("A", CPt3D<float>(), CPt3D<float>(0, 1, -1));
    // (0,1,1) gives -45, while (0,1,-1), which points away from the viewer, gives +45.
    EXPECT_NEAR(up.angleX, -45, 1e-4);
    EXPECT_NEAR(back.angleX, 45, 1e-4);
}

TEST(GlText, FontFoundThroughFontconfigAndFreed)
{
    CglText::Uninitialize();
    EXPECT_FALSE(CglText::FindFontFile("Arial").empty());
    // The test expects constructing a text to load the font again after Uninitialize.
    const CglText t("Hi", CPt3D<float>(), CPt3D<float>(0, 0, 1));
    ASSERT_NE(CglText::Font(), nullptr);
    CglText::Uninitialize();
    EXPECT_EQ(CglText::Font(), nullptr);
    CglText::Uninitialize(); // twice is harmless
    CglText::Initialize();
    EXPECT_NE(CglText::Font(), nullptr);
}

class GlTextDraw : public voqtest::GLTest {};

TEST_F(GlTextDraw, DrawsCentredOnTheOrigin)
{
    const CglText t("HH", CPt3D<float>(), CPt3D<float>(0, 0, 1));
    ASSERT_NE(CglText::Font(), nullptr);
    const int w = Env().Width(), h = Env().Height();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The vertical extent is scaled by h/w so a unit is as tall as it is wide, and the origin
    // lands at the window centre.
    glOrtho(-2, 2, -2.0 * h / w, 2.0 * h / w, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_LIGHTING);
    glColor3f(1, 1, 1);
    t.Draw();
    const std::vector<unsigned char> px = Env().ReadPixels(0, 0, w, h);
    long sx = 0, sy = 0, n = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (px[(y * w + x) * 3] > 128) {
                sx += x;
                sy += y;
                ++n;
            }
    ASSERT_GT(n, 20);
    // Centred: the ink's mean lies near the middle of the window.
    EXPECT_NEAR(double(sx) / n, w / 2.0, w * 0.1);
    EXPECT_NEAR(double(sy) / n, h / 2.0, h * 0.15);
    // Without a font nothing is drawn.
    CglText::Uninitialize();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    t.Draw();
    const std::vector<unsigned char> none = Env().ReadPixels(0, 0, w, h);
    // The clear colour is black, so any non-zero byte would be ink.
    for (unsigned char v : none) ASSERT_EQ(v, 0);
}

TEST(GlText, AFontFileThatReportsAnErrorIsSkipped)
{
    const std::string good = CglText::FindFontFile("Arial");
    ASSERT_FALSE(good.empty());
    const std::string bad = ProcessTempPath("voq_not_a_font.ttf");
    {
        std::ofstream os(bad);
        os << "this is no font file\n";
    }
    CglText::Uninitialize();
    // A list holding only the bad file leaves no font; with the good file after it, the bad one is
    // passed over.
    CglText::InitializeFrom({bad});
    EXPECT_EQ(CglText::Font(), nullptr);
    CglText::InitializeFrom({bad, good});
    ASSERT_NE(CglText::Font(), nullptr);
    std::remove(bad.c_str());
}
