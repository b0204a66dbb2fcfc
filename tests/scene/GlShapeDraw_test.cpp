// The shape object's drawing: what Draw emits (OpenGL feedback mode), pixels
// read back, and the records it writes into the software feedback buffer.
#include <gtest/gtest.h>
#include <limits>
#include <set>
#include <vector>

#include "ShapeDoc.h"
#include "support/GLFixture.h" // GLEW first
#include "voq/scene/GlShape.h"
#include "voq/scene/VertexFB.h"
#include "voq/shape/GLEnv.h"

using namespace VOQ;
using shapetest::MakeShape;
using shapetest::Pts;

namespace {

// One record of a feedback buffer: its token and vertices of seven floats
// (window x, y, depth, red, green, blue, alpha).
struct SRec {
    // Holds either a GL token (OpenGL feedback mode) or a CVertexFB token (DrawFB); the tests
    // compare it against both kinds.
    float tok;
    // Each inner vector holds the seven floats of one vertex; it has fewer vertices than its token
    // calls for only when the buffer ran out.
    std::vector<std::vector<float>> v;
};

// Walks the flat buffer one record at a time: it reads the token, then how many vertices that
// token carries, then that many seven-float vertices. For example, [POLYGON, 3, then 21 floats]
// gives one record of three vertices and moves k on by 23.
std::vector<SRec> ParseFB(const std::vector<float>& b)
{
    std::vector<SRec> out;
    size_t k = 0;
    while (k < b.size()) {
        SRec r{b[k++], {}};
        // Points, and any token not named below, carry one vertex.
        int n = 1;
        if (r.tok == GL_LINE_TOKEN || r.tok == GL_LINE_RESET_TOKEN) n = 2;
        // A polygon token is followed by its vertex count, stored as a float.
        if (r.tok == GL_POLYGON_TOKEN) n = static_cast<int>(b[k++]);
        // A pass-through token carries one value and no vertex, so it is skipped without making a
        // record.
        if (r.tok == GL_PASS_THROUGH_TOKEN) {
            ++k;
            continue;
        }
        // Stops early if fewer than seven floats are left, rather than reading past the end of the
        // buffer.
        for (int i = 0; i < n && k + 7 <= b.size(); ++i, k += 7)
            r.v.emplace_back(b.begin() + k, b.begin() + k + 7);
        out.push_back(r);
    }
    return out;
}

// A negative vertices counts records of any size. Otherwise only records with exactly that many
// vertices count, as in CountTok(r, GL_POLYGON_TOKEN, 3).
int CountTok(const std::vector<SRec>& recs, float tok, int vertices = -1)
{
    int n = 0;
    for (const SRec& r : recs)
        n += r.tok == tok && (vertices < 0 || static_cast<int>(r.v.size()) == vertices);
    return n;
}

// Serves as both matrices in SoftFB, so figure coordinates go straight to clip space. On the
// 100-pixel viewport, window x = (figure x + 1) * 50; figure 0.4 lands at 70.
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The shape's DrawFB records, with the figure square -1 .. 1 on a 100-pixel
// viewport.
std::vector<SRec> SoftFB(CglShape& s)
{
    // DrawFB writes its records into buf, which is registered with SetEnv before the draw.
    std::vector<float> buf;
    const float vp[4] = {0, 0, 100, 100};
    const float amb[4] = {0.2f, 0.2f, 0.2f, 1};
    const float light[4] = {0, 0, 1, 0};
    CVertexFB::SetEnv(true, kIdentity, kIdentity, vp, amb, light, 1, 1, 1, &buf);
    s.DrawFB(CSize2D<int>(100, 100));
    return ParseFB(buf);
}

class ShapeFB : public ::testing::Test {
protected:
    // The colour tables must exist before any shape looks up a colour index in them.
    static void SetUpTestSuite() { SColorTable::Initialize(); }
};

class ShapeDraw : public voqtest::GLTest {
protected:
    static void SetUpTestSuite() { SColorTable::Initialize(); }

