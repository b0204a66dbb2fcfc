// The plot objects drawn through the scene root into the test canvas and
// read back with glReadPixels; the volume object's shaders, uniforms and
// colour map texture on Mesa.
#include <GL/glew.h>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

#include "PlotDoc.h"
#include "support/GLFixture.h"
#include "support/TempPath.h"
#include "voq/foundation/Color.h"
#include "voq/scene/Axis.h"
#include "voq/scene/Curve2D.h"
#include "voq/scene/GlText.h"
#include "voq/scene/Text3D.h"
#include "voq/scene/VectorMap2D.h"
#include "voq/scene/Volume.h"

using namespace VOQ;
using plottest::AddFloatFig;
using plottest::Chars;
using plottest::PlateEntry;

namespace {

// Fixture for the drawing tests: each test runs the base GL setup first and then
// SColorTable::Initialize. The helpers below give a figure one flat colour, so pixels can be
// classed by colour alone.
class PlotGL : public voqtest::GLTest {
protected:
    void SetUp() override
    {
        voqtest::GLTest::SetUp();
        SColorTable::Initialize();
    }
    // The canvas size handed to Draw matches the read-back area, so sizes that depend on it, such
    // as arrow sizes (see VectorMapPlacesTheSampledArrowsOnly), follow it.
    CSize2D<int> Canvas() { return CSize2D<int>(Env().Width(), Env().Height()); }

    // Builds the scene of the document and draws it without the axis frame
    // on black; returns the number of pixels whose colour passes test.
    template <class F> int DrawAndCount(CFigFile* doc, F&& test, bool lighting = false)
    {
        doc->EnableLighting(lighting);
        // A fresh scene root on each call, so each count reflects the document's settings at that
        // moment and no child from an earlier draw remains.
        CAxis ax;
        ax.SynFigFile(doc);
        // Guards the tests that expect a count of 0: a document whose figures all failed to read
        // would also give 0 and pass for the wrong reason.
        EXPECT_GT(ax.ChildCount(), 0);
        // Hides the axis frame so its lines add no pixels to the counts.
        ax.showAxis = false;
        // A view from above and aside, so that flat objects in the x-z plane
        // show their faces.
        ax.viewAngle[0] = 0.4f;
        ax.viewAngle[1] = 0.4f;
        // On black, Lit (a sum above 60) and the colour tests count only drawn pixels; the depth
        // buffer is cleared too, so an earlier draw hides nothing.
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        ax.Draw(Canvas());
        // Drawing must complete before the pixels are read back.
        glFinish();
        // ReadPixels yields three bytes a pixel, which the loop walks; i + 2 < size stops before a
        // partial triple.
        const std::vector<unsigned char> px = Env().ReadPixels(0, 0, Env().Width(), Env().Height());
        int n = 0;
        for (size_t i = 0; i + 2 < px.size(); i += 3)
            if (test(px[i], px[i + 1], px[i + 2])) ++n;
        return n;
    }
    // Colour classes with wide margins: one channel above 200 and the other two below 60, so
    // shading still counts but blended or lit colours may not.
    static bool Red(int r, int g, int b) { return r > 200 && g < 60 && b < 60; }
    static bool Green(int r, int g, int b) { return g > 200 && r < 60 && b < 60; }
    static bool Blue(int r, int g, int b) { return b > 200 && r < 60 && g < 60; }
    // Any pixel brighter than near black, for volumes whose colour comes from a map rather than a
    // set colour.
    static bool Lit(int r, int g, int b) { return r + g + b > 60; }

    // Faces only, in one colour: table -1 makes the figure use the colour given to SetSurfColor
    // (table 0 takes colours from the grey table instead), and alpha 1 keeps the faces opaque.
    void SolidSurface(CFigFile* doc, float r, float g, float b)
    {
        const float c[3] = {r, g, b};
        doc->EnableSurf(true);
        doc->EnableEdge(false);
        doc->EnablePoint(false);
        doc->SetSurfColorTable(-1);
        doc->SetSurfColor(c);
        doc->SetAlpha(1);
    }
    // Edges only, in one colour and the given width; the width decides how a curve is drawn (see
    // CurveOverlayPolylineAndMarkers).
    void SolidEdges(CFigFile* doc, float r, float g, float b, int width)
    {
        const float c[3] = {r, g, b};
        doc->EnableEdge(true);
        doc->EnableSurf(false);
        doc->EnablePoint(false);
        doc->SetEdgeColorTable(-1);
        doc->SetEdgeColor(c);
        doc->SetLineWidth(width);
        doc->SetAlpha(1);
    }
};

} // namespace

