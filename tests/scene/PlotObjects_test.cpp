// The plot objects without a GL context: reading, limits, colour indices,
// feedback records, exports, and the scene root's factory over them (which
// needs the GUI library's application: GLTest).
#include <GL/glew.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "PlotDoc.h"
#include "support/GLFixture.h"
#include "voq/foundation/Color.h"
#include "voq/scene/Axis.h"
#include "voq/scene/Bar.h"
#include "voq/scene/Curve2D.h"
#include "voq/scene/HeightMap.h"
#include "voq/scene/Plate.h"
#include "voq/scene/PolarMap.h"
#include "voq/scene/Text3D.h"
#include "voq/scene/VectorMap2D.h"
#include "voq/scene/VertexFB.h"
#include "voq/scene/Volume.h"
#include "voq/scene/detail/GridMap.h"
#include "voq/shape/Layer.h"

using namespace VOQ;
using plottest::AddFloatFig;
using plottest::Chars;
using plottest::PlateEntry;

namespace {

// Fills the colour tables once, when this file's statics are built, because these tests have no
// fixture SetUp to do it.
struct STables {
    STables() { SColorTable::Initialize(); }
};
const STables s_tables;

// Feedback records of a token list by kind: points, lines, polygons.
struct SRecords {
    int points = 0, lines = 0, polys = 0;
};

// Walks a feedback buffer by token. A point record is 8 floats (the token plus one 7-float vertex)
// and a line record is 15 (the token plus two vertices). A polygon record is 2 floats plus 7 per
// vertex, with the count in the float after the token. Any other float is skipped one at a time.
SRecords Count(const std::vector<float>& t)
{
    SRecords r;
    size_t i = 0;
    while (i < t.size()) {
        if (t[i] == CVertexFB::kPointTok) {
            ++r.points;
            i += 8;
        } else if (t[i] == CVertexFB::kLineTok) {
            ++r.lines;
            i += 15;
        } else if (t[i] == CVertexFB::kPolyTok) {
            ++r.polys;
            i += 2 + 7 * static_cast<size_t>(t[i + 1]);
        } else {
            ++i;
        }
    }
    return r;
}

// Runs draw with the feedback buffer set to identity matrices.
template <class F> std::vector<float> Feedback(F&& draw)
{
    std::vector<float> buf;
    const float id[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float vp[4] = {0, 0, 100, 100}, amb[4] = {0.1f, 0.1f, 0.1f, 1}, light[4] = {0, 0, 1, 0};
    CVertexFB::SetEnv(false, id, id, vp, amb, light, 1, 1, 1, &buf);
    draw();
    return buf;
}

// The process id and a per-call counter keep file names apart across parallel runs and repeated
// calls.
std::string TempFile(const std::string& ext)
{
    static int n = 0;
    return (std::filesystem::temp_directory_path() /
            ("voq_plot_" + std::to_string(getpid()) + "_" + std::to_string(n++) + ext))
        .string();
}

// Widens each char on its own, which serves for the ASCII pieces the names are built from.
std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// Counts matches that may overlap, since each search resumes one past the previous hit.
int Occurrences(const std::string& s, const std::string& what)
{
    int n = 0;
    for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) ++n;
    return n;
}

// Runs a const writer member into a temp file and closes the file at the end of the inner scope.
// It then reads the file back whole and deletes it.
template <class T> std::string Written(const T& obj, void (T::*w)(std::ofstream&) const)
{
    const std::string path = TempFile(".txt");
    {
        std::ofstream os(path);
        (obj.*w)(os);
    }
    std::ifstream is(path);
    std::stringstream ss;
    ss << is.rdbuf();
    std::remove(path.c_str());
    return ss.str();
}

} // namespace

// ---------------------------------------------------------------- height map

TEST(HeightMap, ReadRefusesCountsThatDoNotMakeTheGrid)
{
    CFigFile doc;
    // 2 by 2 nodes need 4 heights, but 3 are given.
    const int bad = AddFloatFig(&doc, FIG_HEIGHTMAP, {0, 1}, {1, 2, 3}, {0, 1});
    const int empty = AddFloatFig(&doc, FIG_HEIGHTMAP, {}, {1, 2}, {0, 1});
    const int wrongType = AddFloatFig(&doc, FIG_CURVE, {0, 1}, {1, 2}, {0});
    CHeightMap m;
    EXPECT_FALSE(m.Read(bad, doc));
    EXPECT_FALSE(m.Read(empty, doc));
    EXPECT_FALSE(m.Read(wrongType, doc));
    // Only figures 0 .. 2 exist.
    EXPECT_FALSE(m.Read(7, doc));
}

TEST(HeightMap, FlatGridExportsAndColourIndices)
{
    CFigFile doc;
    const int i = AddFloatFig(&doc, FIG_HEIGHTMAP, {0, 1, 2}, {5, 5, 5, 5, 5, 5}, {0, 1});
    CHeightMap m;
    ASSERT_TRUE(m.Read(i, doc));
    // A flat grid gets a range of 1 around its height, 4.5 .. 5.5, and every node gets the middle
    // colour index 128.
    EXPECT_FLOAT_EQ(m.yMin, 4.5f);
    EXPECT_FLOAT_EQ(m.yMax, 5.5f);
    for (uint8_t c : m.colorIndex) EXPECT_EQ(c, 128);
    // 3 by 2 nodes make 2 × 1 cells, with two triangles each.
    EXPECT_EQ(m.GetNumTri(), 4);
    std::vector<float> tri;
    std::vector<SColor> col(3);
    // 4 triangles × 9 floats = 36; col is emptied because the grid has no colours of its own.
    EXPECT_EQ(m.GetTri(&tri, &col), 36);
    EXPECT_TRUE(col.empty());
    // Model frame: x, z, height.
    EXPECT_EQ(std::vector<float>(tri.begin(), tri.begin() + 9),
              (std::vector<float>{0, 0, 5, 1, 0, 5, 0, 1, 5}));
    const std::string stl = Written(m, &CHeightMap::WriteSTL);
    // A binary STL facet takes 50 bytes, and this output has no 84-byte header.
    ASSERT_EQ(stl.size(), 4u * 50u); // facets only
    float first[9];
    // Skips the facet's normal (three floats) to reach its first vertex.
    std::memcpy(first, stl.data() + 12, sizeof first);
    EXPECT_EQ(std::vector<float>(first, first + 9), std::vector<float>(tri.begin(), tri.begin() + 9));
    const std::string obj = Written(m, &CHeightMap::WriteOBJ);
    EXPECT_EQ(Occurrences(obj, "v "), 6);
    // One quad per cell, written with relative (negative) indices.
    EXPECT_NE(obj.find("f -1 -2 -5 -4\nf -2 -3 -6 -5\n"), std::string::npos) << obj;
    // One colour a node: each vertex line carries its bytes / 255, read back
    // as written.
    m.colors.assign(6, SColor(128, 0, 255));
    const std::string coloured = Written(m, &CHeightMap::WriteOBJ);
    // 128 / 255 = 0.5019608, 0 / 255 = 0 and 255 / 255 = 1.
    EXPECT_EQ(Occurrences(coloured, " 0.5019608 0 1 \n"), 6) << coloured;
    EXPECT_NE(coloured.find("f -1 -2 -5 -4\n"), std::string::npos);
    std::vector<CPt3D<float>> pts;
    EXPECT_EQ(m.GetPtc(&pts), 6);
    // Node 4 is column 1 of row 1 (4 = 1 × 3 + 1): x 1, z 1, height 5.
    EXPECT_EQ(pts[4], CPt3D<float>(1, 1, 5));
}

