// The shape object's data: reading, limits, colour indices, normals, solids,
// the triangle soup and its count, the point list and the geometry edits.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <iterator>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "ShapeDoc.h"
#include "support/ShapePoints.h"
#include "voq/figure/FigFile.h"
#include "voq/scene/GlShape.h"
#include "voq/scene/detail/ShapeWalk.h"

using namespace VOQ;
using shapetest::AddShape;
using shapetest::MakeShape;
using shapetest::Pts;
using shapetest::SGroup;
using P = CPt3D<float>;

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();

std::vector<float> Soup(const CglShape& s, std::vector<SColor>* colours = nullptr)
{
    std::vector<float> t;
    const int n = s.GetTri(&t, colours);
    EXPECT_EQ(n, static_cast<int>(t.size()));
    return t;
}

// Model-frame corners of stored vertices, in the given order.
std::vector<float> Corners(const std::vector<float>& stored, std::initializer_list<int> order)
{
    std::vector<float> out;
    for (int k : order) {
        out.push_back(stored[3 * k]);
        out.push_back(stored[3 * k + 2]);
        out.push_back(stored[3 * k + 1]);
    }
    return out;
}

} // namespace

TEST(GlShape, ReadRefusesWhatIsNoShape)
{
    CFigFile doc;
    const int good = AddShape(&doc, {{4, Pts({0, 0, 0, 1, 0, 0, 0, 1, 0})}});
    const int tiny = AddShape(&doc, {{0, Pts({1, 2})}});
    SFigHeader h;
    h.figType = FIG_HEIGHTMAP;
    h.xCount = h.yCount = h.zCount = 3;
    h.dataSize = 36;
    const int other = doc.AddFig(h);
    // Group-start and group-type channels of different lengths.
    SFigHeader u;
    u.figType = FIG_BASICSHAPE;
    u.xCount = 9;
    u.yCount = 1;
    u.zCount = 2;
    u.dataSize = 48;
    const int uneven = doc.AddFig(u);
    CglShape s;
    EXPECT_TRUE(s.Read(good, doc));
    for (int i : {-1, doc.FigCount(), tiny, other, uneven}) EXPECT_FALSE(CglShape().Read(i, doc)) << i;
}

TEST(GlShape, ColoursOfTheWrongCountAreDropped)
{
    CFigFile doc;
    const int i = AddShape(&doc, {{4, Pts({0, 0, 0, 1, 0, 0, 0, 1, 0})}}, {SColor(1, 2, 3), SColor(4, 5, 6)});
    doc.SetSel(i);
    doc.SetSurfColorTable(-2);
    doc.SetEdgeColorTable(-2);
    CglShape s;
    ASSERT_TRUE(s.Read(i, doc));
    EXPECT_TRUE(s.colors.empty());
    EXPECT_EQ(s.surfColorTable, -1);
    EXPECT_EQ(s.edgeColorTable, -1);

    const int j = AddShape(&doc, {{4, Pts({0, 0, 0, 1, 0, 0, 0, 1, 0})}},
                           {SColor(1, 2, 3), SColor(4, 5, 6), SColor(7, 8, 9)});
    doc.SetSel(j);
    doc.SetSurfColorTable(-2);
    CglShape c;
    ASSERT_TRUE(c.Read(j, doc));
    EXPECT_EQ(c.colors.size(), 3u);
    EXPECT_EQ(c.surfColorTable, -2);
}

TEST(GlShape, LimitsIndicesAndNormalsOfATriangle)
{
    const CglShape s = MakeShape({{4, Pts({0, 0, 0, 1, 0, 0, 0, 1, 0})}});
    EXPECT_EQ(s.xMin, 0);
    EXPECT_EQ(s.xMax, 1);
    EXPECT_EQ(s.yMin, 0);
    EXPECT_EQ(s.yMax, 1);
    EXPECT_EQ(s.zMin, -0.5f);
    EXPECT_EQ(s.zMax, 0.5f);
    EXPECT_EQ(s.colorIndex, (std::vector<uint8_t>{0, 0, 255}));
    ASSERT_EQ(s.normals.size(), 1u);
    EXPECT_EQ(s.normals[0], P(0, 0, 1));
    EXPECT_EQ(s.normalStart, (std::vector<int32_t>{0}));
}