TEST_F(PlotGL, HeightMapSurface)
{
    CFigFile doc;
    // A 3 by 3 grid with 9 heights, highest at the centre node.
    AddFloatFig(&doc, FIG_HEIGHTMAP, {0, 1, 2}, {0, 1, 0, 1, 2, 1, 0, 1, 0}, {0, 1, 2});
    SolidSurface(&doc, 1, 0, 0);
    EXPECT_GT(DrawAndCount(&doc, Red), 200);
}

TEST_F(PlotGL, PolarMapSurface)
{
    CFigFile doc;
    // 4 by 3 nodes, so 12 values in Z.
    AddFloatFig(&doc, FIG_POLARMAP, {0, 1, 2, 3}, {0, 1, 2}, std::vector<float>(12, 1.0f));
    SolidSurface(&doc, 0, 1, 0);
    EXPECT_GT(DrawAndCount(&doc, Green), 200);
}

TEST_F(PlotGL, BarsIn2DAnd3D)
{
    // The same single-Y figure drawn as 2D and as 3D bars; the empty X and Z take defaults (see
    // PlotObjects_test).
    for (int type : {FIG_BAR2D, FIG_BAR3D}) {
        CFigFile doc;
        AddFloatFig(&doc, type, {}, {1, 3, 2}, {});
        SolidSurface(&doc, 0, 0, 1);
        EXPECT_GT(DrawAndCount(&doc, Blue), 200) << type;
    }
}

TEST_F(PlotGL, CurveOverlayPolylineAndMarkers)
{
    CFigFile doc;
    AddFloatFig(&doc, FIG_CURVE, {}, {0, 2, 1, 3}, {});
    SolidEdges(&doc, 0, 1, 0, 3); // a solid edge with a width: the polyline shape
    // The green line is counted alone first; the markers are added afterwards and counted in red,
    // so the two counts do not mix.
    const int line = DrawAndCount(&doc, Green);
    EXPECT_GT(line, 50);
    const float red[3] = {1, 0, 0};
    doc.EnablePoint(true);
    doc.SetPointColorTable(-1);
    doc.SetPointColor(red);
    doc.SetPointSize(4);
    EXPECT_GT(DrawAndCount(&doc, Red), 8);
}

TEST_F(PlotGL, VectorMapArrows)
{
    CFigFile doc;
    // A 3 by 3 grid (Z) of equal vectors (1, 0.5) taken from X and Y.
    AddFloatFig(&doc, FIG_VECTORMAP2D, std::vector<float>(9, 1.0f), std::vector<float>(9, 0.5f), {3, 3});
    SolidEdges(&doc, 0, 0, 1, 1);
    EXPECT_GT(DrawAndCount(&doc, Blue), 30);
}

TEST_F(PlotGL, PlateWithAHoleAndLabel)
{
    CFigFile doc;
    std::vector<float> y;
    // Thickness 0.5 and two loops of 4 vertices: the outer square (x, z 0 .. 4) and the hole (x, z
    // 1 .. 3), all at y 0.
    PlateEntry(&y, 0.5f, {4, 4});
    AddFloatFig(&doc, FIG_PLATE, {0, 0, 0, 4, 0, 0, 4, 0, 4, 0, 0, 4, 1, 0, 1, 1, 0, 3, 3, 0, 3, 3, 0, 1}, y,
                Chars({"P"}));
    SolidSurface(&doc, 1, 0, 0);
    const int withHole = DrawAndCount(&doc, Red);
    EXPECT_GT(withHole, 200);
    // Without the hole more of the plate shows.
    std::vector<float> y1;
    PlateEntry(&y1, 0.5f, {4});
    CFigFile solid;
    AddFloatFig(&solid, FIG_PLATE, {0, 0, 0, 4, 0, 0, 4, 0, 4, 0, 0, 4}, y1, {});
    SolidSurface(&solid, 1, 0, 0);
    // Same view and outer square without the hole, so the difference in the counts is the hole's
    // area.
    EXPECT_GT(DrawAndCount(&solid, Red), withHole);
    // A colour setting out of range draws nothing.
    solid.SetSurfColorTable(40);
    EXPECT_EQ(DrawAndCount(&solid, Red), 0);
}