TEST(HeightMap, OneNodeWideGridHasNoTriangles)
{
    CFigFile doc;
    // One x value and three z values make a 1 by 3 grid with no cells.
    const int i = AddFloatFig(&doc, FIG_HEIGHTMAP, {0}, {1, 2, 3}, {0, 1, 2});
    CHeightMap m;
    ASSERT_TRUE(m.Read(i, doc));
    std::vector<float> tri;
    EXPECT_EQ(m.GetTri(&tri, nullptr), 0);
    EXPECT_EQ(m.GetNumTri(), 0);
    const std::string obj = Written(m, &CHeightMap::WriteOBJ);
    EXPECT_EQ(Occurrences(obj, "v "), 3);
    EXPECT_EQ(obj.find("f "), std::string::npos);
}

TEST(HeightMap, TriangleCountMatchesTheSoupBeyondTheIntRange)
{
    // A grid whose float count passes the int range gives no triangles; its
    // count says so too (an STL header announced facets never written).
    CHeightMap m;
    std::vector<float> tri;
    for (int n : {3, 11000, 20000}) {
        // An n by n grid over the empty map.
        const detail::SGrid g{&m, n, n, false};
        // For n = 3 the float count is reckoned instead of generated: 2 × 2 cells × 2 triangles ×
        // 9 = 72. For n = 11000 the count would be 10999² × 18 = 2,177,604,018 floats, above the
        // int maximum of 2,147,483,647, so both calls are expected to give 0.
        const int floats = n > 3 ? detail::GridGetTri(g, &tri, nullptr, "[test]") : 18 * 4;
        EXPECT_EQ(detail::GridNumTri(g), floats / 9) << n;
    }
}

TEST(HeightMap, SampleStepsAndNormals)
{
    CFigFile doc;
    std::vector<float> x = {0, 1, 2, 3, 4}, z = {0, 1, 2, 3, 4}, y(25);
    // Heights rise by column (k % 5), so the normals differ from straight up.
    for (int k = 0; k < 25; ++k) y[k] = static_cast<float>(k % 5);
    const int i = AddFloatFig(&doc, FIG_HEIGHTMAP, x, y, z);
    doc.SetSample(2);
    doc.EnablePoint(true);
    doc.EnableEdge(true);
    doc.EnableSurf(true);
    CHeightMap m;
    ASSERT_TRUE(m.Read(i, doc));
    // Columns 0 and 2 computed, column 4 copies column 2; row 4 copies row 2.
    EXPECT_NE(m.normals[m.xData.size() * 0 + 2], CPt3D<float>());
    EXPECT_EQ(m.normals[4], m.normals[2]);
    EXPECT_EQ(m.normals[4 * 5 + 2], m.normals[2 * 5 + 2]);
    EXPECT_EQ(m.normals[1], CPt3D<float>());
    SRecords r = Count(Feedback([&] { m.DrawFB(CSize2D<int>(100, 100)); }));
    // Step 2 keeps nodes 0, 2 and 4 on each axis: 3 × 3 = 9 points, 3 lines of 2 segments in each
    // direction = 12 lines, and 2 × 2 = 4 cells.
    EXPECT_EQ(r.points, 9);
    EXPECT_EQ(r.lines, 12);
    EXPECT_EQ(r.polys, 4);
    // Steps below 1 count as 1 (the setter stores any value).
    doc.SetSample(0);
    ASSERT_TRUE(m.Update(i, doc));
    r = Count(Feedback([&] { m.DrawFB(CSize2D<int>(100, 100)); }));
    // Step 1 gives 25 points, 5 × 4 × 2 = 40 segments and 4 × 4 = 16 cells.
    EXPECT_EQ(r.points, 25);
    EXPECT_EQ(r.lines, 40);
    EXPECT_EQ(r.polys, 16);
    doc.SetSample(-3);
    ASSERT_TRUE(m.Update(i, doc));
    EXPECT_EQ(Count(Feedback([&] { m.DrawFB(CSize2D<int>(100, 100)); })).polys, 16);
}

TEST(HeightMap, DxfLinesOrPolylinesByColourMode)
{
    CFigFile doc;
    const int i = AddFloatFig(&doc, FIG_HEIGHTMAP, {0, 1, 2}, {0, 1, 2, 3, 4, 5}, {0, 1});
    doc.SetEdgeColorTable(11);
    CHeightMap m;
    ASSERT_TRUE(m.Read(i, doc));
    std::string dxf = Written(m, &CHeightMap::WriteDXF);
    // With table 11 each segment is its own LINE: 2 rows of 2 segments and 3 columns of 1.
    EXPECT_EQ(Occurrences(dxf, "0\nLINE\n"), 2 * 2 + 3 * 1);
    m.edgeColorTable = -1;
    dxf = Written(m, &CHeightMap::WriteDXF);
    // With table -1 there is one POLYLINE a row or column (2 + 3), holding 2 × 3 + 3 × 2 = 12
    // vertices in all.
    EXPECT_EQ(Occurrences(dxf, "POLYLINE"), 2 + 3);
    EXPECT_EQ(Occurrences(dxf, "0\nSEQEND\n"), 5);
    EXPECT_EQ(Occurrences(dxf, "VERTEX"), 12);
}