TEST(GlShape, LineIndicesComeFromSegmentLengths)
{
    // Lengths 1 and 3, then one group of two equal segments.
    const CglShape s = MakeShape(
        {{1, Pts({0, 0, 0, 1, 0, 0, 0, 5, 0, 3, 5, 0})}, {1, Pts({0, 0, 0, 0, 2, 0, 1, 1, 1, 1, 3, 1})}});
    EXPECT_EQ(s.colorIndex, (std::vector<uint8_t>{0, 0, 255, 255, 0, 0, 0, 0}));
}

TEST(GlShape, NormalsOfStripsFansQuadStripsAndPolygons)
{
    // Strip of 5 vertices in the z = 0 plane, a quad strip of 3 pairs, a
    // polygon, a points group and an invalid group between them.
    const std::vector<float> strip = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 0, 2, 0};
    const std::vector<float> qstrip = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 0, 2, 0, 1, 2, 0};
    const CglShape s = MakeShape(
        {{5, strip}, {0, Pts({5, 5, 5})}, {8, qstrip}, {9, Pts({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0})}});
    ASSERT_EQ(s.normalStart, (std::vector<int32_t>{0, 5, 5, 8}));
    ASSERT_EQ(s.normals.size(), 9u);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(s.normals[k], P(0, 0, 1)) << k;
    // Triangle 1 (vertices 1, 2, 3) turns the other way; it is negated back.
    EXPECT_EQ(s.normals[3], P(0, 0, 1));
    EXPECT_EQ(s.normals[4], P(0, 0, 1));
    EXPECT_EQ(s.normals[6], s.normals[7]);
    EXPECT_EQ(s.normals[8], P(0, 0, 1));

    // A fan's normals take vertex 0 as the first corner, not negated.
    const CglShape f = MakeShape({{6, Pts({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0})}});
    ASSERT_EQ(f.normals.size(), 4u);
    for (const P& n : f.normals) EXPECT_EQ(n, P(0, 0, 1));
}

TEST(GlShape, SolidsAreBuiltPerRecordAndWidenTheLimits)
{
    // A box record given from its upper corner keeps that corner order.
    const CglShape s = MakeShape({{10, Pts({1, 3, 2, 0, 0, 0})}, {14, Pts({5, 6, 7, 1, 12, 0, 9, 9})}});
    ASSERT_EQ(s.cubes.size(), 1u);
    EXPECT_EQ(s.cubes[0].left, 1);
    EXPECT_EQ(s.cubes[0].top, 2);
    EXPECT_EQ(s.cubes[0].front, 3);
    EXPECT_EQ(s.cubes[0].right, 0);
    ASSERT_EQ(s.spheres.size(), 1u); // the trailing partial record is ignored
    EXPECT_EQ(s.spheres[0].LongitudeCount(), 12);
    // Model-frame boxes widen the figure-frame limits: the sphere at model
    // (5, 7, 6) with radius 1 reaches figure y 6 + 1 and z 7 + 1.
    EXPECT_EQ(s.xMin, 0);
    EXPECT_EQ(s.xMax, 6);
    EXPECT_EQ(s.yMax, 7);
    EXPECT_EQ(s.zMax, 8);
    EXPECT_EQ(s.yMin, 0);
}

TEST(GlShape, UnusableSolidRecordsAreSkippedEverywhere)
{
    // Record 0 has a NaN radius, record 1 a count beyond int, record 2 is fine.
    const CglShape s = MakeShape({{14, Pts({0, 0, 0, kNaN, 8, 0, 0, 0, 0, 1, 3e9f, 0, 9, 9, 9, 1, 8, 0})}});
    ASSERT_EQ(s.spheres.size(), 1u);
    EXPECT_EQ(s.spheres[0].Center(), P(9, 9, 9));
    EXPECT_EQ(s.GetNumTri() * 9, static_cast<int>(Soup(s).size()));
    EXPECT_GT(s.GetNumTri(), 0);
}