TEST_F(PlotGL, Text3DLetters)
{
    CglText::Initialize();
    // Stops the test where no font loads, instead of failing on the pixel counts.
    ASSERT_NE(CglText::Font(), nullptr) << "no font for the 3D text";
    CFigFile doc;
    // Two texts at (0, 0, 0) and (1, 1, 1), both facing +z.
    AddFloatFig(&doc, FIG_TEXT3D, Chars({"HH", "I"}), {0, 0, 0, 1, 1, 1}, {0, 0, 1, 0, 0, 1});
    SolidSurface(&doc, 1, 1, 0);
    doc.Set3DTextSize(0.4f);
    auto yellow = [](int r, int g, int b) { return r > 200 && g > 200 && b < 60; };
    // Text size 0.4 on the fixed view; both is the reference for the sample checks.
    const int both = DrawAndCount(&doc, yellow);
    EXPECT_GT(both, 30);
    // Sample step 2: text 0 only ("HH"); steps below 1 count as 1.
    doc.SetSample(2);
    const int first = DrawAndCount(&doc, yellow);
    EXPECT_GT(first, 30);
    EXPECT_LT(first, both);
    doc.SetSample(0);
    // Step 0 counts as 1: both texts again, with the same pixel count.
    EXPECT_EQ(DrawAndCount(&doc, yellow), both);
    doc.Set3DTextSize(0);
    // Size 0 draws no letters.
    EXPECT_EQ(DrawAndCount(&doc, yellow), 0);
}

// ---------------------------------------------------------------- volume

namespace {

// Fixture for the volume object: adds constant volumes and reads the colour map back from its GL
// texture.
class VolumeGL : public PlotGL {
protected:
    // A volume figure of constant value.
    static void AddVolume(CFigFile* doc, int nx, int ny, int nz, unsigned char value)
    {
        // The product is taken in size_t so that large dims do not overflow int.
        std::vector<unsigned char> vox(static_cast<size_t>(nx) * ny * nz, value);
        // The last three arguments are the spacings: a spacing of 2 doubles that axis's extent
        // (see Volume.ReadRefusesShortChannelsAndBadCounts). ASSERT_TRUE here leaves only this
        // helper.
        ASSERT_TRUE(doc->ReadVolume(vox.data(), nx, ny, nz, 1, 1, 1));
        doc->SetSel(0);
        doc->SetClipDir(-1); // no clip box outline in the pixels
    }
    // Reads the 256-entry RGBA map from the volume's 1D texture on unit 1 as floats in 0 .. 1; the
    // texture binding stays changed after the call.
    static std::vector<float> MapTexture(const CVolume& v)
    {
        std::vector<float> m(256 * 4);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_1D, static_cast<GLuint>(v.tex1D));
        glGetTexImage(GL_TEXTURE_1D, 0, GL_RGBA, GL_FLOAT, m.data());
        return m;
    }
};

} // namespace

TEST_F(VolumeGL, InstallsBothProgramsOnMesa)
{
    // The shader programs need GL 2.0.
    ASSERT_TRUE(GLEW_VERSION_2_0);
    CVolumeShader s;
    // The plain program's source carries no #version line.
    EXPECT_EQ(s.plainSource.find("#version"), std::string::npos);
    ASSERT_TRUE(s.Install());
    EXPECT_TRUE(glIsProgram(static_cast<GLuint>(s.plainProgram)));
    EXPECT_TRUE(glIsProgram(static_cast<GLuint>(s.lightingProgram)));
    // Uninstall deletes the GL programs but keeps their ids stored in the shader object.
    const uint64_t plain = s.plainProgram;
    s.Uninstall();
    EXPECT_EQ(s.plainProgram, plain);
    EXPECT_FALSE(glIsProgram(static_cast<GLuint>(plain)));
    uint64_t bad = 0;
    // Install reports failure for source that does not compile and for null source.
    EXPECT_FALSE(CglShader::Install(nullptr, "void main() { this is not glsl }", &bad));
    EXPECT_FALSE(CglShader::Install(nullptr, nullptr, &bad));
}