TEST(HeightMap, TrueColourOfTheWrongCountFallsBack)
{
    CFigFile doc;
    // One colour for 4 nodes.
    const int i = AddFloatFig(&doc, FIG_HEIGHTMAP, {0, 1}, {0, 1, 2, 3}, {0, 1}, {SColor(1, 2, 3)});
    doc.SetPointColorTable(-2);
    CHeightMap m;
    ASSERT_TRUE(m.Read(i, doc));
    // The wrong colour count drops the colours, and the table setting becomes -1.
    EXPECT_EQ(m.pointColorTable, -1);
    EXPECT_TRUE(m.colors.empty());
}

// ---------------------------------------------------------------- polar map

TEST(PolarMap, ConvertsToCartesianNodes)
{
    CFigFile doc;
    const float pi = 3.14159265f;
    // Angles 0, π/2 and π, each with radius 1.
    const int i = AddFloatFig(&doc, FIG_POLARMAP, {0, pi / 2, pi}, {2}, {1, 1, 1});
    CPolarMap m;
    ASSERT_TRUE(m.Read(i, doc));
    // Nodes land at radius × cos and radius × sin: (1, 0), (0, 1) and (-1, 0).
    EXPECT_NEAR(m.xData[0], 1, 1e-6);
    EXPECT_NEAR(m.zData[0], 0, 1e-6);
    EXPECT_NEAR(m.xData[1], 0, 1e-6);
    EXPECT_NEAR(m.zData[1], 1, 1e-6);
    EXPECT_NEAR(m.xData[2], -1, 1e-6);
    float lo, hi;
    m.GetMinMax(&lo, &hi);
    EXPECT_EQ(lo, 1);
    EXPECT_EQ(hi, 2);
    // All radii are equal, so every node gets colour index 0.
    for (uint8_t c : m.colorIndex) EXPECT_EQ(c, 0);
    // One ring has no cells.
    EXPECT_EQ(m.GetNumTri(), 0);
}

TEST(PolarMap, GridOfTwoRingsExportsTriangles)
{
    CFigFile doc;
    // 3 by 2 nodes with 6 values and 2 colours.
    const int i =
        AddFloatFig(&doc, FIG_POLARMAP, {0, 1, 2}, {0, 1}, {1, 2, 3, 1, 2, 3}, {SColor(), SColor()});
    doc.SetSurfColorTable(-2);
    doc.EnableSurf(true);
    CPolarMap m;
    ASSERT_TRUE(m.Read(i, doc));
    EXPECT_EQ(m.surfColorTable, -1); // two colours for six nodes are dropped
    // 2 × 1 cells × 2 = 4 triangles, or 36 floats.
    EXPECT_EQ(m.GetNumTri(), 4);
    std::vector<float> tri;
    EXPECT_EQ(m.GetTri(&tri, nullptr), 36);
    EXPECT_EQ(m.colorIndex[0], 0);
    EXPECT_EQ(Written(m, &CPolarMap::WriteSTL).size(), 4u * 50u);
    // Node values run 1 .. 3: value 1 gets index 0 and value 3 gets 255.
    EXPECT_EQ(m.colorIndex[2], 255);
    // The two cells appear as one polygon each in feedback.
    EXPECT_EQ(Count(Feedback([&] { m.DrawFB(CSize2D<int>(100, 100)); })).polys, 2);
    // 2 by 2 nodes need 4 values, but 3 are given.
    EXPECT_FALSE(m.Read(AddFloatFig(&doc, FIG_POLARMAP, {0, 1}, {0, 1}, {1, 2, 3}), doc));
}

// ---------------------------------------------------------------- curve

TEST(Curve2D, ReadFillsXAndIndexesHeights)
{
    CFigFile doc;
    CCurve2D c;
    ASSERT_TRUE(c.Read(AddFloatFig(&doc, FIG_CURVE, {}, {3, 1, 2}, {}), doc));
    // An empty X becomes the indices 0 .. n-1.
    EXPECT_EQ(c.xData, (std::vector<float>{0, 1, 2}));
    EXPECT_EQ(c.xMin, 0);
    EXPECT_EQ(c.xMax, 2);
    EXPECT_EQ(c.yMin, 1);
    EXPECT_EQ(c.yMax, 3);
    // Heights scale to 0 .. 255 over the range 1 .. 3: 3 → 255, 1 → 0, and 2 → 127.5, rounded to
    // 128.
    EXPECT_EQ(c.colorIndex, (std::vector<uint8_t>{255, 0, 128}));
    ASSERT_TRUE(c.Read(AddFloatFig(&doc, FIG_CURVE, {}, {5, 5, 5}, {}), doc));
    EXPECT_EQ(c.colorIndex, (std::vector<uint8_t>{0, 0, 0}));
    // Two x values for three heights is refused.
    EXPECT_FALSE(c.Read(AddFloatFig(&doc, FIG_CURVE, {1, 2}, {5, 5, 5}, {}), doc));
}

TEST(Curve2D, ErrorBarsWidenTheLimitsOnlyWithOneLengthAPoint)
{
    CFigFile doc;
    CCurve2D c;
    ASSERT_TRUE(c.Read(AddFloatFig(&doc, FIG_CURVE, {}, {0, 10}, {2, 2}), doc));
    // With one length a point, each bar extends half its length each way: 0 − 1 = -1 and 10 + 1 =
    // 11. Three shapes a point make 6.
    EXPECT_EQ(c.yMin, -1);
    EXPECT_EQ(c.yMax, 11);
    EXPECT_EQ(c.errorBars.size(), 6u);
    // Two lengths for three points give no bars, and the limits come from the heights alone.
    ASSERT_TRUE(c.Read(AddFloatFig(&doc, FIG_CURVE, {}, {0, 10, 4}, {2, 2}), doc));
    EXPECT_EQ(c.yMin, 0);
    EXPECT_EQ(c.yMax, 10);
    EXPECT_TRUE(c.errorBars.empty());
}

