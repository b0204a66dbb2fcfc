// OpenGL read-back of the filled shapes: fills, hollow outlines, holes and
// arrowheads.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include "support/GLFixture.h"
#include "voq/shape/CircleDisp.h"
#include "voq/shape/EllipseDisp.h"
#include "voq/shape/LineDisp.h"
#include "voq/shape/NCSplDisp.h"
#include "voq/shape/PolyDisp.h"
#include "voq/shape/PtDisp.h"
#include "voq/shape/RectDisp.h"
#include "voq/shape/RingDisp.h"

using namespace VOQ;

namespace {

class ShapesGL : public voqtest::GLTest {
protected:
    // Draws f between PrepareGLWorld and RestoreGLWorld on black and reads
    // the canvas back; at(x, y) is one channel of the pixel x, y from the top.
    template <class F> void Render(F f)
    {
        w = Env().Width();
        h = Env().Height();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        CShape::PrepareGLWorld(CSize2D<int>(w, h));
        f();
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        CShape::RestoreGLWorld();
        px = Env().ReadPixels(0, 0, w, h);
    }
    int at(int x, int y, int ch) const { return px[3 * ((h - 1 - y) * w + x) + ch]; }
    bool Black(int x, int y) const { return at(x, y, 0) == 0 && at(x, y, 1) == 0 && at(x, y, 2) == 0; }

    int w = 0, h = 0;
    std::vector<unsigned char> px;
};

} // namespace

TEST_F(ShapesGL, CirclesAndRegionWithHole)
{
    CCircleDisp solid(CCircle<double>(30, 30, 15), SColor(255, 0, 0), false);
    solid.m_bSolidBK = true;
    solid.m_bkColor = SColor(0, 0, 255);
    CCircleDisp hollow(CCircle<double>(80, 30, 15), SColor(0, 255, 0), false);
    const std::vector<CPt2D<double>> pts = {{10, 60}, {60, 60}, {60, 110}, {10, 110},
                                            {25, 75}, {45, 75}, {45, 95},  {25, 95}};
    const int counts[2] = {4, 4};
    CRingDisp ring(pts, counts, 2, SColor(255, 255, 255), false);
    ring.m_bSolidBK = true;
    Render([&] {
        solid.glDraw(CPt2D<int>(0, 0), 1, 1);
        hollow.glDraw(CPt2D<int>(0, 0), 1, 1);
        ring.glDraw(CPt2D<int>(0, 0), 1, 1);
    });
    EXPECT_EQ(at(30, 30, 2), 255); // filled in the background colour
    EXPECT_EQ(at(30, 30, 0), 0);
    EXPECT_TRUE(Black(80, 30)); // hollow
    int rim = 0;
    for (int x = 92; x <= 96; ++x) rim += at(x, 30, 1) != 0;
    EXPECT_GT(rim, 0);
    EXPECT_EQ(at(15, 65, 0), 255); // the region is filled
    EXPECT_TRUE(Black(35, 85));    // its hole stays empty
}

TEST_F(ShapesGL, ArrowheadsFillInTheBackgroundColour)
{
    CLineDisp line;
    line.m_line = CLine2D<double>(90, 80, 150, 80);
    line.m_bEndArrow = true;
    line.m_color = SColor(255, 0, 0);
    line.m_bkColor = SColor(255, 255, 0);
    CNCSplDisp spline({{10, 20}, {70, 20}}, SColor(255, 0, 0), false, true, false, 30);
    spline.m_bSolidBK = true;
    spline.m_bkColor = SColor(0, 255, 255);
    Render([&] {
        line.glDraw(CPt2D<int>(0, 0), 1, 1);
        spline.glDraw(CPt2D<int>(0, 0), 1, 1);
    });
    EXPECT_EQ(at(140, 80, 0), 255); // yellow inside the head
    EXPECT_EQ(at(140, 80, 1), 255);
    EXPECT_EQ(at(110, 80, 1), 0); // the red line
    EXPECT_EQ(at(110, 80, 0), 255);
    EXPECT_EQ(at(20, 20, 1), 255); // cyan inside the spline's start head
    EXPECT_EQ(at(20, 20, 2), 255);
    EXPECT_EQ(at(20, 20, 0), 0);
    EXPECT_EQ(at(50, 20, 0), 255); // the curve behind it
}

TEST_F(ShapesGL, ClosedPolylineFillsThroughTheTessellator)
{
    // A concave outline: the notch between the two prongs stays empty.
    CPolyDisp poly({{100, 10}, {150, 10}, {150, 60}, {130, 60}, {130, 30}, {120, 30}, {120, 60}, {100, 60}},
                   true, SColor(255, 255, 255), false);
    poly.m_bSolidBK = true;
    poly.m_bkColor = SColor(0, 255, 0);
    CPtDisp marker;
    marker.m_pt = CPt2D<double>(30, 90);
    marker.m_fSize = 6;
    marker.SetStyle(PS_TRIANGLEUP);
    marker.m_bkColor = SColor(255, 0, 255);
    Render([&] {
        poly.glDraw(CPt2D<int>(0, 0), 1, 1);
        marker.glDraw(CPt2D<int>(0, 0), 1, 1);
    });
    EXPECT_EQ(at(110, 50, 1), 255);
    EXPECT_EQ(at(140, 50, 1), 255);
    EXPECT_TRUE(Black(125, 50));   // the notch
    EXPECT_EQ(at(30, 91, 2), 255); // the marker's fill
    EXPECT_EQ(at(30, 91, 1), 0);
}

TEST_F(ShapesGL, RectanglesAndEllipsesFillThenOutline)
{
    CRectDisp rect(CRect<double>(10, 10, 50, 40), SColor(255, 0, 0), false, 0);
    rect.m_bSolidBK = true;
    rect.m_bkColor = SColor(0, 0, 255);
    CRectDisp box(CRect<double>(10, 60, 50, 90), SColor(0, 255, 0), false, 0);
    CEllipseDisp oval(CEllipse<double>(100, 25, 40, 20, 0), SColor(255, 0, 0), false);
    oval.m_bSolidBK = true;
    oval.m_bkColor = SColor(255, 0, 0); // the fill alone: no outline pass
    CEllipseDisp ring(CEllipse<double>(100, 75, 40, 20, 0), SColor(0, 255, 0), false);
    Render([&] {
        rect.glDraw(CPt2D<int>(0, 0), 1, 1);
        box.glDraw(CPt2D<int>(0, 0), 1, 1);
        oval.glDraw(CPt2D<int>(0, 0), 1, 1);
        ring.glDraw(CPt2D<int>(0, 0), 1, 1);
    });
    EXPECT_EQ(at(30, 25, 2), 255); // filled in the background colour
    EXPECT_EQ(at(30, 25, 0), 0);
    int edge = 0;
    for (int y = 8; y <= 12; ++y) edge += at(30, y, 0) == 255 && at(30, y, 2) == 0;
    EXPECT_GT(edge, 0); // outlined in the line colour
    EXPECT_TRUE(Black(30, 75));
    int side = 0;
    for (int x = 8; x <= 12; ++x) side += at(x, 75, 1) != 0;
    EXPECT_GT(side, 0);
    EXPECT_EQ(at(100, 25, 0), 255);
    EXPECT_TRUE(Black(100, 75));
    int rim = 0;
    for (int x = 76; x <= 84; ++x) rim += at(x, 75, 1) != 0;
    EXPECT_GT(rim, 0);
}