TEST(GlShape, GetTriGivesTheModelFileOrientation)
{
    // A model triangle A, B, C read by ReadTri comes back as B, C, A.
    CFigFile doc;
    const float abc[9] = {1, 2, 3, 4, 5, 6, 7, 8, 10};
    ASSERT_TRUE(doc.ReadTri(abc, 9, nullptr));
    CglShape s;
    ASSERT_TRUE(s.Read(0, doc));
    EXPECT_EQ(Soup(s), (std::vector<float>{4, 5, 6, 7, 8, 10, 1, 2, 3}));
}

TEST(GlShape, GetTriPerCode)
{
    const std::vector<float> q = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}; // q0 .. q3
    const std::vector<float> pairs = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 0, 2, 0, 1, 2, 0};
    struct Case {
        int code;
        std::vector<float> v;
        std::vector<float> expect;
    };
    const Case cases[] = {
        {5, q,
         [&] {
             auto a = Corners(q, {1, 0, 2});
             auto b = Corners(q, {3, 1, 2});
             a.insert(a.end(), b.begin(), b.end());
             return a;
         }()},
        {6, q,
         [&] {
             auto a = Corners(q, {1, 0, 2});
             auto b = Corners(q, {2, 0, 3});
             a.insert(a.end(), b.begin(), b.end());
             return a;
         }()},
        {7, q,
         [&] {
             auto a = Corners(q, {1, 0, 2});
             auto b = Corners(q, {3, 2, 0});
             a.insert(a.end(), b.begin(), b.end());
             return a;
         }()},
        {8, pairs,
         [&] {
             auto a = Corners(pairs, {1, 0, 2, 3, 1, 2, 3, 2, 4, 5, 3, 4});
             return a;
         }()},
        {9, Pts({0, 0, 0, 1, 0, 0}), {}},
        {0, q, {}},
        {1, q, {}},
        {2, q, {}},
        {3, q, {}},
        {17, q, {}},
    };
    for (const Case& c : cases) {
        const CglShape s = MakeShape({{c.code, c.v}});
        EXPECT_EQ(Soup(s), c.expect) << c.code;
    }
    // A square polygon gives two triangles, each (pj, pi, pk) of a triple.
    const CglShape poly = MakeShape({{9, q}});
    EXPECT_EQ(Soup(poly).size(), 18u);
}

TEST(GlShape, GetTriColoursFollowTheirCorners)
{
    // A fan's second triangle has the colours of q2, q0, q3.
    const std::vector<SColor> c4 = {SColor(0, 0, 0), SColor(1, 1, 1), SColor(2, 2, 2), SColor(3, 3, 3)};
    const CglShape fan = MakeShape({{6, Pts({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0})}}, c4);
    std::vector<SColor> cols;
    Soup(fan, &cols);
    ASSERT_EQ(cols.size(), 6u);
    EXPECT_EQ(cols[3], c4[2]);
    EXPECT_EQ(cols[4], c4[0]);
    EXPECT_EQ(cols[5], c4[3]);

    // One triangle and one box record: 9 + 108 floats, 3 + 36 colours, the
    // box's all the colour of its record's first vertex.
    const std::vector<SColor> c5 = {SColor(1, 0, 0), SColor(2, 0, 0), SColor(3, 0, 0), SColor(9, 8, 7),
                                    SColor(6, 6, 6)};
    const CglShape s = MakeShape({{4, Pts({0, 0, 0, 1, 0, 0, 0, 1, 0})}, {10, Pts({0, 0, 0, 1, 1, 1})}}, c5);
    std::vector<SColor> sc;
    EXPECT_EQ(Soup(s, &sc).size(), 117u);
    ASSERT_EQ(sc.size(), 39u);
    for (size_t k = 3; k < 39; ++k) EXPECT_EQ(sc[k], SColor(9, 8, 7));
    EXPECT_EQ(sc[0], SColor(2, 0, 0));

    // No colour list asked for, or no colours in the shape: none produced.
    std::vector<SColor> none = {SColor(1, 1, 1)};
    const CglShape plain = MakeShape({{4, Pts({0, 0, 0, 1, 0, 0, 0, 1, 0})}});
    Soup(plain, &none);
    EXPECT_TRUE(none.empty());
}