TEST(Curve2D, FeedbackSegmentsFollowTheSampleStep)
{
    CFigFile doc;
    std::vector<float> y(10);
    for (int k = 0; k < 10; ++k) y[k] = static_cast<float>(k);
    CCurve2D c;
    ASSERT_TRUE(c.Read(AddFloatFig(&doc, FIG_CURVE, {}, y, {}), doc));
    c.edgeColorTable = 11;
    c.showEdge = true;
    // Each case pairs a step with the segment count expected for 10 points. Step 3 keeps points 0,
    // 3, 6 and 9 (3 segments), steps below 1 count as 1 (9 segments), and a step beyond the count
    // leaves none.
    struct {
        int sample, segments;
    } cases[] = {{3, 3}, {1, 9}, {0, 9}, {-2, 9}, {20, 0}};
    for (const auto& k : cases) {
        c.sample = k.sample;
        EXPECT_EQ(Count(Feedback([&] { c.DrawFB(CSize2D<int>(100, 100)); })).lines, k.segments) << k.sample;
    }
    // Line-shape mode: the polyline shape, no feedback segments.
    c.edgeColorTable = -1;
    c.lineWidth = 1;
    c.sample = 1;
    // Table -1 with width 1 selects the line shape, which is drawn outside the feedback records.
    EXPECT_TRUE(c.UsingLineDisp());
    EXPECT_EQ(Count(Feedback([&] { c.DrawFB(CSize2D<int>(100, 100)); })).lines, 0);
    // Width 0 and style 0: the strip again, in the edge colour.
    c.lineWidth = 0;
    c.lineStyle = 0;
    c.edgeRGB[0] = 0.5f;
    const std::vector<float> fb = Feedback([&] { c.DrawFB(CSize2D<int>(100, 100)); });
    EXPECT_EQ(Count(fb).lines, 9);
    // The test reads fb[4] as the first vertex's red, after the token and three coordinates.
    EXPECT_FLOAT_EQ(fb[4], 0.5f);
}

// ---------------------------------------------------------------- vector map

TEST(VectorMap2D, UnitVectorsShareOneColourAndLength)
{
    CFigFile doc;
    CVectorMap2D m;
    ASSERT_TRUE(
        m.Read(AddFloatFig(&doc, FIG_VECTORMAP2D, {1, 1, 1, 1, 1, 1}, {0, 0, 0, 0, 0, 0}, {3, 2}), doc));
    // The limits reach 0.14, the length of each unit arrow, beyond the grid's range.
    EXPECT_FLOAT_EQ(m.xMin, -0.14f);
    EXPECT_FLOAT_EQ(m.xMax, 3.14f);
    EXPECT_FLOAT_EQ(m.yMin, -0.14f);
    EXPECT_FLOAT_EQ(m.yMax, 2.14f);
    float lo, hi;
    m.GetMinMax(&lo, &hi);
    EXPECT_EQ(lo, 1);
    EXPECT_EQ(hi, 2);
    for (size_t k = 0; k < 6; ++k) {
        // Every vector has length 1, so all share the arrow length 0.14 and colour index 0.
        EXPECT_FLOAT_EQ(m.arrows[2 * k], 0.14f);
        EXPECT_EQ(m.arrows[2 * k + 1], 0);
        EXPECT_EQ(m.colorIndex[k], 0);
    }
    // 5 vectors for 3 × 2 nodes is refused, and so is a Z of three values.
    EXPECT_FALSE(m.Read(AddFloatFig(&doc, FIG_VECTORMAP2D, {1, 1, 1, 1, 1}, {0, 0, 0, 0, 0}, {3, 2}), doc));
    EXPECT_FALSE(m.Read(AddFloatFig(&doc, FIG_VECTORMAP2D, {1, 1}, {0, 0}, {2, 1, 0}), doc));
}

TEST(VectorMap2D, ZeroVectorKeepsAZeroArrow)
{
    CFigFile doc;
    CVectorMap2D m;
    ASSERT_TRUE(m.Read(AddFloatFig(&doc, FIG_VECTORMAP2D, {0, 3}, {0, 4}, {2, 1}), doc));
    // The zero vector keeps a (0, 0) arrow; lengths 0 and 5 map to indices 0 and 255.
    EXPECT_EQ(m.arrows[0], 0);
    EXPECT_EQ(m.arrows[1], 0);
    EXPECT_EQ(m.colorIndex[0], 0);
    EXPECT_EQ(m.colorIndex[1], 255);
}

// ---------------------------------------------------------------- bars

TEST(Bars, TwoDimensionalWidthsAndLimits)
{
    CFigFile doc;
    CBar2D b;
    ASSERT_TRUE(b.Read(AddFloatFig(&doc, FIG_BAR2D, {0, 1, 3}, {1, 2, 3}, {}), doc));
    // The closest positions, 0 and 1, give a half gap of 0.5; the x limits reach one half width
    // beyond 0 and 3.
    EXPECT_FLOAT_EQ(b.halfGap, 0.5f);
    EXPECT_FLOAT_EQ(b.halfWidth, 0.5f);
    EXPECT_FLOAT_EQ(b.xMin, -0.5f);
    EXPECT_FLOAT_EQ(b.xMax, 3.5f);
    EXPECT_EQ(b.yMin, 0);
    // A copy keeps its width (copies used to draw zero-width bars).
    const CBar2D copy(b);
    EXPECT_FLOAT_EQ(copy.halfWidth, 0.5f);
    EXPECT_FLOAT_EQ(copy.halfGap, 0.5f);
    std::unique_ptr<CGLObject> clone(b.Clone());
    EXPECT_FLOAT_EQ(static_cast<CBar2D*>(clone.get())->halfWidth, 0.5f);
    // A narrower bar width moves the x limits inward.
    doc.SetBarWidth(0.5f);
    ASSERT_TRUE(b.Update(0, doc));
    // Half width = bar width × half gap: 0.5 × 0.5 = 0.25.
    EXPECT_FLOAT_EQ(b.halfWidth, 0.25f);
    EXPECT_FLOAT_EQ(b.xMin, -0.25f);
    EXPECT_FLOAT_EQ(b.xMax, 3.25f);
}