    // What Draw emits in GL feedback mode, under the unit ortho view.
    std::vector<SRec> Feedback(CglShape& s)
    {
        // Figure 0 .. 1 covers the whole window, so window x = figure x * Width(); figure 0.9
        // lands at 0.9 * Width().
        SetOrthoProjection(0, 1, 0, 1, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // If the records need more than 65536 floats, glRenderMode returns -1; hence the check on
        // n below.
        std::vector<float> buf(1 << 16);
        // The buffer must be set before feedback mode is entered. GL_3D_COLOR in RGBA mode writes
        // x, y, z and four colour components, the seven floats ParseFB expects.
        glFeedbackBuffer(static_cast<GLsizei>(buf.size()), GL_3D_COLOR, buf.data());
        glRenderMode(GL_FEEDBACK);
        s.Draw(CSize2D<int>(Env().Width(), Env().Height()));
        const GLint n = glRenderMode(GL_RENDER);
        EXPECT_GE(n, 0);
        // An overflow (n < 0) gives an empty buffer instead of a huge resize.
        buf.resize(n > 0 ? static_cast<size_t>(n) : 0);
        return ParseFB(buf);
    }
};

std::vector<float> FiveTriangles()
{
    std::vector<float> v;
    for (int t = 0; t < 5; ++t) {
        const float x = 0.1f * t;
        const float tri[9] = {x, 0.1f, 0, x + 0.05f, 0.1f, 0, x, 0.2f, 0};
        v.insert(v.end(), tri, tri + 9);
    }
    return v;
}

} // namespace

// ---------------------------------------------------------------- OpenGL drawing

TEST_F(ShapeDraw, SampleStepAndPassesInFeedbackMode)
{
    CglShape s = MakeShape({{4, FiveTriangles()}});
    s.showEdge = false;
    // With edges hidden, only surface polygons are emitted, so every polygon token is one
    // triangle.
    EXPECT_EQ(CountTok(Feedback(s), GL_POLYGON_TOKEN), 5);
    s.sample = 2;
    // Step 2 keeps triangles 0, 2 and 4.
    EXPECT_EQ(CountTok(Feedback(s), GL_POLYGON_TOKEN), 3);
    s.sample = 0; // counts as 1
    EXPECT_EQ(CountTok(Feedback(s), GL_POLYGON_TOKEN), 5);
    s.sample = std::numeric_limits<int>::max();
    // No step past the first element fits inside the group, so only triangle 0 is drawn.
    EXPECT_EQ(CountTok(Feedback(s), GL_POLYGON_TOKEN), 1);

    // Points only in the edge pass, every s-th one.
    CglShape p =
        MakeShape({{0, Pts({0.1f, 0.1f, 0, 0.2f, 0.1f, 0, 0.3f, 0.1f, 0, 0.4f, 0.1f, 0, 0.5f, 0.1f, 0})}});
    p.sample = 2;
    // Of the five points, step 2 keeps points 0, 2 and 4.
    EXPECT_EQ(CountTok(Feedback(p), GL_POINT_TOKEN), 3);
    p.showEdge = false;
    EXPECT_TRUE(Feedback(p).empty());
    p.showEdge = true;
    p.edgeColorTable = 14;
    EXPECT_TRUE(Feedback(p).empty());

    // Short strips draw nothing; a two-vertex polygon only its outline.
    CglShape strip = MakeShape({{5, Pts({0.1f, 0.1f, 0, 0.5f, 0.5f, 0})}});
    // A strip needs a third vertex before it has a triangle.
    EXPECT_TRUE(Feedback(strip).empty());
    CglShape poly = MakeShape({{9, Pts({0.1f, 0.1f, 0, 0.5f, 0.5f, 0})}});
    const std::vector<SRec> pr = Feedback(poly);
    EXPECT_GT(CountTok(pr, GL_LINE_TOKEN) + CountTok(pr, GL_LINE_RESET_TOKEN), 0);
    EXPECT_EQ(CountTok(pr, GL_POLYGON_TOKEN), 0);

    // A quad strip of two pairs has no second pair at step 2.
    CglShape qs = MakeShape({{8, Pts({0.1f, 0.1f, 0, 0.2f, 0.1f, 0, 0.1f, 0.2f, 0, 0.2f, 0.2f, 0})}});
    EXPECT_FALSE(Feedback(qs).empty());
    qs.sample = 2;
    EXPECT_TRUE(Feedback(qs).empty());
}

TEST_F(ShapeDraw, PerVertexColoursCarryTheOpacityByte)
{
    CglShape s = MakeShape({{4, Pts({0.1f, 0.1f, 0, 0.9f, 0.1f, 0, 0.1f, 0.9f, 0})}});
    s.showEdge = false;
    // Colour indices follow the figure's y across its range. The two corners at y 0.1 get index 0
    // and the corner at y 0.9 gets index 255, as idx records.
    s.surfColorTable = 11;
    // An alpha of 0.5 is 127.5 as a byte; the expected 127 / 255 shows the fraction is dropped.
    s.alpha = 0.5f;
    const std::vector<SRec> r = Feedback(s);
    ASSERT_EQ(CountTok(r, GL_POLYGON_TOKEN, 3), 1);
    const SColor* t = SColorTable::ppCT[11];
    const int idx[3] = {0, 0, 255};
    for (int k = 0; k < 3; ++k) {
        const std::vector<float>& v = r[0].v[k];
        // The first emitted vertex may be any corner; find it by position.
        const int corner = v[0] > 0.5f * Env().Width() ? 1 : (v[1] > 0.5f * Env().Height() ? 2 : 0);
        EXPECT_NEAR(v[3], t[idx[corner]].r / 255.0f, 1e-3f) << k;
        EXPECT_NEAR(v[4], t[idx[corner]].g / 255.0f, 1e-3f) << k;
        EXPECT_NEAR(v[6], 127 / 255.0f, 1e-3f) << k;
    }
    s.surfColorTable = -1;
    s.surfRGB[0] = 1;
    const std::vector<SRec> solid = Feedback(s);
    ASSERT_FALSE(solid.empty());
    // The tolerance 1e-3 separates 0.5 from 127 / 255 (about 0.498), so the solid-colour path
    // carries alpha unrounded.
    EXPECT_NEAR(solid[0].v[0][6], 0.5f, 1e-3f);
}

TEST_F(ShapeDraw, SolidRecordsDrawTheirOwnSolids)
{
    // Boxes at x 0.1, 0.4 and 0.7; with step 2 records 0 and 2 draw.
    CglShape s = MakeShape({{10, Pts({0.1f, 0.1f, 0, 0.2f, 0.2f, 0.1f, 0.4f, 0.1f, 0, 0.5f, 0.2f, 0.1f, 0.7f,
                                      0.1f, 0, 0.8f, 0.2f, 0.1f})}});
    s.showEdge = false;
    s.sample = 2;
    std::set<int> columns;
    for (const SRec& r : Feedback(s))
        for (const std::vector<float>& v : r.v)
            columns.insert(static_cast<int>(v[0] / Env().Width() * 10 + 0.5f));
    EXPECT_EQ(columns, (std::set<int>{1, 2, 7, 8}));
}

TEST_F(ShapeDraw, ColourTableSurfaceReadBack)
{
    // A flat square in the figure's y = 0.5 plane: every vertex gets index 128.
    CglShape s = MakeShape({{7, Pts({0, 0.5f, 0, 1, 0.5f, 0, 1, 0.5f, 1, 0, 0.5f, 1})}});
    s.showEdge = false;
    s.surfColorTable = 11;
    // Precondition for the pixel check: the flat y gives every vertex the middle index.
    ASSERT_EQ(s.colorIndex[0], 128);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SetOrthoProjection(0, 1, 0, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // After the rotation the figure's y 0.5 becomes depth -0.5, inside the -1 .. 1 ortho range, so
    // the square is not clipped away.
    glRotatef(-90, 1, 0, 0); // figure z up the screen
    s.Draw(CSize2D<int>(Env().Width(), Env().Height()));
    const std::vector<unsigned char> px = Env().ReadPixels(Env().Width() / 2, Env().Height() / 2, 1, 1);
    const SColor c = SColorTable::ppCT[11][128];
    EXPECT_EQ(px, (std::vector<unsigned char>{c.r, c.g, c.b}));
    // Draw leaves lighting off behind it.
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
}

TEST_F(ShapeDraw, EdgesStayOverTheSurfaceAndTheClipBoxCuts)
{
    // Two triangles of a square; their shared diagonal is an edge.
    CglShape s = MakeShape({{4, Pts({0.1f, 0.1f, 0, 0.9f, 0.1f, 0, 0.9f, 0.9f, 0, 0.1f, 0.1f, 0, 0.9f, 0.9f,
                                     0, 0.1f, 0.9f, 0})}});
    // Edges are pure red and the surface pure blue, so the counts below can tell them apart.
    s.edgeColorTable = -1;
    s.edgeRGB[0] = 1;
    s.surfRGB[2] = 1;
    const int w = Env().Width(), h = Env().Height();
    auto draw = [&] {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        // Equal depths would let the later surface win.
        glDepthFunc(GL_LEQUAL);
        SetOrthoProjection(0, 1, 0, 1, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        s.Draw(CSize2D<int>(w, h));
        glDisable(GL_DEPTH_TEST);
        // Restores the default depth state for the later tests.
        glDepthFunc(GL_LESS);
        return Env().ReadPixels(0, 0, w, h);
    };
    std::vector<unsigned char> px = draw();
    int red = 0, blue = 0;
    // ReadPixels returns RGB triples, row by row from the bottom.
    for (size_t k = 0; k < px.size(); k += 3) {
        red += px[k] == 255 && px[k + 2] == 0;
        blue += px[k] == 0 && px[k + 2] == 255;
    }
    EXPECT_GT(red, w / 2); // outline and diagonal
    EXPECT_GT(blue, w * h / 4);
    // The pixels along the diagonal are red, not covered by the surface.
    int diagonalRed = 0;
    // The diagonal from (0.1, 0.1) to (0.9, 0.9) runs along y = x * h / w. Each column in the
    // middle half may have its red pixel one row off either side.
    for (int x = w / 4; x < 3 * w / 4; ++x) {
        const int y = x * h / w;
        bool any = false;
        for (int d = -1; d <= 1; ++d) {
            const size_t at = 3 * (static_cast<size_t>(y + d) * w + x);
            any = any || (px[at] == 255 && px[at + 2] == 0);
        }
        diagonalRed += any;
    }
    EXPECT_EQ(diagonalRed, w / 2);

    // Clip box along x from figure x 0.5: the left half disappears.
    s.clipBox.left = 0.5f;
    s.glClipBox.box.SetCube(0.5f, -1, -1, 2, 2, 2);
    s.glClipBox.SetClipDir(0);
    px = draw();
    auto at = [&](int x, int y) {
        return std::vector<unsigned char>(px.begin() + 3 * (y * w + x), px.begin() + 3 * (y * w + x) + 3);
    };
    // Figure (0.25, about 0.5) lies left of the cut, so the pixel keeps the clear colour.
    EXPECT_EQ(at(w / 4, h / 2 + 10), (std::vector<unsigned char>{0, 0, 0}));
    // Figure (about 0.8, about 0.4) lies right of the cut and below the diagonal, inside the lower
    // triangle, so it stays blue.
    EXPECT_EQ(at(3 * w / 4 + 5, h / 2 - 10), (std::vector<unsigned char>{0, 0, 255}));
    // Draw disables all six clip planes it may have used.
    for (int k = 0; k < 6; ++k) EXPECT_FALSE(glIsEnabled(GL_CLIP_PLANE0 + k));
}

TEST_F(ShapeDraw, PolygonSurfaceThroughTheTessellator)
{
    // A concave polygon filled in one colour: the notch stays empty.
    CglShape s =
        MakeShape({{9, Pts({0.1f, 0.1f, 0, 0.9f, 0.1f, 0, 0.9f, 0.9f, 0, 0.5f, 0.3f, 0, 0.1f, 0.9f, 0})}});
    s.showEdge = false;
    s.surfRGB[1] = 1;
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SetOrthoProjection(0, 1, 0, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    s.Draw(CSize2D<int>(Env().Width(), Env().Height()));
    const int w = Env().Width(), h = Env().Height();
    // Figure (0.5, 0.2) lies below the notch vertex at (0.5, 0.3), inside the filled part.
    EXPECT_EQ(Env().ReadPixels(w / 2, h / 5, 1, 1), (std::vector<unsigned char>{0, 255, 0}));
    // Figure (0.5, 0.7) lies in the notch, between the edges running up from (0.5, 0.3).
    EXPECT_EQ(Env().ReadPixels(w / 2, 7 * h / 10, 1, 1), (std::vector<unsigned char>{0, 0, 0}));
}

TEST_F(ShapeDraw, PolygonOfTrailingFloatsDrawsNothing)
{
    // The polygon group holds one float after the last whole vertex: no
    // colour of its own may be read for it.
    CglShape s = MakeShape({{4, Pts({0.1f, 0.1f, 0, 0.9f, 0.1f, 0, 0.1f, 0.9f, 0})}, {9, Pts({7})}},
                           std::vector<SColor>(3, SColor(0, 0, 255)));
    s.showEdge = false;
    s.surfColorTable = -2;
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SetOrthoProjection(0, 1, 0, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    s.Draw(CSize2D<int>(Env().Width(), Env().Height()));
    const int w = Env().Width(), h = Env().Height();
    // Figure (0.25, 0.25) lies inside the triangle, which is still drawn in its own colour despite
    // the broken group after it.
    EXPECT_EQ(Env().ReadPixels(w / 4, h / 4, 1, 1), (std::vector<unsigned char>{0, 0, 255}));
}

// ---------------------------------------------------------------- software feedback buffer

TEST_F(ShapeFB, TokensPerCode)
{
    // These are CVertexFB's own token values, not the GL ones.
    const float L = CVertexFB::kLineTok, Poly = CVertexFB::kPolyTok;
    struct Case {
        int code;
        std::vector<float> v;
        int lines, polys, polyVertices;
    };
    const std::vector<float> four = {0, 0, 0, 0.5f, 0, 0, 0.5f, 0.5f, 0, 0, 0.5f, 0};
    const std::vector<float> pairs = {0,    0,    0, 0.5f, 0,    0, 0,    0.2f, 0,
                                      0.5f, 0.2f, 0, 0,    0.4f, 0, 0.5f, 0.4f, 0};
    const Case cases[] = {
        {4, Pts({0, 0, 0, 0.5f, 0, 0, 0, 0.5f, 0}), 3, 1, 3},
        {5, four, 0, 0, 0},
        {6, four, 0, 0, 0},
        {3, Pts({0, 0, 0, 0.5f, 0, 0}), 1, 0, 0},
        {2, four, 3, 0, 0},
        {3, four, 4, 0, 0},
        {8, pairs, 7, 2, 4},
        {8, Pts({0, 0, 0, 0.5f, 0, 0}), 0, 0, 0},
        {9, Pts({0, 0, 0, 0.5f, 0, 0, 0.6f, 0.3f, 0, 0.3f, 0.6f, 0, 0, 0.4f, 0}), 5, 1, 5},
        {7, four, 4, 1, 4},
    };
    for (const Case& c : cases) {
        CglShape s = MakeShape({{c.code, c.v}});
        s.edgeColorTable = -1;
        s.lighting = true;
        const std::vector<SRec> r = SoftFB(s);
        EXPECT_EQ(CountTok(r, L), c.lines) << c.code;
        EXPECT_EQ(CountTok(r, Poly), c.polys) << c.code;
        if (c.polys > 0) { EXPECT_EQ(CountTok(r, Poly, c.polyVertices), c.polys) << c.code; }
        EXPECT_EQ(r.size(), static_cast<size_t>(c.lines + c.polys)) << c.code;
        // The shape asks for lighting, yet DrawFB must leave the shared flag off after each draw.
        EXPECT_FALSE(CVertexFB::s_bLighting);
    }
    // A huge step keeps the first element of each group.
    CglShape big = MakeShape({{4, FiveTriangles()}, {8, pairs}, {7, four}, {0, four}});
    big.sample = std::numeric_limits<int>::max();
    big.edgeColorTable = -1;
    const std::vector<SRec> br = SoftFB(big);
    // The triangle group and the quad group give one polygon each. The quad strip has no second
    // pair, and of the four points only the first is kept.
    EXPECT_EQ(CountTok(br, Poly), 2);
    EXPECT_EQ(CountTok(br, CVertexFB::kPointTok), 1);

    // Edges come first, then surfaces.
    CglShape t = MakeShape({{4, Pts({0, 0, 0, 0.5f, 0, 0, 0, 0.5f, 0})}});
    const std::vector<SRec> r = SoftFB(t);
    // Three edge lines come first, then the surface polygon.
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[3].tok, Poly);
}

TEST_F(ShapeFB, TrueColourPolygonAndSampledSolids)
{
    std::vector<SColor> cols;
    for (int k = 0; k < 5; ++k) cols.emplace_back(50 * k, 0, 0);
    CglShape s = MakeShape({{9, Pts({0, 0, 0, 0.5f, 0, 0, 0.6f, 0.3f, 0, 0.3f, 0.6f, 0, 0, 0.4f, 0})}}, cols);
    s.surfColorTable = s.edgeColorTable = -2;
    const std::vector<SRec> r = SoftFB(s);
    // The pentagon gives five edge lines, then its polygon as record 5.
    ASSERT_EQ(r.size(), 6u);
    ASSERT_EQ(r[5].v.size(), 5u);
    for (int k = 0; k < 5; ++k) EXPECT_NEAR(r[5].v[k][3], 50 * k / 255.0f, 1e-6f) << k;
    // The first edge line's second vertex is vertex 1, whose red is 50.
    EXPECT_NEAR(r[0].v[1][3], 50 / 255.0f, 1e-6f);

    // Spheres at x 0, 0.4, 0.8; at step 2 the first and the third are written.
    CglShape b =
        MakeShape({{14, Pts({0, 0, 0, 0.05f, 6, 0, 0.4f, 0, 0, 0.05f, 6, 0, 0.8f, 0, 0, 0.05f, 6, 0})}});
    b.sample = 2;
    b.showEdge = false;
    std::set<int> centres;
    for (const SRec& rec : SoftFB(b))
        for (const std::vector<float>& v : rec.v)
            centres.insert(static_cast<int>((v[0] / 50 - 1) * 10 + 0.5f) / 4);
    EXPECT_EQ(centres, (std::set<int>{0, 2}));
}