// The triangle count must match the soup for every code, or an STL header
// lies about its records.
TEST(GlShape, GetNumTriEqualsGetTriForEveryCode)
{
    const std::vector<float> q = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0.5f, 2, 0, 2, 2, 0, 2, 3, 0};
    // A concave polygon and a degenerate (collinear) one.
    const std::vector<float> concave = {0, 0, 0, 4, 0, 0, 4, 4, 0, 2, 1, 0, 0, 4, 0};
    const std::vector<float> line = {0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0};
    const std::vector<float> solids9 = {0, 0, 0, 0, 2, 0, 1, 0.5f, 6, 0, 0, 0, 1, 1, 1, 2, 1, 5};
    struct Case {
        int code;
        std::vector<float> v;
    };
    std::vector<Case> cases;
    for (int code = 0; code <= 9; ++code) cases.push_back({code, q});
    cases.push_back({9, concave});
    cases.push_back({9, line});
    cases.push_back({10, Pts({0, 0, 0, 1, 1, 1, 5, 5, 5, 4, 4, 4, 1})});
    cases.push_back({11, solids9});
    cases.push_back({12, solids9});
    cases.push_back({13, solids9});
    cases.push_back({14, Pts({0, 0, 0, 1, 8, 0, 3, 3, 3, 2, 20, 0})});
    cases.push_back({15, Pts({0, 0, 0, 0, 1, 0, 3, 12, 1})});
    cases.push_back({16, Pts({0, 0, 0, 2, 1, 2, 2, 0, 1, 0, 0, 0, 1, 1, 1, 0, 0, 0})});
    // Unusable parameters: a pipe of two sides, a zero sphere radius.
    cases.push_back({11, Pts({0, 0, 0, 0, 2, 0, 1, 0.5f, 2})});
    cases.push_back({14, Pts({0, 0, 0, 0, 8, 0})});
    cases.push_back({99, q});
    for (const Case& c : cases) {
        for (int sample : {1, 3}) {
            CglShape s = MakeShape({{c.code, c.v}});
            s.sample = sample;
            EXPECT_EQ(s.GetNumTri() * 9, static_cast<int>(Soup(s).size())) << c.code << " sample " << sample;
        }
    }
    // Everything in one shape, with an invalid group in the middle.
    CFigFile doc;
    std::vector<SGroup> all;
    for (const Case& c : cases) all.push_back({c.code, c.v});
    const int i = AddShape(&doc, all);
    float* y = static_cast<float*>(doc.YPtr(i));
    y[5] = IndexToFloat(-3);
    CglShape s;
    ASSERT_TRUE(s.Read(i, doc));
    EXPECT_EQ(s.GetNumTri() * 9, static_cast<int>(Soup(s).size()));
    EXPECT_GT(s.GetNumTri(), 100);
}

TEST(GlShape, GetPtcSortsAndMergesAcrossGroups)
{
    const CglShape s =
        MakeShape({{0, Pts({0, 1, 0, 0, 0, 1})}, {1, Pts({0, 0, 1, 7, 7})}, {10, Pts({9, 9, 9, 8, 8, 8})}});
    std::vector<P> pts = {P(0, 1, 0)};
    EXPECT_EQ(s.GetPtc(&pts), 2);
    // Stored (0, 0, 1) is model (0, 1, 0), stored (0, 1, 0) model (0, 0, 1).
    EXPECT_EQ(pts, (std::vector<P>{P(0, 1, 0), P(0, 0, 1)}));
}

TEST(GlShape, OffsetMovesVerticesSolidsLimitsAndTheDocument)
{
    CFigFile doc;
    const CglShape orig = MakeShape({{0, Pts({0, 0, 0})}, {14, Pts({1, 1, 1, 2, 8, 0})}}, {}, &doc);
    CglShape s = orig;
    s.Offset(P(1, 2, 3), &doc, 0);
    EXPECT_EQ(s.xData, (std::vector<float>{1, 3, 2, 2, 4, 3, 2, 8, 0}));
    EXPECT_EQ(s.spheres[0].Center(), P(2, 3, 4));
    EXPECT_EQ(s.yMin, orig.yMin + 3);
    EXPECT_EQ(s.yMax, orig.yMax + 3);
    EXPECT_EQ(s.zMin, orig.zMin + 2);
    EXPECT_EQ(s.xMax, orig.xMax + 1);
    EXPECT_EQ(std::memcmp(doc.XPtr(0), s.xData.data(), 36), 0);
}