TEST(Bars, ErrorBoxesNegativeHeightsAndOneBar)
{
    CFigFile doc;
    CBar2D b;
    ASSERT_TRUE(b.Read(AddFloatFig(&doc, FIG_BAR2D, {}, {2, 4}, {2, 2}), doc));
    // Height 4 plus half of its error length 2 gives 5.
    EXPECT_EQ(b.yMax, 5);
    b.showEdge = b.showSurf = true;
    b.edgeColorTable = b.surfColorTable = 11;
    SRecords r = Count(Feedback([&] { b.DrawFB(CSize2D<int>(100, 100)); }));
    // With table 11, edges and faces are sent as feedback records.
    EXPECT_EQ(r.lines, 16);
    EXPECT_EQ(r.polys, 4);
    ASSERT_TRUE(b.Read(AddFloatFig(&doc, FIG_BAR2D, {}, {-3, -1}, {}), doc));
    EXPECT_FLOAT_EQ(b.yMin, -0.5f);
    EXPECT_FLOAT_EQ(b.yMax, 0.5f);
    // One bar has no neighbour, so its half width is the bar width itself.
    ASSERT_TRUE(b.Read(AddFloatFig(&doc, FIG_BAR2D, {7}, {2}, {1, 2}), doc));
    EXPECT_EQ(b.halfWidth, b.barWidth);
    EXPECT_EQ(b.yMax, 2); // a Z of another count is no error list
    b.sample = 0;
    r = Count(Feedback([&] { b.DrawFB(CSize2D<int>(100, 100)); }));
    // Step 0 counts as 1, so the one bar is drawn as one polygon.
    EXPECT_EQ(r.polys, 1);
}

TEST(Bars, ThreeDimensionalDefaultsAndRefusals)
{
    CFigFile doc;
    CBar3D b;
    ASSERT_TRUE(b.Read(AddFloatFig(&doc, FIG_BAR3D, {}, {1, 2, 3}, {}), doc));
    // A missing Z becomes 1 for each bar, with the z limits one half gap either side.
    EXPECT_EQ(b.zData, (std::vector<float>{1, 1, 1}));
    EXPECT_FLOAT_EQ(b.halfGap, 0.5f);
    EXPECT_FLOAT_EQ(b.zMin, 0.5f);
    EXPECT_FLOAT_EQ(b.zMax, 1.5f);
    b.showEdge = false;
    b.showSurf = true;
    // Three boxes × 6 faces = 18 polygons.
    EXPECT_EQ(Count(Feedback([&] { b.DrawFB(CSize2D<int>(100, 100)); })).polys, 18);
    // A Z of two values for three bars is refused, and a CBar3D refuses a 2D bar figure.
    EXPECT_FALSE(b.Read(AddFloatFig(&doc, FIG_BAR3D, {}, {1, 2, 3}, {1, 2}), doc));
    EXPECT_FALSE(b.Read(AddFloatFig(&doc, FIG_BAR2D, {}, {1, 2, 3}, {}), doc));
}

TEST(Bars, ManyBarsAtOnePositionHaveNoGap)
{
    // Every bar at one place (a figure can hold any number): the gap is 0 at
    // once; the closest-pair search alone took minutes over such a chart.
    const size_t n = 300000;
    CFigFile doc;
    CBar2D b2;
    ASSERT_TRUE(
        b2.Read(AddFloatFig(&doc, FIG_BAR2D, std::vector<float>(n, 2), std::vector<float>(n, 1), {}), doc));
    EXPECT_EQ(b2.halfGap, 0);
    CBar3D b3;
    ASSERT_TRUE(b3.Read(AddFloatFig(&doc, FIG_BAR3D, std::vector<float>(n, 2), std::vector<float>(n, 1),
                                    std::vector<float>(n, 5)),
                        doc));
    EXPECT_EQ(b3.halfGap, 0);
    // Positions that are not numbers take no part; the finite ones keep
    // their gap.
    const float nan = std::nanf("");
    // The finite positions 0 and 3 give a gap of 3, so the half gap is 1.5.
    ASSERT_TRUE(b2.Read(AddFloatFig(&doc, FIG_BAR2D, {nan, 0, nan, 3}, {1, 1, 1, 1}, {}), doc));
    EXPECT_FLOAT_EQ(b2.halfGap, 1.5f);
}

// ---------------------------------------------------------------- 3D text

TEST(Text3D, SplitsTextsAndChecksCounts)
{
    CFigFile doc;
    CText3D t;
    // X holds the texts' characters with zeros between them, Y two positions and Z two directions.
    ASSERT_TRUE(t.Read(
        AddFloatFig(&doc, FIG_TEXT3D, {72, 105, 0, 0, 65, 0, 66}, {0, 0, 0, 1, 2, 3}, {0, 0, 1, 0, 0, 1}),
        doc));
    std::vector<std::string> texts;
    t.GetTextArray(&texts);
    EXPECT_EQ(texts, (std::vector<std::string>{"Hi", "A"}));
    // The two texts scale to indices 0 and 255.
    EXPECT_EQ(t.colorIndex, (std::vector<uint8_t>{0, 255}));
    // Counts of texts, positions and directions that do not match are refused.
    EXPECT_FALSE(t.Read(AddFloatFig(&doc, FIG_TEXT3D, {72, 0}, {0, 0, 0, 1, 2, 3}, {0, 0, 1, 0, 0, 1}), doc));
    EXPECT_FALSE(t.Read(AddFloatFig(&doc, FIG_TEXT3D, {0, 0}, {0, 0, 0}, {0, 0, 1}), doc));
    EXPECT_FALSE(t.Read(AddFloatFig(&doc, FIG_TEXT3D, {72, 0}, {0, 0, 0}, {0, 0}), doc));
}

TEST(Text3D, AnglesOfTheDirections)
{
    // Expected angles in degrees: +z gives 0, 0; -z turns 180 about y; +x turns 90 about y; +y
    // gives -90 about x.
    struct {
        float d[3];
        double ax, ay;
    } cases[] = {{{0, 0, 1}, 0, 0}, {{0, 0, -1}, 0, 180}, {{1, 0, 0}, 0, 90}, {{0, 1, 0}, -90, 0}};
    for (const auto& c : cases) {
        const CglText t("A", CPt3D<float>(), CPt3D<float>(c.d[0], c.d[1], c.d[2]));
        EXPECT_NEAR(t.angleX, c.ax, 1e-4);
        EXPECT_NEAR(t.angleY, c.ay, 1e-4);
    }
}

