// The scene root in a GL context: projection, viewport, frame, labels and
// the settings taken from the document.
#include <GL/glew.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

#include "support/GLFixture.h"
#include "support/TempPath.h"
#include "voq/figure/FigFile.h"
#include "voq/foundation/Color.h"
#include "voq/image/EPSFrame.h"
#include "voq/mesh/Mesh.h"
#include "voq/mesh/MeshFile.h"
#include "voq/scene/Axis.h"
#include "voq/scene/MeshObject.h"
#include "voq/shape/GLEnv.h"

using namespace VOQ;

namespace {

// A 2D plot object: it keeps the scene flat.
class TFlat : public CGLObject {
public:
    // Clone returns a copy of the same type, so a cloned scene gets its own TFlat; no drawing is
    // overridden, so adding one changes only the scene's layout, not its pixels.
    CGLObject* Clone() const override { return new TFlat(*this); }
    bool IsOpaque() const override { return true; }
};

// Fixture on the shared GL test base: every test starts from a cleared black colour buffer and
// depth buffer, so any non-black pixel a test reads was drawn by that test.
class AxisGL : public voqtest::GLTest {
protected:
    void SetUp() override
    {
        voqtest::GLTest::SetUp();
        // Black with alpha 1 is the background that the pixel checks below compare against, for
        // example the black expected beside the square.
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    // The whole GL surface, so Draw fills the same area the pixel reads sample.
    CSize2D<int> Canvas() { return CSize2D<int>(Env().Width(), Env().Height()); }
    // Whether some pixel within 1 of (x, y) has the colour.
    bool Near(float x, float y, unsigned char r, unsigned char g, unsigned char b)
    {
        // Truncation gives the pixel that contains the point; the 3 x 3 block read from (cx - 1,
        // cy - 1) tolerates a one-pixel error in projected coordinates.
        const int cx = static_cast<int>(x), cy = static_cast<int>(y);
        const std::vector<unsigned char> px = Env().ReadPixels(cx - 1, cy - 1, 3, 3);
        // Pixels come back as RGB triples; the bound i + 2 < size stops before any incomplete
        // triple.
        for (size_t i = 0; i + 2 < px.size(); i += 3)
            if (px[i] == r && px[i + 1] == g && px[i + 2] == b) return true;
        return false;
    }
};

} // namespace

TEST_F(AxisGL, EnvironmentOfAn800By600Draw)
{
    // Each case gives the viewport and projection entries expected for an 800 x 600 draw. In the
    // fixed case the viewport is squared to 800 x 800, which hangs 100 pixels above and below. In
    // the ortho cases proj0 = 1/0.85 puts the box half-width 0.5 at 0.5/0.85 ≈ 0.59 in clip space.
    // In the perspective case proj11 = -1 and proj15 = 0 make w = -z, and mv14 = -2 places the box
    // 2 units in front of the eye.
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
    // Each case uses a fresh axis, so no setting carries over from the case before.
    for (const SCase& c : cases) {
        CAxis ax;
        ax.fixedAspect = c.fixedAspect;
        ax.orthoProj = c.ortho;
        if (c.flat) ax.AddChild(new TFlat);
        ax.Draw(CSize2D<int>(800, 600));
        float mv[16], pj[16], vp[4];
        // GetEnv returns the modelview, projection and viewport that the draw kept, which are the
        // values checked below.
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
        // With the flat child, proj12 = 0.02/1.18 shifts the centre right: NDC x = 0.02/1.18, so
        // window x = vp0 + vp2 · (1 + 0.02/1.18)/2 = vp0 + vp2 · 0.6/1.18.
        EXPECT_NEAR(w.x, (c.flat ? vp[0] + vp[2] * (0.6f / 1.18f) : vp[0] + vp[2] / 2), 1e-2) << c.name;
        EXPECT_NEAR(w.y, vp[1] + vp[3] / 2, 1e-2) << c.name;
    }
    // The draw leaves the caller's matrices as they were.
    float m[16];
    // An identity matrix has m[0] = 1 and m[14] = 0, so a scale or z translation left behind by
    // the draw would change one of these.
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    EXPECT_EQ(m[0], 1);
    EXPECT_EQ(m[14], 0);
}

TEST_F(AxisGL, ViewportRectangles)
{
    // The cases cover a tall window, a right-half viewport given by fractions with an odd width,
    // nearly square sides under fixed aspect, and a window smaller than the margins, where the
    // size drops to 0 rather than going negative.
    struct SCase {
        bool fixedAspect;
        CRect<float> fractions;
        int w, h;
        float vp[4];
    } cases[] = {
        {true,
         CRect<float>(0, 0, 1, 1),
         600,
         800,
         {-72, 28, 772, 772}}, // a tall window widens left and right
        {false, CRect<float>(0.5f, 0, 1, 1), 801, 600, {425, 26, 376, 574}}, // 400.5 rounds away from zero
        {true, CRect<float>(0, 0, 1, 1), 801, 800, {28, 28, 773, 772}},      // sides differing by 1 stay
        {false, CRect<float>(0, 0, 1, 1), 10, 10, {20, 20, 0, 0}},           // narrower than the margins
    };
    for (const SCase& c : cases) {
        CAxis ax;
        ax.fixedAspect = c.fixedAspect;
        // Viewport fractions of the window: (0.5, 0, 1, 1) is its right half, which for width 801
        // starts at 400.5 and rounds to 401.
        ax.viewport = c.fractions;
        // Axis box off: only the viewport is under test here.
        ax.showAxis = false;
        ax.Draw(CSize2D<int>(c.w, c.h));
        float mv[16], pj[16], vp[4];
        // Only the viewport is compared, one entry at a time, and a mismatch prints the window
        // size with the failing index.
        ax.GetEnv(mv, pj, vp);
        for (int k = 0; k < 4; ++k)
            EXPECT_FLOAT_EQ(vp[k], c.vp[k]) << c.w << " x " << c.h << " viewport " << k;
    }
}

TEST_F(AxisGL, ViewRotationAndLimitsInTheModelView)
{
    CAxis ax;
    // All three limits are given, so the box is 0..4, 10..11, -2..0 rather than limits rounded
    // from an empty scene.
    ax.autoLimit[0] = ax.autoLimit[1] = ax.autoLimit[2] = false;
    ax.xMin = 0;
    ax.xMax = 4;
    ax.yMin = 10;
    ax.yMax = 11;
    ax.zMin = -2;
    ax.zMax = 0;
    // A quarter turn about z, which rotates figure x onto the screen's vertical axis.
    ax.viewAngle[2] = static_cast<float>(M_PI / 2);
    ax.showAxis = false;
    ax.Draw(CSize2D<int>(800, 600));
    float mv[16], pj[16], vp[4];
    ax.GetEnv(mv, pj, vp);
    // Rotation by minus the z angle, then scale (1/4, 1, -1/2) about the
    // centre (2, 10.5, -1): figure x runs down the screen.
    const CPt3D<float> c = GetWinCoord(2, 10.5f, -1, mv, pj, vp);
    // Point at the upper x limit: the same screen column as the centre, displaced only vertically.
    const CPt3D<float> xEnd = GetWinCoord(4, 10.5f, -1, mv, pj, vp);
    // The box centre lands at the viewport's horizontal middle: 28 + 772/2 = 414.
    EXPECT_NEAR(c.x, 28 + 772 / 2.0f, 1e-2);
    EXPECT_NEAR(xEnd.x, c.x, 1e-2);
    EXPECT_LT(xEnd.y, c.y);
    // Half the x range (2) times the scale 1/4 gives 0.5; the y projection makes that 0.5/0.87 in
    // NDC, and 574/2 = 287 pixels per NDC unit gives ≈ 165 pixels.
    EXPECT_NEAR(c.y - xEnd.y, 0.5f / 0.87f * 574 / 2, 1e-2);
}

TEST_F(AxisGL, FrameIsDrawnInTheAxisColour)
{
    CAxis ax;
    // Yellow frame colour, which stands out from the black background.
    ax.axisColor[0] = 1;
    ax.axisColor[1] = 1;
    ax.axisColor[2] = 0;
    // Grids off, so at the sampled pixels only frame lines can be drawn.
    ax.grid[0] = ax.grid[1] = ax.grid[2] = false;
    ax.Draw(Canvas());
    // At view angle 0 the frame runs along the bottom edge (x0..x1, y0, z0).
    const CPt3D<float> p = GetWinCoord(0.3f, -1, -1, ax.mvMatrix, ax.projMatrix, ax.viewportPixels);
    EXPECT_TRUE(Near(p.x, p.y, 255, 255, 0));
    // (0.3, 0, -1) lies halfway up the box, away from every frame line, so it must stay black.
    const CPt3D<float> q = GetWinCoord(0.3f, 0, -1, ax.mvMatrix, ax.projMatrix, ax.viewportPixels);
    EXPECT_TRUE(Near(q.x, q.y, 0, 0, 0));

    // The buffers are cleared again so the next pixel check sees only the second draw.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    ax.showAxis = false;
    ax.Draw(Canvas());
    // With the axis hidden, the pixel that was yellow stays black, so the yellow came from the
    // frame and not from anything else the draw does.
    EXPECT_TRUE(Near(p.x, p.y, 0, 0, 0));
}

TEST_F(AxisGL, TickLabelsNearZeroAndBoundedLists)
{
    CAxis ax;
    ax.autoLimit[0] = false;
    // The range -0.3..0.7 has zero inside it, which is the case this test covers.
    ax.xMin = -0.3f;
    ax.xMax = 0.7f;
    ax.Draw(CSize2D<int>(800, 600));
    ASSERT_GE(ax.xTicks.size(), 3u);
    EXPECT_EQ(ax.xTickLabels.size(), ax.xTicks.size());
    bool zero = false;
    for (const std::string& t : ax.xTicks) {
        // The tick at zero must read exactly "0", and no label may use exponent notation.
        zero = zero || t == "0";
        EXPECT_EQ(t.find('e'), std::string::npos) << t;
    }
    EXPECT_TRUE(zero);
    // The first and last ticks lie inside the limits: -0.2 and 0.6, not -0.3 or 0.7.
    EXPECT_EQ(ax.xTicks.front(), "-0.2");
    EXPECT_EQ(ax.xTicks.back(), "0.6");

    // Given ticks: one label each, at most 1000 an axis.
    ax.autoTick[1] = false;
    // With automatic ticks off, each given text becomes one label in the given order.
    ax.yTicks = {"lo", "mid", "hi"};
    ax.autoTick[2] = false;
    // 5000 given texts, of which only the first 1000 get labels.
    ax.zTicks.assign(5000, "z");
    ax.Draw(CSize2D<int>(800, 600));
    ASSERT_EQ(ax.yTickLabels.size(), 3u);
    EXPECT_EQ(ax.yTickLabels[1].m_strText, "mid");
    EXPECT_EQ(ax.zTickLabels.size(), 1000u);
    EXPECT_EQ(ax.yTicks.size(), 3u); // given texts are kept
}

TEST_F(AxisGL, SettingsFromTheDocument)
{
    // Every setting is written to the document first; Update then copies all of them into the axis
    // in one call.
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
    // The limits are given in reverse order (3, then -7); the axis stores them ordered, with zMin
    // = -7 and zMax = 3.
    doc.SetLimits(2, 3, -7);
    doc.EnableGrid(0, false);

    CAxis ax;
    // Update returns true for these settings.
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
    // The x limits stay automatic, and with no children they are -1..1.
    EXPECT_EQ(ax.xMin, -1); // automatic limits of an empty scene
    EXPECT_EQ(ax.xTitle.m_strText, "Width");
    // The colour is truncated, not rounded: 0.5 · 255 = 127.5 gives 127 and 0.25 · 255 = 63.75
    // gives 63.
    EXPECT_EQ(ax.xTitle.m_color.r, 127);
    EXPECT_EQ(ax.xTitle.m_color.g, 63);
    EXPECT_EQ(ax.xTitle.m_color.b, 255);
    // The light direction comes from the two angles as spherical coordinates: x = sin a · sin b, y
    // = cos a, z = sin a · cos b. The fourth component is 0, which OpenGL treats as a directional
    // light.
    EXPECT_FLOAT_EQ(ax.lightDir[0], std::sin(0.5f) * std::sin(0.3f));
    EXPECT_FLOAT_EQ(ax.lightDir[1], std::cos(0.5f));
    EXPECT_FLOAT_EQ(ax.lightDir[2], std::sin(0.5f) * std::cos(0.3f));
    EXPECT_EQ(ax.lightDir[3], 0);

    // Lighting is set up for the children, then switched off again.
    ax.Draw(Canvas());
    // Draw enables lighting for the children, then turns it off again, so later GL work starts
    // with lighting off.
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    ax.DrawVolume(Canvas());
    // DrawVolume likewise leaves blending off after its draw.
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

TEST_F(AxisGL, AxisColourOutsideTheRangeIsClampedForTheTitles)
{
    CFigFile doc;
    // Out-of-range and NaN components: 2 clamps to 255, -1 clamps to 0, and NaN gives 0.
    const float axisRGB[3] = {2, -1, std::nanf("")};
    doc.SetAxisColor(axisRGB);
    CAxis ax;
    ax.Update(0, doc);
    EXPECT_EQ(ax.xTitle.m_color.r, 255);
    EXPECT_EQ(ax.xTitle.m_color.g, 0);
    EXPECT_EQ(ax.xTitle.m_color.b, 0);
}

// ---------------------------------------------------------------- scenes of shapes

namespace {

// The model square -1 .. 1 in x and y at z = 0 (figure y = 0), two
// triangles sharing the diagonal from (-1, -1) to (1, 1).
void SquareDoc(CFigFile* doc)
{
    // Six vertices of three floats each, 18 floats in all, passed with no colours.
    const float soup[18] = {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, -1, 0, 1, 1, 0, -1, 1, 0};
    ASSERT_TRUE(doc->ReadTri(soup, 18, nullptr));
}

// Appends a BasicShape figure of one triangle group holding the floats.
void AddShape(CFigFile* doc, const std::vector<float>& x, int type = FIG_BASICSHAPE)
{
    // The header gives 1 y and 1 z value. Y holds the start index of the triangle group, and z
    // holds the primitive code, so the x buffer carries all the coordinates.
    SFigHeader h;
    h.figType = type;
    h.xCount = static_cast<int32_t>(x.size());
    h.yCount = h.zCount = 1;
    const int i = doc->AddFig(h);
    ASSERT_GE(i, 0);
    std::copy(x.begin(), x.end(), static_cast<float*>(doc->XPtr(i)));
    const int32_t start = 0;
    // The start index is copied as raw int32 bytes into the 4-byte slot, not converted to a float
    // value.
    std::memcpy(doc->YPtr(i), &start, 4);
    const float code = PRIM_TRIANGLES;
    // The primitive code, unlike the start index, is stored as a float value.
    std::memcpy(doc->ZPtr(i), &code, 4);
}

class AxisShapeGL : public AxisGL {
protected:
    void SetUp() override
    {
        AxisGL::SetUp();
        // The colour tables are built only once per process, the first time a test needs them.
        if (!SColorTable::ppCT[0]) SColorTable::Initialize();
        SquareDoc(&doc);
        doc.SetSel(0);
        doc.EnableEdge(false);
        doc.EnableSurf(true);
        doc.SetSurfColorTable(11);
        doc.EnableLighting(false);
        // A quarter turn in x makes the figure's y = 0 plane face the viewer, so points on the
        // square are written (x, 0, z) below.
        doc.SetXAngle(static_cast<float>(M_PI / 2)); // looking down onto the square
    }
    // Builds the scene and draws it without the axis box.
    void Build()
    {
        // SynFigFile builds the children from the document's figures; with only the square there
        // is one child.
        ax.SynFigFile(&doc);
        ASSERT_EQ(ax.ChildCount(), 1);
        ax.showAxis = false;
        ax.Draw(Canvas());
    }
    CPt3D<float> Win(float x, float y, float z)
    {
        // Uses the matrices kept by the last Draw, so it is only meaningful after Build.
        return GetWinCoord(x, y, z, ax.mvMatrix, ax.projMatrix, ax.viewportPixels);
    }
    SColor Pixel(const CPt3D<float>& p)
    {
        // Reads one pixel at the truncated window position.
        const std::vector<unsigned char> px =
            Env().ReadPixels(static_cast<int>(p.x), static_cast<int>(p.y), 1, 1);
        return SColor(px[0], px[1], px[2]);
    }
    // The table-11 colour of the square (all its vertices lie at one height).
    SColor Surface()
    {
        // The surface colour is taken from the child's colour indices rather than fixed in the
        // test, so the check follows whatever table-11 entry the square's height selects.
        const CMeshObject* m = dynamic_cast<const CMeshObject*>(ax.GetChild(0));
        EXPECT_TRUE(m);
        // Returns black when the child is missing or has no colour indices; the EXPECT above has
        // already failed in the first case.
        if (!m || m->colorIndex.empty()) return SColor(0, 0, 0);
        for (uint8_t c : m->colorIndex) EXPECT_EQ(c, m->colorIndex[0]);
        return SColorTable::ppCT[11][m->colorIndex[0]];
    }
    CFigFile doc;
    CAxis ax;
};

// Compares red, green and blue only; alpha is ignored.
bool Same(const SColor& a, const SColor& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

} // namespace

TEST_F(AxisShapeGL, ShapeInColourTable11)
{
    Build();
    EXPECT_TRUE(ax.Has3DFig());
    const SColor want = Surface();
    // Three points inside the square, including its centre, all of which must show the table-11
    // colour.
    for (const CPt3D<float>& p : {Win(0.5f, 0, -0.5f), Win(-0.5f, 0, 0.5f), Win(0, 0, 0)}) {
        const SColor got = Pixel(p);
        EXPECT_TRUE(Same(got, want)) << int(got.r) << " " << int(got.g) << " " << int(got.b);
    }
    // x = 1.5 lies outside the square's -1..1, so this pixel stays background.
    EXPECT_TRUE(Same(Pixel(Win(1.5f, 0, 0)), SColor(0, 0, 0))); // beside the square
}

TEST_F(AxisShapeGL, UpdateReachesEveryChild)
{
    Build();
    doc.SetSurfColorTable(3);
    // Update passes the new surface table to the child that already exists, without rebuilding the
    // scene.
    ax.Update(0, doc);
    const CMeshObject* m = dynamic_cast<const CMeshObject*>(ax.GetChild(0));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->surfColorTable, 3);
}

TEST_F(AxisShapeGL, EdgesOverTheSurface)
{
    doc.EnableEdge(true);
    // Colour table -1 together with a single edge colour: the edges are drawn plain red.
    doc.SetEdgeColorTable(-1);
    const float red[3] = {1, 0, 0};
    doc.SetEdgeColor(red);
    Build();
    // The shared diagonal crosses the centre; the surface lies at the same
    // depth, yet the edge wins there.
    const CPt3D<float> c = Win(0, 0, 0);
    // Near is used because the diagonal is about one pixel wide, so the exact pixel under the
    // projected centre may miss it.
    EXPECT_TRUE(Near(c.x, c.y, 255, 0, 0));
    // Away from the edges, the surface colour still shows.
    EXPECT_TRUE(Same(Pixel(Win(0.5f, 0, -0.5f)), Surface()));
}

TEST_F(AxisShapeGL, ClipBoxCutsTheShape)
{
    // 0.5 of the data range -1..1 is -1 + 0.5 · 2 = 0, so everything right of x = 0 is cut away.
    doc.SetClipXmax(0.5f); // keeps x <= 0 of the data range -1 .. 1
    Build();
    EXPECT_TRUE(Same(Pixel(Win(-0.5f, 0, -0.5f)), Surface()));
    EXPECT_TRUE(Same(Pixel(Win(0.5f, 0, -0.5f)), SColor(0, 0, 0)));
    // The clip plane does not stay enabled after the draw.
    EXPECT_FALSE(glIsEnabled(GL_CLIP_PLANE1)); // switched off after the draw
}

TEST_F(AxisShapeGL, FactoryKeepsChildAndFigureIndicesEqual)
{
    // Figure 1: a type that no plot object handles.
    AddShape(&doc, {0, 0, 0}, 12);               // a type without a plot object
    AddShape(&doc, {0, 0});                      // a shape nothing can read
    // Figure 3: the only one of the added shapes that becomes a child.
    AddShape(&doc, {5, 0, 0, 6, 0, 0, 5, 0, 1}); // readable
    AddShape(&doc, {7, 0, 0, 8, 0, 0, 7, 0, 1}, 12);
    ASSERT_EQ(doc.FigCount(), 5);
    ax.SynFigFile(&doc);
    // 5 figures become 2. The square and the readable shape stay, while the type-12 figures and
    // the shape with too few coordinates are removed from the document, so child k and figure k
    // refer to the same data.
    ASSERT_EQ(doc.FigCount(), 2);
    ASSERT_EQ(ax.ChildCount(), 2);
    for (int k = 0; k < 2; ++k) {
        const CMeshObject* m = dynamic_cast<const CMeshObject*>(ax.GetChild(k));
        ASSERT_TRUE(m);
        const float* x = static_cast<const float*>(doc.XPtr(k));
        // The child's float count times 4 bytes must equal the figure's x buffer size, and the
        // values are then compared one by one.
        ASSERT_EQ(m->xData.size() * 4, static_cast<size_t>(doc.XByteSize(k)));
        EXPECT_TRUE(std::equal(m->xData.begin(), m->xData.end(), x)) << k;
    }
    // AddFig builds the document's last figure; out-of-range indices do nothing.
    AddShape(&doc, {9, 0, 0, 10, 0, 0, 9, 0, 1});
    // AddFig builds a child from the last figure only.
    ax.AddFig(&doc);
    EXPECT_EQ(ax.ChildCount(), 3);
    // With 3 figures, indices 5 and -1 are out of range; neither adds a child or changes the
    // document.
    ax.InsertFig(5, &doc);
    ax.InsertFig(-1, &doc);
    EXPECT_EQ(ax.ChildCount(), 3);
    EXPECT_EQ(doc.FigCount(), 3);
}

TEST_F(AxisShapeGL, WholeSceneFilesOfShapes)
{
    AddShape(&doc, {5, 0, 0, 6, 0, 0, 5, 0, 1});
    ax.SynFigFile(&doc);
    // The STL size is 84 bytes of header and count plus 50 per triangle: 84 + 3 · 50 = 234.
    ASSERT_EQ(ax.ChildCount(), 2);
    // 2 + 1 triangles.
    EXPECT_EQ(ax.GetSTLFileSize(), 84u + 150u);
    const std::string stl = ProcessTempPath("axis_shapes.stl");
    const std::wstring wstl(stl.begin(), stl.end());
    ASSERT_TRUE(ax.SaveSTL(wstl.c_str()));
    std::vector<float> back;
    ASSERT_TRUE(ReadBinarySTL(wstl.c_str(), &back));
    std::vector<float> tri;
    ax.GetChild(0)->GetTri(&tri, nullptr);
    std::vector<float> t1;
    ax.GetChild(1)->GetTri(&t1, nullptr);
    tri.insert(tri.end(), t1.begin(), t1.end());
    // The file holds child 0's triangles followed by child 1's, in child order.
    EXPECT_EQ(back, tri);
    std::remove(stl.c_str());

    const std::string obj = ProcessTempPath("axis_shapes.obj");
    const std::wstring wobj(obj.begin(), obj.end());
    ASSERT_TRUE(ax.SaveOBJ(wobj.c_str()));
    std::ifstream in(obj);
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(first, "# VOQ++");
    int faces = 0;
    // Counts the lines that start with "f ": one face per triangle.
    for (std::string line; std::getline(in, line);) faces += line.rfind("f ", 0) == 0;
    EXPECT_EQ(faces, 3);
    in.close();
    std::remove(obj.c_str());

    CMesh<float> mesh;
    ASSERT_TRUE(ax.GetMesh(&mesh));
    std::vector<float> soup;
    // 27 floats = 3 triangles · 9 coordinates.
    EXPECT_EQ(mesh.GetCoord(&soup, nullptr), 27);
}

TEST_F(AxisShapeGL, ExplodeAndResetWriteBackIntoTheDocument)
{
    AddShape(&doc, {5, 0, 0, 6, 0, 0, 5, 0, 1});
    ax.SynFigFile(&doc);
    const std::vector<float> before(static_cast<const float*>(doc.XPtr(1)),
                                    static_cast<const float*>(doc.XPtr(1)) + 9);
    // Explode writes the moved coordinates back into the document's figure buffers, which is what
    // the loop below reads.
    ax.Explode(2, 2, 2, &doc);
    const float* after = static_cast<const float*>(doc.XPtr(1));
    // The square's centre is (0, 0, 0), the triangle's (5.5, 0, 0.5), the
    // scene's (2.5, 0, 0): the triangle moves by its offset (3, 0, 0.5).
    for (int v = 0; v < 3; ++v) {
        // The scene's x runs from -1 to 6, giving a centre of 2.5. The triangle's centre 5.5 minus
        // 2.5 gives the x shift 3, and its z centre 0.5 minus the scene's 0 gives the z shift 0.5.
        EXPECT_FLOAT_EQ(after[3 * v], before[3 * v] + 3);
        EXPECT_FLOAT_EQ(after[3 * v + 1], before[3 * v + 1]);
        EXPECT_FLOAT_EQ(after[3 * v + 2], before[3 * v + 2] + 0.5f);
    }
    EXPECT_EQ(ax.explode[0], 2);
    ax.ResetCoord(&doc);
    // ResetCoord sets the explode factor back to 1.
    EXPECT_EQ(ax.explode[0], 1);
}

TEST_F(AxisShapeGL, EPSBodyOfTheView)
{
    doc.SetXAngle(0.4f);
    doc.SetYAngle(0.6f);
    ax.SynFigFile(&doc);
    doc.SetTitle(0, "X (mm)");
    ax.Update(0, doc);
    const CSize2D<int> size(400, 300);
    // Draw must come first: WriteEPS writes the label positions that the draw placed.
    ax.Draw(size); // places the labels the body writes
    const std::string path = ProcessTempPath("axis_view.eps");
    {
        // The stream is scoped so the file is flushed and closed before it is read back.
        std::ofstream f(path);
        WriteEPSHeader(f, size.cx, size.cy, 2);
        f << "\n";
        ax.WriteEPS(f, size);
        WriteEPSTrailer(f);
    }
    std::ifstream in(path);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    // In this order: frame, grids, the labels in the y-down frame, then the
    // square's triangles from the feedback buffer.
    const char* parts[] = {"0 lw\n",
                           " lt st\n",
                           "[2 6] 0 setdash\n",
                           "[] 0 setdash\n",
                           "gsave\n0 300 tr\n1 -1 sl\n",
                           "(X \\(mm\\)) show\n",
                           "grestore\n",
                           " cp fi\n"};
    // Each fragment is searched from the previous match, so the test checks the order of the parts
    // and not just that they are present. A missing fragment leaves the position where it was, so
    // the parts after it are still checked.
    size_t at = 0;
    for (const char* p : parts) {
        const size_t f = text.find(p, at);
        EXPECT_NE(f, std::string::npos) << p;
        if (f != std::string::npos) at = f;
    }

    // The rest of the test needs Ghostscript and is skipped where it is not installed.
    if (std::system("gs --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "Ghostscript not installed";
    const std::string cmd =
        "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=bbox '" + path + "' > '" + path + ".log' 2>&1";
    const int rc = std::system(cmd.c_str());
    std::ifstream log(path + ".log");
    const std::string out((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_EQ(rc, 0) << out;
    EXPECT_EQ(out.find("Error"), std::string::npos) << out;
    std::remove(path.c_str());
    std::remove((path + ".log").c_str());
}