TEST(GlShape, RescaleMirrorsAndReversesCornerOrders)
{
    const std::vector<float> tri = {0, 1, 0, 1, 2, 0, 0, 3, 1};
    const std::vector<float> quad = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    const std::vector<float> poly = {0, 0, 0, 1, 0, 0, 2, 2, 0};
    const std::vector<SColor> cols = {SColor(1, 0, 0), SColor(2, 0, 0), SColor(3, 0, 0), SColor(4, 0, 0),
                                      SColor(5, 0, 0), SColor(6, 0, 0), SColor(7, 0, 0), SColor(8, 0, 0),
                                      SColor(9, 0, 0), SColor(10, 0, 0)};
    CFigFile doc;
    CglShape s = MakeShape({{4, tri}, {7, quad}, {9, poly}}, cols, &doc);
    s.Rescale(1, 1, -1, &doc, 0);
    // Stored y is the model z: negated, then every face reversed.
    EXPECT_EQ(s.xData, (std::vector<float>{0, -3,    1, 1, -2,    0, 0, -1, 0, 0, -1,    0, 1, -1,    0,
                                           1, -0.0f, 0, 0, -0.0f, 0, 2, -2, 0, 1, -0.0f, 0, 0, -0.0f, 0}));
    // Colours stay with their vertices, in the shape and in the document.
    EXPECT_EQ(s.colors[0], SColor(3, 0, 0));
    EXPECT_EQ(s.colors[2], SColor(1, 0, 0));
    EXPECT_EQ(s.colors[3], SColor(7, 0, 0));
    EXPECT_EQ(s.colors[7], SColor(10, 0, 0));
    EXPECT_EQ(std::memcmp(doc.CPtr(0), s.colors.data(), 30), 0);
    EXPECT_EQ(std::memcmp(doc.XPtr(0), s.xData.data(), 4 * s.xData.size()), 0);
    EXPECT_EQ(s.yMin, -3);

    CglShape t = MakeShape({{4, tri}});
    CFigFile d2;
    AddShape(&d2, {{4, tri}});
    t.Rescale(2, 2, 2, &d2, 0);
    EXPECT_EQ(t.xData, (std::vector<float>{0, 2, 0, 2, 4, 0, 0, 6, 2}));
}

TEST(GlShape, RotateAndRescaleSolidsThroughTheirRecords)
{
    CFigFile doc;
    CglShape s = MakeShape({{10, Pts({0, 0, 0, 1, 2, 3})}, {4, Pts({0, 0, 0, 1, 0, 0, 0, 1, 0})}}, {}, &doc);
    const std::vector<float> before = s.xData;
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    s.Rotate(identity, P(5, 5, 5), &doc, 0);
    EXPECT_EQ(s.xData, before);
    s.Rescale(2, 1, 1, &doc, 0);
    EXPECT_EQ(s.xData[3], 2);
    EXPECT_EQ(s.cubes[0].right, 2);
    // A quarter turn about the model z axis through the origin: model x goes
    // to model y (stored z); the scaled corner (2, 0, 0) lands on (0, 2, 0).
    s.Rotate(0, 0, M_PI / 2, P(0, 0, 0), &doc, 0);
    EXPECT_NEAR(s.xData[6 + 3], 0, 1e-6);
    EXPECT_NEAR(s.xData[6 + 5], 2, 1e-6);
    EXPECT_EQ(std::memcmp(doc.XPtr(0), s.xData.data(), 4 * s.xData.size()), 0);
}