// ---------------------------------------------------------------- plate

namespace {

// A square plate (figure frame) of thickness t, with an optional label.
int AddSquarePlate(CFigFile* doc, float t, const char* label = nullptr)
{
    std::vector<float> y;
    // Thickness t and one loop of 4 vertices: the unit square at y 0.
    PlateEntry(&y, t, {4});
    return AddFloatFig(doc, FIG_PLATE, {0, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1}, y,
                       label ? Chars({label}) : std::vector<float>{});
}

} // namespace

TEST(Plate, SquarePlateTrianglesStlAndDxf)
{
    CFigFile doc;
    CPlate p;
    ASSERT_TRUE(p.Read(AddSquarePlate(&doc, 2), doc));
    // Top 2 + bottom 2 + 4 sides × 2 = 12 triangles.
    EXPECT_EQ(p.GetNumTri(), 12);
    EXPECT_EQ(p.colorIndex, (std::vector<uint8_t>{1}));
    const std::string path = TempFile(".stl");
    ASSERT_TRUE(p.SaveSTL(Wide(path).c_str()));
    // An 84-byte header plus 50 bytes a facet.
    EXPECT_EQ(std::filesystem::file_size(path), 84u + 12 * 50);
    std::remove(path.c_str());
    const std::string dxf = Written(p, &CPlate::WriteDXF);
    EXPECT_EQ(Occurrences(dxf, "POLYLINE"), 1);
    // Without a label, the vertices go on layer 0.
    EXPECT_EQ(Occurrences(dxf, "VERTEX\n8\n0\n"), 4);
    const std::string obj = Written(p, &CPlate::WriteOBJ);
    // Each triangle writes its three vertices, then a face on the last three.
    EXPECT_EQ(Occurrences(obj, "f -3 -2 -1\n"), 12);
}

TEST(Plate, TrianglesCloseTheSlabWithOneOrientation)
{
    // Every edge of a closed, consistently oriented soup is used once in each
    // direction; that holds for both signs of the thickness and with a hole.
    for (float t : {2.0f, -2.0f}) {
        CFigFile doc;
        std::vector<float> y;
        PlateEntry(&y, t, {4, 4});
        const int i = AddFloatFig(
            &doc, FIG_PLATE, {0, 0, 0, 4, 0, 0, 4, 0, 4, 0, 0, 4, 1, 0, 1, 1, 0, 2, 2, 0, 2, 2, 0, 1}, y, {});
        CPlate p;
        ASSERT_TRUE(p.Read(i, doc));
        std::vector<float> tri;
        const int n = p.GetTri(&tri, nullptr);
        ASSERT_GT(n, 0);
        EXPECT_EQ(n / 9, p.GetNumTri());
        std::map<std::vector<float>, int> edges;
        // Counts each directed edge of each triangle.
        for (size_t k = 0; k + 9 <= tri.size(); k += 9)
            for (int e = 0; e < 3; ++e) {
                const float* a = &tri[k + 3 * e];
                const float* b = &tri[k + 3 * ((e + 1) % 3)];
                ++edges[{a[0], a[1], a[2], b[0], b[1], b[2]}];
            }
        for (const auto& e : edges) {
            const std::vector<float> rev = {e.first[3], e.first[4], e.first[5],
                                            e.first[0], e.first[1], e.first[2]};
            // Each directed edge appears once and its reverse is present, so the slab is closed
            // and every face winds the same way.
            EXPECT_EQ(e.second, 1);
            EXPECT_EQ(edges.count(rev), 1u) << "thickness " << t;
        }
    }
}

TEST(Plate, InvalidLayoutsAreRefused)
{
    CFigFile doc;
    std::vector<float> y;
    PlateEntry(&y, 1, {2});
    CPlate p;
    // A loop of only 2 vertices.
    EXPECT_FALSE(p.Read(AddFloatFig(&doc, FIG_PLATE, {0, 0, 0, 1, 0, 0}, y, {}), doc));
    y.clear();
    PlateEntry(&y, 1, {3});
    // A loop of 3 vertices with 4 points in X.
    EXPECT_FALSE(p.Read(AddFloatFig(&doc, FIG_PLATE, {0, 0, 0, 1, 0, 0, 1, 0, 1, 5, 5, 5}, y, {}), doc));
    y.pop_back(); // ends inside the entry
    EXPECT_FALSE(p.Read(AddFloatFig(&doc, FIG_PLATE, {0, 0, 0, 1, 0, 0, 1, 0, 1}, y, {}), doc));
    // A loop count of 0.
    y = {1, IndexToFloat(0)};
    EXPECT_FALSE(p.Read(AddFloatFig(&doc, FIG_PLATE, {0, 0, 0, 1, 0, 0, 1, 0, 1}, y, {}), doc));
    // A loop count far beyond the 3 points.
    y = {1, IndexToFloat(2000000000), IndexToFloat(3)};
    EXPECT_FALSE(p.Read(AddFloatFig(&doc, FIG_PLATE, {0, 0, 0, 1, 0, 0, 1, 0, 1}, y, {}), doc));
}

TEST(Plate, ColourSettingsOutOfRangeWriteNoDxf)
{
    CFigFile doc;
    CPlate p;
    ASSERT_TRUE(p.Read(AddSquarePlate(&doc, 1), doc));
    // 13 is accepted (below), while 14, 100, -3 and -1000 write nothing.
    for (int mode : {14, 100, -3, -1000}) {
        p.edgeColorTable = mode;
        EXPECT_EQ(Written(p, &CPlate::WriteDXF), "") << mode;
    }
    p.edgeColorTable = 13;
    EXPECT_NE(Written(p, &CPlate::WriteDXF), "");
}