TEST_F(VolumeGL, SampleUniformOfTheLightingProgram)
{
    // Made by hand: the document's volume reader resizes to powers of two.
    CFigFile doc;
    // 100 × 200 × 50 = 1,000,000 voxels, packed four bytes a float into 250,000 floats.
    AddFloatFig(&doc, FIG_VOLUME, {100, 200, 50}, {1, 1, 1}, std::vector<float>(100 * 200 * 50 / 4, 1.0f));
    doc.SetSample(3);
    CVolume v;
    ASSERT_TRUE(v.Read(0, doc));
    ASSERT_TRUE(v.shaderOk);
    v.lighting = true;
    v.Draw(Canvas());
    GLfloat u[3] = {0, 0, 0};
    const GLuint p = static_cast<GLuint>(v.shader.lightingProgram);
    glGetUniformfv(p, glGetUniformLocation(p, "v3Sample"), u);
    // The expected values are step / (2 × count) on each axis: 3 / 200 = 0.015, 3 / 400 = 0.0075
    // and 3 / 100 = 0.03.
    EXPECT_FLOAT_EQ(u[0], 0.015f);
    EXPECT_FLOAT_EQ(u[1], 0.0075f);
    EXPECT_FLOAT_EQ(u[2], 0.03f);
    // A step below 1 counts as 1.
    v.sample = 0;
    v.Draw(Canvas());
    glGetUniformfv(p, glGetUniformLocation(p, "v3Sample"), u);
    // With the step taken as 1: 1 / (2 × 100) = 0.005.
    EXPECT_FLOAT_EQ(u[0], 0.005f);
}

TEST_F(VolumeGL, ColourMapInterpolationAndEdges)
{
    CFigFile doc;
    AddVolume(&doc, 4, 4, 4, 1);
    // Positions 10, 100, 200 act as 0, 100, 255; opacity k / 255.
    doc.SetVolColorMap({10, 100, 200}, {CPt3D<float>(0, 0, 0), CPt3D<float>(1, 0, 0), CPt3D<float>(1, 1, 1)},
                       {CPt2D<int>(0, 0), CPt2D<int>(255, 255)});
    CVolume v;
    ASSERT_TRUE(v.Read(0, doc));
    ASSERT_TRUE(v.shaderOk);
    // The texture holds the map in bytes; the held map is exact.
    auto same = [&](const std::vector<float>& t) {
        for (int k = 0; k < 256; ++k)
            for (int c = 0; c < 4; ++c)
                ASSERT_NEAR(t[4 * k + c], v.colorMap[k][c], 0.51 / 255) << k << " " << c;
    };
    // The texture is checked against the held map first; m then takes the exact held values, so
    // the checks below test the map itself.
    std::vector<float> m = MapTexture(v);
    same(m);
    for (int k = 0; k < 256; ++k)
        for (int c = 0; c < 4; ++c) m[4 * k + c] = v.colorMap[k][c];
    // Entry 50 lies halfway between positions 0 (black) and 100 (red), so its red is 0.5.
    EXPECT_NEAR(m[4 * 50 + 0], 0.5f, 1e-6);
    EXPECT_NEAR(m[4 * 100 + 0], 1.0f, 1e-6);
    EXPECT_NEAR(m[4 * 100 + 1], 0.0f, 1e-6);
    EXPECT_NEAR(m[4 * 255 + 1], 1.0f, 1e-6);
    // Opacity runs linearly from (0, 0) to (255, 255), so entry k has k / 255.
    for (int k : {0, 1, 128, 255}) EXPECT_NEAR(m[4 * k + 3], k / 255.0f, 1e-6) << k;

    // A decreasing pair writes nothing; the later pair rewrites shared entries.
    doc.SetVolColorMap(
        {0, 200, 100, 255},
        {CPt3D<float>(0, 0, 0), CPt3D<float>(1, 1, 1), CPt3D<float>(0, 0, 1), CPt3D<float>(0, 0, 0)},
        {CPt2D<int>(0, 0), CPt2D<int>(128, 255), CPt2D<int>(255, 255)});
    ASSERT_TRUE(v.Update(0, doc));
    m = MapTexture(v);
    same(m);
    for (int k = 0; k < 256; ++k)
        for (int c = 0; c < 4; ++c) m[4 * k + c] = v.colorMap[k][c];
    EXPECT_NEAR(m[4 * 100 + 2], 1.0f, 1e-6); // from the pair (100, 255)
    EXPECT_NEAR(m[4 * 100 + 0], 0.0f, 1e-6);
    // Entry 127 lies on the opacity pair (0, 0) to (128, 255): 127 × 255 / 128 in bytes, divided
    // by 255.
    EXPECT_NEAR(m[4 * 127 + 3], 127 * 255.0f / 128 / 255, 1e-6);
    EXPECT_NEAR(m[4 * 128 + 3], 1.0f, 1e-6);
    EXPECT_NEAR(m[4 * 255 + 3], 1.0f, 1e-6);

    // An inner position below 0 and a colour table outside -1 .. 13 (counts
    // as -1): only entries 0 .. 255 are written.
    const uint64_t tex3D = v.tex3D;
    doc.SetSurfColorTable(-2);
    doc.SetVolColorMap({0, -50, 255}, {CPt3D<float>(1, 0, 0), CPt3D<float>(0, 0, 0), CPt3D<float>(1, 1, 1)},
                       {CPt2D<int>(0, 0), CPt2D<int>(-100, 255), CPt2D<int>(255, 0)});
    ASSERT_TRUE(v.Update(0, doc));
    EXPECT_EQ(v.tex3D, tex3D);
    m = MapTexture(v);
    same(m);
    for (int k = 0; k < 256; ++k)
        for (int c = 0; c < 4; ++c) m[4 * k + c] = v.colorMap[k][c];
    // The pair (0, -50) decreases and writes nothing; the pair (-50, black) to (255, white) gives
    // entry 0 the value (0 + 50) / 305.
    EXPECT_NEAR(m[4 * 0 + 0], 50.0f / 305, 1e-6);
    EXPECT_NEAR(m[4 * 255 + 1], 1.0f, 1e-6);
    // The opacity pair (-100, 255) to (255, 0) at entry 0 gives 255 − 255 × 100 / 355 = 255 × 255
    // / 355 in bytes, so 255 / 355.
    EXPECT_NEAR(m[4 * 0 + 3], 255.0f / 355, 1e-5);
    // Grey table: colours from the table, opacity still from the list.
    doc.SetSurfColorTable(0);
    ASSERT_TRUE(v.Update(0, doc));
    m = MapTexture(v);
    same(m);
    for (int k = 0; k < 256; ++k)
        for (int c = 0; c < 4; ++c) m[4 * k + c] = v.colorMap[k][c];
    EXPECT_NEAR(m[4 * 255 + 0], SColorTable::ppCT[0][255].r / 255.0f, 1e-6);
    // The opacity pair (255, 0) still sets entry 255 to 0 under the grey table.
    EXPECT_NEAR(m[4 * 255 + 3], 0.0f, 1e-6);
}

