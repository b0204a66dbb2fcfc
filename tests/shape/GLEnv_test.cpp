/*
 * Tests VOQ's OpenGL helpers in two ways. The math tests need no context: they check window
 * coordinates against hand-built column-major orthographic and perspective matrices, and the
 * viewing vector read from a model-view matrix, including the singular case. The GLEnvTest cases
 * run under the GLTest fixture's live context. They check that PushEnvironment and PopEnvironment
 * restore both matrix stacks and the matrix mode. They also check that CgluTess fills holed and
 * self-crossing contours correctly, judged from pixels read back through Env().
 */
#include <GL/glew.h>
#include <GL/glu.h>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

#include "support/GLFixture.h"
#include "voq/shape/GLEnv.h"

using VOQ::CgluTess;
using VOQ::CPt2D;
using VOQ::CPt3D;

namespace {

// Column-major 4x4 identity, used as the model-view matrix so that only the projection under test
// moves points.
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

} // namespace

TEST(GLEnvMath, WindowCoordinatesUnderOrthoAndPerspective)
{
    // glOrtho(-10, 30, -5, 15, -1, 1) in column-major order.
    float ortho[16] = {0};
    ortho[0] = 2.0f / 40;
    ortho[5] = 2.0f / 20;
    ortho[10] = -1;
    // The translation terms are -(r+l)/(r-l) and -(t+b)/(t-b); with l = -10 and b = -5 they come
    // to -20/40 and -10/20.
    ortho[12] = -(30.0f - 10) / 40;
    ortho[13] = -(15.0f - 5) / 20;
    ortho[15] = 1;
    const float vp[4] = {10, 20, 200, 100};
    // Worked example: (10, 5) maps to NDC (10/20 - 0.5, 5/10 - 0.5) = (0, 0), so window x = 10 +
    // (0+1)/2*200 = 110 and y = 20 + (0+1)/2*100 = 70; depth z = 0 gives (0+1)/2 = 0.5.
    const CPt3D<float> c = VOQ::GetWinCoord(10, 5, 0, kIdentity, ortho, vp);
    EXPECT_FLOAT_EQ(c.x, 110); // the centre of the box lands at the centre of the viewport
    EXPECT_FLOAT_EQ(c.y, 70);
    EXPECT_FLOAT_EQ(c.z, 0.5f);
    // The box corner (-10, -5) maps to NDC (-1, -1), which is the viewport origin (10, 20).
    const CPt2D<int> p = VOQ::GetWinPos(CPt3D<float>(-10, -5, 0), kIdentity, ortho, vp);
    EXPECT_EQ(p.x, 10);
    EXPECT_EQ(p.y, 20);

    // A perspective matrix divides by -eye z.
    float persp[16] = {0};
    persp[0] = 1;
    persp[5] = 1;
    persp[10] = -1;
    persp[11] = -1;
    persp[14] = -2;
    float w[3];
    // The three-float overload writes into w. For eye point (1, 1, -2) the clip w is 2, so NDC x
    // and y are 1/2 = 0.5, which the expected values expand.
    VOQ::GetWinCoord(1, 1, -2, kIdentity, persp, vp, w);
    EXPECT_FLOAT_EQ(w[0], (0.5f + 1) / 2 * 200 + 10);
    EXPECT_FLOAT_EQ(w[1], (0.5f + 1) / 2 * 100 + 20);
}

TEST(GLEnvMath, ViewingVector)
{
    // Seeded with junk so the test proves the call overwrites every component.
    CPt3D<float> v(9, 9, 9);
    // The identity model-view yields +z as the viewing vector.
    ASSERT_TRUE(VOQ::GetViewingVector(kIdentity, &v));
    EXPECT_FLOAT_EQ(v.x, 0);
    EXPECT_FLOAT_EQ(v.y, 0);
    EXPECT_FLOAT_EQ(v.z, 1);

    // A quarter turn about x maps figure -y onto the eye axis.
    const float rotX[16] = {1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1};
    ASSERT_TRUE(VOQ::GetViewingVector(rotX, &v));
    EXPECT_NEAR(v.x, 0, 1e-6);
    EXPECT_NEAR(v.y, 1, 1e-6);
    EXPECT_NEAR(v.z, 0, 1e-6);

    // The second column is all zero, so the determinant is 0.
    const float singular[16] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    v = CPt3D<float>(4, 5, 6);
    // Stderr is captured before the call so the "Singular matrix" message can be checked. The
    // later checks on x and z show that v is left untouched on failure.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(VOQ::GetViewingVector(singular, &v));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Singular matrix"), std::string::npos);
    EXPECT_EQ(v.x, 4);
    EXPECT_EQ(v.z, 6);
}

// Every TEST_F below runs with the fixture's GL context and offscreen environment.
class GLEnvTest : public voqtest::GLTest {};