TEST(Plate, DxfLayersAndColoursOfTheLabels)
{
    CFigFile doc;
    std::vector<float> y;
    PlateEntry(&y, 1, {3});
    PlateEntry(&y, 1, {3});
    // One colour a vertex, all red.
    const std::vector<SColor> red(6, SColor(255, 0, 0));
    const int i = AddFloatFig(&doc, FIG_PLATE, {0, 0, 0, 1, 0, 0, 1, 0, 1, 5, 0, 0, 6, 0, 0, 6, 0, 1}, y,
                              Chars({"A", "B"}), red);
    doc.SetEdgeColorTable(-2);
    CPlate p;
    ASSERT_TRUE(p.Read(i, doc));
    ASSERT_EQ(p.edgeColorTable, -2);
    const std::string dxf = Written(p, &CPlate::WriteDXF);
    // One closed polyline a plate, on its label's layer, in the colour of the
    // figure's first vertex (DXF colour 1 is red).
    EXPECT_EQ(Occurrences(dxf, "VERTEX\n8\nA\n"), 3);
    EXPECT_EQ(Occurrences(dxf, "VERTEX\n8\nB\n"), 3);
    // One colour code a plate.
    EXPECT_EQ(Occurrences(dxf, "62\n1\n"), 2);
    // Model frame: figure (1, 0, 1) is written x 1, y 1, z 0.
    EXPECT_NE(dxf.find("10\n1\n20\n1\n30\n0\n"), std::string::npos);
}

TEST(Plate, ManyPlatesCycleTheirColourIndex)
{
    CFigFile doc;
    std::vector<float> x, y;
    // 256 triangles, placed 2 apart on x.
    for (int k = 0; k < 256; ++k) {
        const float o = static_cast<float>(2 * k);
        x.insert(x.end(), {o, 0, 0, o + 1, 0, 0, o + 1, 0, 1});
        PlateEntry(&y, 1, {3});
    }
    CPlate p;
    ASSERT_TRUE(p.Read(AddFloatFig(&doc, FIG_PLATE, x, y, {}), doc));
    // The index runs 1 + k % 255: plate 254 gets 255, and plate 255 wraps to 1.
    EXPECT_EQ(p.colorIndex[0], 1);
    EXPECT_EQ(p.colorIndex[254], 255);
    EXPECT_EQ(p.colorIndex[255], 1);
}

TEST(Plate, SaveStlReportsAnUnwritablePath)
{
    CFigFile doc;
    CPlate p;
    ASSERT_TRUE(p.Read(AddSquarePlate(&doc, 1), doc));
    testing::internal::CaptureStderr();
    // A path in a missing folder fails, and the message goes to stderr.
    EXPECT_FALSE(p.SaveSTL(L"/nonexistent-folder/x.stl"));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("[CPlate::SaveSTL] Failed to save: "),
              std::string::npos);
    // /dev/full accepts the open but fails the writes; the check runs only where the file is
    // writable.
    if (access("/dev/full", W_OK) == 0) {
        testing::internal::CaptureStderr();
        EXPECT_FALSE(p.SaveSTL(L"/dev/full"));
        EXPECT_NE(testing::internal::GetCapturedStderr().find("Failed to save"), std::string::npos);
    }
}

TEST(Plate, EditsWriteBackIntoTheDocument)
{
    CFigFile doc;
    const int i = AddSquarePlate(&doc, 2, "L1");
    CPlate p;
    ASSERT_TRUE(p.Read(i, doc));
    p.Offset(CPt3D<float>(1, 2, 3), &doc, i); // model frame: figure y += 3, z += 2
    const float* x = static_cast<const float*>(doc.XPtr(i));
    // From (0, 0, 0): x 1, y 3, z 2.
    EXPECT_EQ(x[0], 1);
    EXPECT_EQ(x[1], 3);
    EXPECT_EQ(x[2], 2);
    p.Rescale(2, 2, 2, &doc, i);
    // Rescaling by 2 doubles the thickness from 2 to 4 and x from 1 to 2.
    EXPECT_EQ(static_cast<const float*>(doc.YPtr(i))[0], 4);
    EXPECT_EQ(x[0], 2);
    p.Offset(CPt3D<float>(1, 1, 1), &doc, 5); // no such figure
    EXPECT_EQ(x[0], 2);
    std::vector<SLayer> layers;
    p.GetDXFLayer(&layers);
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_EQ(layers[0].name, "L1");
    // The labelled plate gives one layer named after its label.
    EXPECT_EQ(layers[0].color, 1);
    p.SetStartLayer(-1);
    EXPECT_EQ(p.startLayer, -1);
    p.SetStartLayer(3);
    p.SetStartLayer(-1);
    // Once the start layer is 3, a later -1 leaves it there.
    EXPECT_EQ(p.startLayer, 3);
}

// ---------------------------------------------------------------- volume

TEST(Volume, ReadRefusesShortChannelsAndBadCounts)
{
    CFigFile doc;
    std::vector<unsigned char> vox(64 * 64 * 32, 7);
    // A spacing of 2 on z makes 32 slices span 64.
    ASSERT_TRUE(doc.ReadVolume(vox.data(), 64, 64, 32, 1, 1, 2));
    CVolume v;
    ASSERT_TRUE(v.Read(0, doc));
    const CCube<float> c = v.BoundingCube();
    EXPECT_EQ(c.right, 64);
    EXPECT_EQ(c.bottom, 64);
    EXPECT_EQ(c.back, 64);
    // Only figure 0 exists.
    EXPECT_FALSE(v.Read(1, doc));
    // Hand-made figures: X counts, Y spacings, Z voxels.
    struct {
        std::vector<float> x, y, z;
    } bad[] = {
        {{2, 2}, {1, 1, 1}, {0, 0, 0, 0}},                      // two counts
        {{2, 2, 1}, {1, 1}, {0, 0, 0, 0}},                      // two spacings
        {{2, 2, 0}, {1, 1, 1}, {0}},                            // a zero count
        {{-2, 2, 1}, {1, 1, 1}, {0}},                           // a negative count
        {{4, 4, 4}, {1, 1, 1}, {0, 0, 0, 0}},                   // 64 voxels in 16 bytes
        {{2e9f, 2e9f, 1}, {1, 1, 1}, {0, 0, 0, 0}},             // a product beyond 32 bits
        {{2097152, 2097152, 2097152}, {1, 1, 1}, {0, 0, 0, 0}}, // 2^63 voxels
        {{2e9f, 2e9f, 2e9f}, {1, 1, 1}, {0, 0, 0, 0}},          // beyond 64 bits
    };
    for (const auto& b : bad) {
        CFigFile d;
        AddFloatFig(&d, FIG_VOLUME, b.x, b.y, b.z);
        // Each bad figure is refused, each on a fresh document.
        EXPECT_FALSE(v.Read(0, d));
    }
    CFigFile other;
    AddFloatFig(&other, FIG_HEIGHTMAP, {0}, {0}, {0});
    // A height-map figure is refused.
    EXPECT_FALSE(v.Read(0, other));
}