TEST_F(VolumeGL, ConstantVolumeDrawnAndReadBack)
{
    // Every combination of lighting and the two rendering modes, each on a fresh document.
    for (bool lighting : {false, true}) {
        for (int mode : {1, 2}) {
            CFigFile doc;
            // Value 220 with the document's default map.
            AddVolume(&doc, 16, 16, 16, 220);
            doc.SetVolumeRenderingMode(mode);
            doc.SetSample(1);
            // Where the gradient vanishes the lit colour takes f = 1: the
            // inside of a constant volume shows, not black.
            const int n = DrawAndCount(&doc, Lit, lighting);
            EXPECT_GT(n, 100) << "lighting " << lighting << " mode " << mode;
        }
    }
    // Values the map makes fully transparent are discarded.
    CFigFile doc;
    AddVolume(&doc, 16, 16, 16, 60);
    EXPECT_EQ(DrawAndCount(&doc, Lit), 0);
}

TEST_F(VolumeGL, SlicingPlanesStayFinite)
{
    CFigFile doc;
    AddVolume(&doc, 8, 8, 8, 1);
    CVolume v;
    ASSERT_TRUE(v.Read(0, doc));
    v.viewVec = CPt3D<float>(0.3f, -0.5f, 0.8f);
    // Steps 1, 0, -5 and 3, where a step below 1 counts as 1; each must give a bounded, non-empty
    // slice list for an 8-voxel cube.
    for (int s : {1, 0, -5, 3}) {
        v.sample = s;
        v.GetTextureMappingPolygons();
        EXPECT_GT(v.slices.size(), 0u);
        EXPECT_LT(v.slices.size(), 40u) << s;
    }
    v.dims[0] = v.dims[1] = v.dims[2] = 2000000000; // never loaded at this size
    v.sample = 1;
    v.GetTextureMappingPolygons();
    // Even with dims near the int limit, the slice count stays bounded.
    EXPECT_LE(v.slices.size(), 100000u);
}