// The model-view is translated by 3 before the push, so the pop can be checked by reading that 3
// back from m[12].
TEST_F(GLEnvTest, EnvironmentPushesBothStacksAndProjections)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(3, 0, 0);

    VOQ::PushEnvironment();
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    // SetOrthoProjection leaves GL_PROJECTION current and loads the ortho matrix: 2/(10-0) = 0.2
    // and 2/(20-0) = 0.1.
    VOQ::SetOrthoProjection(0, 10, 0, 20, -1, 1);
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_PROJECTION);
    float m[16];
    glGetFloatv(GL_PROJECTION_MATRIX, m);
    EXPECT_FLOAT_EQ(m[0], 0.2f);
    EXPECT_FLOAT_EQ(m[5], 0.1f);
    glMatrixMode(GL_MODELVIEW);
    // The identity is loaded inside the pushed environment; PopEnvironment must discard it along
    // with the ortho projection.
    glLoadIdentity();

    CPt3D<float> v;
    ASSERT_TRUE(VOQ::GetViewingVector(&v)); // reads the current model-view
    EXPECT_FLOAT_EQ(v.z, 1);

    // After the pop the mode is back to model-view, the translation 3 is back, and the projection
    // is identity again (m[0] = 1).
    VOQ::PopEnvironment();
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    EXPECT_FLOAT_EQ(m[12], 3);
    glGetFloatv(GL_PROJECTION_MATRIX, m);
    EXPECT_FLOAT_EQ(m[0], 1);
}

namespace {

// Pixel (x, y) of a w-wide bottom-up RGB read-back: red channel.
unsigned char Red(const std::vector<unsigned char>& px, int w, int x, int y) { return px[3 * (y * w + x)]; }

// Maps one unit to one pixel with the origin at the bottom left, so contour coordinates are
// read-back pixel indices. Depth testing is off so that the fill cannot be rejected.
void PixelProjection(int w, int h)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, w, 0, h, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
}

} // namespace

// The outer square runs counter-clockwise; the hole runs the same way first, then is reversed to
// clockwise. The probes are (50, 50) in the hole, (20, 50) and (50, 80) in the ring, and (5, 5)
// outside the outer contour.
TEST_F(GLEnvTest, SquareWithHoleFillsOnlyTheRingWhicheverWayTheHoleRuns)
{
    const int w = Env().Width(), h = Env().Height();
    for (const bool reversed : {false, true}) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        PixelProjection(w, h);
        glColor3f(1, 0, 0);
        std::vector<double> outer{10, 10, 0, 90, 10, 0, 90, 90, 0, 10, 90, 0};
        std::vector<double> hole{30, 30, 0, 70, 30, 0, 70, 70, 0, 30, 70, 0};
        if (reversed) hole = {30, 30, 0, 30, 70, 0, 70, 70, 0, 70, 30, 0};
        CgluTess::BeginPolygon(24);
        CgluTess::SetNormal(0, 0, 1);
        CgluTess::DrawContour(outer.data(), 4);
        CgluTess::DrawContour(hole.data(), 4);
        CgluTess::EndPolygon();
        // The read-back is taken after EndPolygon, when the tessellated fill has been drawn.
        const std::vector<unsigned char> px = Env().ReadPixels(0, 0, w, h);
        EXPECT_EQ(Red(px, w, 50, 50), 0) << "hole filled, reversed=" << reversed;
        EXPECT_EQ(Red(px, w, 20, 50), 255);
        EXPECT_EQ(Red(px, w, 50, 80), 255);
        EXPECT_EQ(Red(px, w, 5, 5), 0);
    }
}

// BeginPolygon(1) asks for far less room than this star's crossings produce, so the combined
// vertices must stay valid past it.
TEST_F(GLEnvTest, CombinedVerticesStayValidBeyondTheReservedRoom)
{
    const int w = Env().Width(), h = Env().Height();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    PixelProjection(w, h);
    glColor3f(0, 1, 0);
    // A zigzag star crossing itself many times: far more combined vertices
    // than the room asked for.
    const int n = 41;
    std::vector<double> pts;
    for (int i = 0; i < n; ++i) {
        // Because 17 and 41 share no factor, i*17 % 41 visits each of the 41 points on the circle
        // of radius 50 about (60, 60) exactly once, giving a self-crossing star. For example, i =
        // 1 picks angle 2*pi*17/41.
        const double a = 2 * 3.141592653589793 * (i * 17 % n) / n;
        pts.insert(pts.end(), {60 + 50 * std::cos(a), 60 + 50 * std::sin(a), 0});
    }
    CgluTess::BeginPolygon(1);
    CgluTess::DrawContour(pts.data(), n);
    glFinish();
    CgluTess::EndPolygon();
    const std::vector<unsigned char> px = Env().ReadPixels(0, 0, w, h);
    int ink = 0;
    // Starting at 1 and stepping by 3 counts the green channel of each RGB pixel.
    for (size_t i = 1; i < px.size(); i += 3) ink += px[i] != 0;
    EXPECT_GT(ink, 100);

    // A bow tie: the crossing is a combined vertex; the two lobes fill.
    glClear(GL_COLOR_BUFFER_BIT);
    // The edges (10,10)-(90,50) and (90,10)-(10,50) cross at (50, 30), splitting the shape into a
    // left lobe and a right lobe. (15, 30) and (85, 30) lie inside the lobes; (50, 45) lies above
    // the crossing, outside both.
    const double tie[] = {10, 10, 0, 90, 50, 0, 90, 10, 0, 10, 50, 0};
    CgluTess::BeginPolygon(12);
    CgluTess::DrawContour(tie, 4);
    CgluTess::EndPolygon();
    const std::vector<unsigned char> px2 = Env().ReadPixels(0, 0, w, h);
    EXPECT_NE(px2[3 * (30 * w + 15) + 1], 0);
    EXPECT_NE(px2[3 * (30 * w + 85) + 1], 0);
    EXPECT_EQ(px2[3 * (45 * w + 50) + 1], 0);
    // Uninitialize is called twice in a row; the second call must not fail.
    CgluTess::Uninitialize();
    CgluTess::Uninitialize();
}