TEST(GlShape, EditsOnAnotherFigureDoNothing)
{
    CFigFile doc;
    CglShape s = MakeShape({{4, Pts({0, 0, 0, 1, 0, 0, 0, 1, 0})}}, {}, &doc);
    // A float64 figure, a figure of another size, a bad index.
    SFigHeader h;
    h.figType = FIG_BASICSHAPE;
    h.xCount = 9;
    h.yCount = h.zCount = 1;
    h.xType = DT_FLOAT64;
    h.dataSize = 80;
    const int f64 = doc.AddFig(h);
    const int longer = AddShape(&doc, {{4, Pts({0, 0, 0, 1, 0, 0, 0, 1, 0, 5, 5, 5})}});
    const std::vector<float> before = s.xData;
    const std::vector<char> doc64(static_cast<const char*>(doc.XPtr(f64)),
                                  static_cast<const char*>(doc.XPtr(f64)) + 72);
    const float m[9] = {0, 1, 0, 1, 0, 0, 0, 0, 1};
    for (int i : {f64, longer, 7, -1}) {
        s.Offset(P(1, 1, 1), &doc, i);
        s.Rescale(2, 2, 2, &doc, i);
        s.Rotate(m, P(0, 0, 0), &doc, i);
        EXPECT_EQ(s.xData, before) << i;
    }
    EXPECT_EQ(std::memcmp(doc.XPtr(f64), doc64.data(), 72), 0);
    EXPECT_EQ(static_cast<const float*>(doc.XPtr(longer))[9], 5);
}

// The point budget of a shape's solids is only as good as the estimate of
// each record's points.
TEST(GlShape, SolidCostMatchesTheSolidsBuilt)
{
    struct Case {
        int code;
        std::vector<float> rec;
    };
    const Case cases[] = {
        {11, Pts({0, 0, 0, 0, 2, 0, 1, 0.5f, 6})},
        {12, Pts({0, 0, 0, 0, 2, 0, 1, 7, 0})},
        {13, Pts({0, 0, 0, 0, 2, 0, 1, 0.5f, 9})},
        {13, Pts({0, 0, 0, 0, 2, 0, 1, 0.5f, 2e6f})},
        {14, Pts({0, 0, 0, 1, 2, 0})},
        {14, Pts({0, 0, 0, 1, 5, 0})},
        {14, Pts({0, 0, 0, 1, 31, 0})},
        {14, Pts({0, 0, 0, 1, 5000, 0})},
        {15, Pts({0, 0, 0, 0, 1, 0, 3, 12, 1})},
        {15, Pts({0, 0, 0, 0, 1, 0, 3, 2, 0.1f})},
        {15, Pts({0, 0, 0, 0, 1, 0, 0.001f, 900, 5})},
        {15, Pts({0, 0, 0, 0, 1, 0, 1, 1000, 1})}, // a million surface points, at the limit
        {16, Pts({0, 0, 0, 4, 1, 4, 3, 0, 2})},
        {16, Pts({0, 0, 0, 4, 1, 4, -3, 0, 2})},
        {16, Pts({0, 0, 0, 4, 1, 4, 2e9f, 0, 2e9f})}, // no studs, whatever the grid
    };
    for (const Case& c : cases) {
        const int64_t points = shape_points::Built(MakeShape({{c.code, c.rec}}));
        EXPECT_EQ(detail::SolidRecordCost(c.code, c.rec.data()), points) << c.code << " " << c.rec[4];
    }
}

// Solids past the shape's point budget are left out, and reading says so.
TEST(GlShape, SolidsPastThePointBudgetAreReportedOnce)
{
    // All solids of a shape share one solid's budget: a sphere of 999,698
    // points fits, the two after it do not, the box after them (8 points)
    // still does.
    std::vector<float> spheres;
    for (int k = 0; k < 3; ++k) {
        const float rec[6] = {float(3 * k), 0, 0, 1, 1414, 0};
        spheres.insert(spheres.end(), rec, rec + 6);
    }
    const std::vector<SGroup> groups = {{14, spheres}, {10, Pts({0, 0, 0, 1, 1, 1})}};
    CFigFile doc;
    const int i = AddShape(&doc, groups);
    doc.SetFigName(i, "studio lamp");
    CglShape s;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(s.Read(i, doc));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[CglShape::Read] Figure 0 \"studio lamp\": 2 solid records left out, beyond 1000000 surface "
              "points.\n");
    EXPECT_EQ(s.spheres.size(), 1u);
    EXPECT_EQ(s.cubes.size(), 1u);

    // Within the budget nothing is said.
    CFigFile fits;
    const int j = AddShape(&fits, {{14, Pts({0, 0, 0, 1, 1414, 0})}});
    testing::internal::CaptureStderr();
    ASSERT_TRUE(s.Read(j, fits));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(s.spheres.size(), 1u);
}