// ---------------------------------------------------------------- overlays

namespace {

// Identity matrices over a viewport of the canvas: figure x, y in -1 .. 1
// land on the whole canvas.
void IdentityView()
{
    // With both matrices identity, model coordinates map straight to clip space.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

} // namespace

TEST_F(PlotGL, VectorMapPlacesTheSampledArrowsOnly)
{
    CFigFile doc;
    // A 5 by 5 grid of equal vectors (1, 0).
    AddFloatFig(&doc, FIG_VECTORMAP2D, std::vector<float>(25, 1.0f), std::vector<float>(25, 0.0f), {5, 5});
    doc.SetSample(2);
    CVectorMap2D m;
    ASSERT_TRUE(m.Read(0, doc));
    m.showEdge = true;
    IdentityView();
    // Scales the grid coordinates down so they fit in -1 .. 1.
    glScalef(0.2f, 0.2f, 1);
    m.Draw(CSize2D<int>(800, 800));
    for (size_t k = 0; k < 25; ++k) {
        const bool placed = m.shapes[k].m_line.start != m.shapes[k].m_line.end;
        // With step 2 only these four elements get an arrow; every other shape keeps a zero-length
        // line.
        EXPECT_EQ(placed, k == 6 || k == 8 || k == 16 || k == 18) << k;
    }
    // The arrow size follows the canvas given to Draw: 20 at 800 pixels, 3 at 100.
    EXPECT_DOUBLE_EQ(m.shapes[6].m_dArrowSize, 20);
    m.Draw(CSize2D<int>(100, 100));
    EXPECT_DOUBLE_EQ(m.shapes[6].m_dArrowSize, 3);
    // Grid point (1, 3) (element 6) with its arrow pointing right.
    EXPECT_GT(m.shapes[6].m_line.end.x, m.shapes[6].m_line.start.x);
    EXPECT_DOUBLE_EQ(m.shapes[6].m_line.end.y, m.shapes[6].m_line.start.y);
    // The EPS writer is only run here; its file is not read back.
    std::ofstream eps(ProcessTempPath("voq_vmap.eps"));
    m.WriteEPS(eps, CSize2D<int>(100, 100));
}

TEST_F(PlotGL, CurveErrorBarsAndCapsInPixels)
{
    CFigFile doc;
    // Two points, each with an error length of 0.4 in Z.
    AddFloatFig(&doc, FIG_CURVE, {0, 0.5f}, {0, 0.5f}, {0.4f, 0.4f});
    CCurve2D c;
    ASSERT_TRUE(c.Read(0, doc));
    c.showPoint = true;
    c.showEdge = true;
    c.sample = 1;
    IdentityView();
    // The viewport has the same 100 by 100 pixels that Draw is given, so the pixel positions below
    // hold.
    glViewport(0, 0, 100, 100);
    c.Draw(CSize2D<int>(100, 100));
    // Point 1 at (0.5, 0.5) is pixel (75, 25) counted from the top; its bar
    // runs 0.4 high: 20 pixels, 10 above and 10 below.
    const CLine2D<double>& bar = c.errorBars[3].m_line;
    EXPECT_NEAR(bar.start.x, 75, 1e-3);
    EXPECT_NEAR(bar.start.y, 15, 1e-3);
    EXPECT_NEAR(bar.end.y, 35, 1e-3);
    const CLine2D<double>& cap = c.errorBars[4].m_line;
    EXPECT_NEAR(cap.end.x - cap.start.x, 10, 1e-9);
    EXPECT_NEAR(c.markers[1].m_pt.x, 75, 1e-3);
    EXPECT_NEAR(c.markers[1].m_pt.y, 25, 1e-3);
    // Restores the full viewport for the fixture's later draws.
    glViewport(0, 0, Env().Width(), Env().Height());
    const std::string path = ProcessTempPath("voq_curve.eps");
    {
        std::ofstream eps(path);
        c.WriteEPS(eps, CSize2D<int>(100, 100));
    }
    std::ifstream is(path);
    const std::string text((std::istreambuf_iterator<char>(is)), std::istreambuf_iterator<char>());
    // rfind from position 0 tests that the text starts with the given lines.
    EXPECT_EQ(text.rfind("\ngsave\n0 100 tr\n1 -1 sl\n", 0), 0u);
    EXPECT_NE(text.find("grestore\n"), std::string::npos);
    std::remove(path.c_str());
}