// ---------------------------------------------------------------- scene root

namespace {

// The scene root's factory needs the GUI library's application, which GLTest provides.
class ScenePlots : public voqtest::GLTest {};

// One figure of each of the nine types; the volume is built with ReadVolume on a second document
// and appended.
void FillAllTypes(CFigFile* doc)
{
    AddFloatFig(doc, FIG_BAR2D, {}, {1, 2}, {});
    AddFloatFig(doc, FIG_CURVE, {}, {1, 2}, {});
    AddFloatFig(doc, FIG_HEIGHTMAP, {0, 1}, {0, 1, 2, 3}, {0, 1});
    AddFloatFig(doc, FIG_POLARMAP, {0, 1}, {0}, {1, 2});
    AddFloatFig(doc, FIG_VECTORMAP2D, {1, 0}, {0, 1}, {2, 1});
    AddFloatFig(doc, FIG_BAR3D, {}, {1, 2}, {});
    AddSquarePlate(doc, 1, "P");
    AddFloatFig(doc, FIG_TEXT3D, Chars({"T"}), {0, 0, 0}, {0, 0, 1});
    std::vector<unsigned char> vox(8, 1);
    CFigFile v;
    v.ReadVolume(vox.data(), 2, 2, 2, 1, 1, 1);
    doc->Append(v);
}

} // namespace

TEST_F(ScenePlots, FactoryBuildsEveryTypeAndHas3DFigTestsThem)
{
    CFigFile doc;
    FillAllTypes(&doc);
    ASSERT_EQ(doc.FigCount(), 9);
    CAxis ax;
    ax.SynFigFile(&doc);
    // One child per figure, in figure order.
    ASSERT_EQ(ax.ChildCount(), 9);
    EXPECT_NE(dynamic_cast<CBar2D*>(ax.GetChild(0)), nullptr);
    EXPECT_NE(dynamic_cast<CCurve2D*>(ax.GetChild(1)), nullptr);
    EXPECT_NE(dynamic_cast<CHeightMap*>(ax.GetChild(2)), nullptr);
    EXPECT_NE(dynamic_cast<CPolarMap*>(ax.GetChild(3)), nullptr);
    EXPECT_NE(dynamic_cast<CVectorMap2D*>(ax.GetChild(4)), nullptr);
    EXPECT_NE(dynamic_cast<CBar3D*>(ax.GetChild(5)), nullptr);
    EXPECT_NE(dynamic_cast<CPlate*>(ax.GetChild(6)), nullptr);
    EXPECT_NE(dynamic_cast<CText3D*>(ax.GetChild(7)), nullptr);
    EXPECT_NE(dynamic_cast<CVolume*>(ax.GetChild(8)), nullptr);
    EXPECT_TRUE(IsVolumeObject(ax.GetChild(8)));
    EXPECT_FALSE(IsVolumeObject(ax.GetChild(2)));
    EXPECT_TRUE(ax.Has3DFig());
    // Copying a scene gives an empty volume child.
    const CAxis copy(ax);
    ASSERT_EQ(copy.ChildCount(), 9);
    EXPECT_EQ(static_cast<const CVolume*>(copy.GetChild(8))->dims[0], 0);

    // Has3DFig is false for 2D bars, the curve and the vector map on their own, and true for each
    // other type.
    struct {
        int keep;
        bool has3D;
    } single[] = {{0, false}, {1, false}, {4, false}, {2, true}, {3, true},
                  {5, true},  {6, true},  {7, true},  {8, true}};
    for (const auto& s : single) {
        CAxis one;
        // A clone on its own root tests one type at a time.
        one.AddChild(ax.GetChild(s.keep)->Clone());
        EXPECT_EQ(one.Has3DFig(), s.has3D) << s.keep;
    }
}

TEST_F(ScenePlots, UnreadableFiguresAreRemovedWithTheirChild)
{
    CFigFile doc;
    AddFloatFig(&doc, FIG_HEIGHTMAP, {0, 1}, {0, 1, 2}, {0, 1}); // wrong count
    AddFloatFig(&doc, FIG_CURVE, {}, {1, 2}, {});
    CAxis ax;
    ax.SynFigFile(&doc);
    // The unreadable height map is removed from the document as well as from the scene.
    ASSERT_EQ(doc.FigCount(), 1);
    ASSERT_EQ(ax.ChildCount(), 1);
    EXPECT_NE(dynamic_cast<CCurve2D*>(ax.GetChild(0)), nullptr);
}

TEST_F(ScenePlots, DxfLayersComeFromThePlates)
{
    CFigFile doc;
    std::vector<float> y;
    PlateEntry(&y, 1, {3});
    PlateEntry(&y, 1, {3});
    AddFloatFig(&doc, FIG_PLATE, {0, 0, 0, 1, 0, 0, 1, 0, 1, 5, 0, 0, 6, 0, 0, 6, 0, 1}, y,
                Chars({"A", "B"}));
    AddFloatFig(&doc, FIG_CURVE, {}, {1, 2}, {});
    AddSquarePlate(&doc, 1, "C");
    CAxis ax;
    ax.SynFigFile(&doc);
    ASSERT_EQ(ax.ChildCount(), 3);
    // The old list is replaced, not extended.
    std::vector<SLayer> layers{SLayer(1, "old")};
    ax.GetDXFLayer(&layers);
    ASSERT_EQ(layers.size(), 3u);
    EXPECT_EQ(layers[0].name, "A");
    EXPECT_EQ(layers[1].name, "B");
    // B, the second layer, gets colour 2.
    EXPECT_EQ(layers[1].color, 2);
    EXPECT_EQ(layers[2].name, "C");
    // Start layers run on across plates: the second plate figure starts at 2, after A and B.
    EXPECT_EQ(static_cast<CPlate*>(ax.GetChild(0))->startLayer, 0);
    EXPECT_EQ(static_cast<CPlate*>(ax.GetChild(2))->startLayer, 2);
}