TEST(GlShape, CopiesCarryTheDerivedData)
{
    const CglShape s = MakeShape({{4, Pts({0, 0, 0, 1, 0, 0, 0, 1, 0})}, {10, Pts({0, 0, 0, 1, 1, 1})}});
    std::unique_ptr<CGLObject> c(s.Clone());
    const CglShape* copy = dynamic_cast<const CglShape*>(c.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->normals, s.normals);
    EXPECT_EQ(copy->normalStart, s.normalStart);
    EXPECT_EQ(copy->cubes.size(), 1u);
    EXPECT_EQ(copy->GetNumTri(), 13);
    CglShape a;
    a = *copy;
    const CglShape& self = a;
    a = self; // self-assignment changes nothing
    EXPECT_EQ(Soup(a), Soup(s));
    EXPECT_EQ(a.colorIndex, s.colorIndex);
}

namespace {

// Element k of type t (1 .. 8) holding v, integers saturated.
void PutElem(std::string* block, int t, double v)
{
    auto put = [block](auto x) { block->append(reinterpret_cast<const char*>(&x), sizeof x); };
    auto sat = [v](double lo, double hi) { return std::isnan(v) ? 0.0 : std::min(hi, std::max(lo, v)); };
    switch (t) {
    case DT_INT8: put(static_cast<int8_t>(sat(-128, 127))); break;
    case DT_UINT8: put(static_cast<uint8_t>(sat(0, 255))); break;
    case DT_INT16: put(static_cast<int16_t>(sat(-32768, 32767))); break;
    case DT_UINT16: put(static_cast<uint16_t>(sat(0, 65535))); break;
    case DT_INT32: put(static_cast<int32_t>(sat(-2147483648.0, 2147483647.0))); break;
    case DT_UINT32: put(static_cast<uint32_t>(sat(0, 4294967295.0))); break;
    case DT_FLOAT32: put(static_cast<float>(v)); break;
    default: put(v); break;
    }
}

// A random BasicShape figure of solid records (and a few other groups) with
// parameters around every count and degenerate case the solids know, now
// and then with more group codes than group starts; clean figures have only
// solids that are built whole (positive radii, axes of length, counts of 3
// and more, float or double vertices), so that the points built are exactly
// those counted.
template <class Rng> int AddRandomShape(CFigFile* doc, Rng& rng, bool clean)
{
    auto uni = [&rng](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };
    auto pick = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    const double inf = std::numeric_limits<double>::infinity();
    const double counts[] = {-7,   0,      2,    2.49, 2.5,     3,   5,   6,        7,    36,   100,
                             1413, 1414.4, 2000, 5e5,  5e5 + 1, 1e6, 2e6, 3e9,      -3e9, kNaN, inf,
                             -inf, 71.5,   12.7, 707,  1e4,     33,  250, 499999.5, 2e9};
    const int nCounts = static_cast<int>(std::size(counts));
    auto count = [&]() { return clean ? uni(3, 3000) : counts[pick(nCounts)]; };
    auto len = [&]() { return clean ? uni(0.1, 4) : (pick(5) == 0 ? counts[pick(nCounts)] : uni(-2, 4)); };
    std::vector<double> x;
    std::vector<float> y, z;
    const int groups = 1 + pick(6);
    for (int g = 0; g < groups; ++g) {
        int code = pick(5) == 0 ? pick(10) : 10 + pick(7);
        y.push_back(IndexToFloat(static_cast<int>(x.size())));
        z.push_back(clean || pick(8) ? static_cast<float>(code) + (pick(2) ? 0.25f : 0.0f)
                                     : (pick(2) ? kNaN : 17.0f));
        if (code < 10) {
            for (int k = pick(10); k > 0; --k) x.push_back(uni(-1, 1));
            continue;
        }
        const int size = detail::SolidRecordSize(code);
        for (int r = 1 + pick(4); r > 0; --r) {
            const double a[3] = {uni(-5, 5), uni(-5, 5), uni(-5, 5)};
            double rec[9] = {a[0],  a[1],  a[2],   a[0] + uni(0.5, 3), a[1] + uni(0.5, 3), a[2] + uni(0.5, 3),
                             len(), len(), count()};
            switch (code) {
            case PRIM_SPHERE:
                rec[3] = len();
                rec[4] = count();
                break;
            case PRIM_PYRAMID: rec[7] = count(); break;
            case PRIM_TORUS: {
                // Major radius, count, minor radius: the minor steps follow
                // their ratio.
                rec[6] = len();
                rec[7] = count();
                rec[8] = clean ? rec[6] * uni(0.01, 2) : len();
                break;
            }
            case PRIM_LEGO:
                rec[6] = clean ? std::floor(uni(-3, 130)) : count();
                rec[8] = clean || pick(2) ? uni(-3, 130) : count();
                break;
            default: break;
            }
            x.insert(x.end(), rec, rec + size);
        }
        if (!clean && pick(4) == 0) x.push_back(1); // a record cut short
    }
    if (!clean && pick(6) == 0) y.back() = IndexToFloat(static_cast<int>(x.size()) + 5);
    // Group codes beyond the group starts: the shape reads nothing.
    if (pick(8) == 0) z.push_back(static_cast<float>(PRIM_SPHERE));
    const int xt = clean ? (pick(2) ? DT_FLOAT32 : DT_FLOAT64) : 1 + pick(8);
    const int yt = pick(3) ? DT_FLOAT32 : DT_FLOAT64;
    const int zt = clean ? DT_FLOAT32 : 1 + pick(8);
    std::string block;
    for (double v : x) PutElem(&block, xt, v);
    for (float v : y) PutElem(&block, yt, v);
    for (float v : z) PutElem(&block, zt, v);
    SFigHeader h;
    h.figType = FIG_BASICSHAPE;
    h.xCount = static_cast<int>(x.size());
    h.yCount = static_cast<int>(y.size());
    h.zCount = static_cast<int>(z.size());
    h.xType = xt;
    h.yType = yt;
    h.zType = zt;
    h.colorCount = 0;
    h.dataSize = static_cast<int>(block.size());
    const int i = doc->AddFig(h);
    if (i >= 0) std::memcpy(doc->XPtr(i), block.data(), block.size());
    return i;
}

} // namespace

