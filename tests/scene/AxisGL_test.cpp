// The scene root in a GL context: projection, viewport, frame, labels and
// the settings taken from the document.
#include <GL/glew.h>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "support/GLFixture.h"
#include "voq/figure/FigFile.h"
#include "voq/scene/Axis.h"
#include "voq/scene/GLEnv.h"

using namespace VOQ;

namespace {

// A 2D plot object: it keeps the scene flat.
class TFlat : public CGLObject {
public:
    CGLObject* Clone() const override { return new TFlat(*this); }
    bool IsOpaque() const override { return true; }
};

class AxisGL : public voqtest::GLTest {
protected:
    void SetUp() override
    {
        voqtest::GLTest::SetUp();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    CSize2D<int> Canvas() { return CSize2D<int>(Env().Width(), Env().Height()); }
    // Whether some pixel within 1 of (x, y) has the colour.
    bool Near(float x, float y, unsigned char r, unsigned char g, unsigned char b)
    {
        const int cx = static_cast<int>(x), cy = static_cast<int>(y);
        const std::vector<unsigned char> px = Env().ReadPixels(cx - 1, cy - 1, 3, 3);
        for (size_t i = 0; i + 2 < px.size(); i += 3)
            if (px[i] == r && px[i + 1] == g && px[i + 2] == b) return true;
        return false;
    }
};

} // namespace

TEST_F(AxisGL, EnvironmentOfAn800By600Draw)
{
    struct SCase {
        const char* name;
        bool fixedAspect, flat, ortho;
        float vp[4];
        float proj0, proj5, proj11, proj12, proj15;
        float mv14;
    } cases[] = {
        // Fixed aspect: 800 x 800 from T = -100 to B = 700, then the margins.
        {"fixed", true, false, true, {28, -72, 772, 772}, 1 / 0.85f, 1 / 0.87f, 0, 0, 1, 0},
        {"free", false, false, true, {28, 26, 772, 574}, 1 / 0.85f, 1 / 0.87f, 0, 0, 1, 0},
        {"flat", false, true, true, {28, 26, 772, 574}, 2 / 1.18f, 2 / 1.2f, 0, 0.02f / 1.18f, 1, 0},
        {"perspective", false, false, false, {28, 26, 772, 574}, 2, 2, -1, 0, 0, -2},
    };
    for (const SCase& c : cases) {
        CAxis ax;
        ax.fixedAspect = c.fixedAspect;
        ax.orthoProj = c.ortho;
        if (c.flat) ax.AddChild(new TFlat);
        ax.Draw(CSize2D<int>(800, 600));
        float mv[16], pj[16], vp[4];
        ax.GetEnv(mv, pj, vp);
        for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(vp[k], c.vp[k]) << c.name << " viewport " << k;
        EXPECT_NEAR(pj[0], c.proj0, 1e-5) << c.name;
        EXPECT_NEAR(pj[5], c.proj5, 1e-5) << c.name;
        EXPECT_NEAR(pj[11], c.proj11, 1e-6) << c.name;
        EXPECT_NEAR(pj[12], c.proj12, 1e-6) << c.name;
        EXPECT_NEAR(pj[15], c.proj15, 1e-6) << c.name;
        // Limits -1 .. 1 on every axis: scale 1/2 with z mirrored.
        EXPECT_NEAR(mv[0], 0.5f, 1e-6) << c.name;
        EXPECT_NEAR(mv[5], 0.5f, 1e-6) << c.name;
        EXPECT_NEAR(mv[10], -0.5f, 1e-6) << c.name;
        EXPECT_NEAR(mv[14], c.mv14, 1e-6) << c.name;
        // The limit box's centre lands at the viewport's centre.
        const CPt3D<float> w = GetWinCoord(0, 0, 0, mv, pj, vp);
        EXPECT_NEAR(w.x, (c.flat ? vp[0] + vp[2] * (0.6f / 1.18f) : vp[0] + vp[2] / 2), 1e-2) << c.name;
        EXPECT_NEAR(w.y, vp[1] + vp[3] / 2, 1e-2) << c.name;
    }
    // The draw leaves the caller's matrices as they were.
    float m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    EXPECT_EQ(m[0], 1);
    EXPECT_EQ(m[14], 0);
}

TEST_F(AxisGL, ViewRotationAndLimitsInTheModelView)
{
    CAxis ax;
    ax.autoLimit[0] = ax.autoLimit[1] = ax.autoLimit[2] = false;
    ax.xMin = 0;
    ax.xMax = 4;
    ax.yMin = 10;
    ax.yMax = 11;
    ax.zMin = -2;
    ax.zMax = 0;
    ax.viewAngle[2] = static_cast<float>(M_PI / 2);
    ax.showAxis = false;
    ax.Draw(CSize2D<int>(800, 600));
    float mv[16], pj[16], vp[4];
    ax.GetEnv(mv, pj, vp);
    // Rotation by minus the z angle, then scale (1/4, 1, -1/2) about the
    // centre (2, 10.5, -1): figure x runs down the screen.
    const CPt3D<float> c = GetWinCoord(2, 10.5f, -1, mv, pj, vp);
    const CPt3D<float> xEnd = GetWinCoord(4, 10.5f, -1, mv, pj, vp);
    EXPECT_NEAR(c.x, 28 + 772 / 2.0f, 1e-2);
    EXPECT_NEAR(xEnd.x, c.x, 1e-2);
    EXPECT_LT(xEnd.y, c.y);
    EXPECT_NEAR(c.y - xEnd.y, 0.5f / 0.87f * 574 / 2, 1e-2);
}

TEST_F(AxisGL, FrameIsDrawnInTheAxisColour)
{
    CAxis ax;
    ax.axisColor[0] = 1;
    ax.axisColor[1] = 1;
    ax.axisColor[2] = 0;
    ax.grid[0] = ax.grid[1] = ax.grid[2] = false;
    ax.Draw(Canvas());
    // At view angle 0 the frame runs along the bottom edge (x0..x1, y0, z0).
    const CPt3D<float> p = GetWinCoord(0.3f, -1, -1, ax.mvMatrix, ax.projMatrix, ax.viewportPixels);
    EXPECT_TRUE(Near(p.x, p.y, 255, 255, 0));
    const CPt3D<float> q = GetWinCoord(0.3f, 0, -1, ax.mvMatrix, ax.projMatrix, ax.viewportPixels);
    EXPECT_TRUE(Near(q.x, q.y, 0, 0, 0));

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    ax.showAxis = false;
    ax.Draw(Canvas());
    EXPECT_TRUE(Near(p.x, p.y, 0, 0, 0));
}

TEST_F(AxisGL, TickLabelsNearZeroAndBoundedLists)
{
    CAxis ax;
    ax.autoLimit[0] = false;
    ax.xMin = -0.3f;
    ax.xMax = 0.7f;
    ax.Draw(CSize2D<int>(800, 600));
    ASSERT_GE(ax.xTicks.size(), 3u);
    EXPECT_EQ(ax.xTickLabels.size(), ax.xTicks.size());
    bool zero = false;
    for (const std::string& t : ax.xTicks) {
        zero = zero || t == "0";
        EXPECT_EQ(t.find('e'), std::string::npos) << t;
    }
    EXPECT_TRUE(zero);
    EXPECT_EQ(ax.xTicks.front(), "-0.2");
    EXPECT_EQ(ax.xTicks.back(), "0.6");

    // Given ticks: one label each, at most 1000 an axis.
    ax.autoTick[1] = false;
    ax.yTicks = {"lo", "mid", "hi"};
    ax.autoTick[2] = false;
    ax.zTicks.assign(5000, "z");
    ax.Draw(CSize2D<int>(800, 600));
    ASSERT_EQ(ax.yTickLabels.size(), 3u);
    EXPECT_EQ(ax.yTickLabels[1].m_strText, "mid");
    EXPECT_EQ(ax.zTickLabels.size(), 1000u);
    EXPECT_EQ(ax.yTicks.size(), 3u); // given texts are kept
}

TEST_F(AxisGL, SettingsFromTheDocument)
{
    CFigFile doc;
    doc.EnableFixedAspect(true);
    doc.EnableLighting(true);
    doc.SetXAngle(0.4f);
    doc.SetYAngle(-1.2f);
    doc.SetLightXAngle(0.5f);
    doc.SetLightYAngle(0.3f);
    const float axisRGB[3] = {0.5f, 0.25f, 1};
    doc.SetAxisColor(axisRGB);
    doc.SetTitle(0, "Width");
    doc.EnableAutoTick(1, false);
    doc.SetTicks(1, "a;b;c");
    doc.EnableAutoLimit(2, false);
    doc.SetLimits(2, 3, -7);
    doc.EnableGrid(0, false);

    CAxis ax;
    EXPECT_TRUE(ax.Update(5, doc));
    EXPECT_TRUE(ax.fixedAspect);
    EXPECT_TRUE(ax.lighting);
    EXPECT_FLOAT_EQ(ax.viewAngle[0], 0.4f);
    EXPECT_FLOAT_EQ(ax.viewAngle[1], -1.2f);
    EXPECT_FALSE(ax.grid[0]);
    EXPECT_TRUE(ax.grid[1]);
    EXPECT_FALSE(ax.autoTick[1]);
    EXPECT_EQ(ax.yTicks, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(ax.zMin, -7);
    EXPECT_EQ(ax.zMax, 3);
    EXPECT_EQ(ax.xMin, -1); // automatic limits of an empty scene
    EXPECT_EQ(ax.xTitle.m_strText, "Width");
    EXPECT_EQ(ax.xTitle.m_color.r, 127);
    EXPECT_EQ(ax.xTitle.m_color.g, 63);
    EXPECT_EQ(ax.xTitle.m_color.b, 255);
    EXPECT_FLOAT_EQ(ax.lightDir[0], std::sin(0.5f) * std::sin(0.3f));
    EXPECT_FLOAT_EQ(ax.lightDir[1], std::cos(0.5f));
    EXPECT_FLOAT_EQ(ax.lightDir[2], std::sin(0.5f) * std::cos(0.3f));
    EXPECT_EQ(ax.lightDir[3], 0);

    // Lighting is set up for the children, then switched off again.
    ax.Draw(Canvas());
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
}