// The budget of a document's shape figures counts each figure from its raw
// block, element types and all: it must never count fewer points than the
// scene then builds, and exactly as many for solids that are built whole.
TEST(GlShape, FigurePointCountMatchesTheShapeBuilt)
{
    int64_t figures = 0, withSolids = 0;
    for (int seed = 1; seed <= 6; ++seed) {
        std::mt19937 mt(seed);
        std::minstd_rand lcg(static_cast<unsigned>(seed) * 7919u);
        for (int k = 0; k < 40; ++k) {
            const bool clean = k % 2 == 0;
            CFigFile doc;
            const int i = k % 3 == 0 ? AddRandomShape(&doc, lcg, clean) : AddRandomShape(&doc, mt, clean);
            ASSERT_GE(i, 0);
            const int64_t counted =
                detail::FigureSolidPoints(*doc.GetHeader(i), static_cast<const unsigned char*>(doc.XPtr(i)));
            CglShape s;
            testing::internal::CaptureStderr();
            const bool read = s.Read(i, doc);
            testing::internal::GetCapturedStderr();
            const int64_t built = read ? shape_points::Built(s) : 0;
            EXPECT_LE(counted, detail::kMaxSolidPoints);
            if (clean)
                EXPECT_EQ(counted, built) << "seed " << seed << " figure " << k;
            else
                EXPECT_GE(counted, built) << "seed " << seed << " figure " << k;
            ++figures;
            withSolids += built > 0;
        }
    }
    EXPECT_EQ(figures, 240);
    EXPECT_GT(withSolids, 120);
}
