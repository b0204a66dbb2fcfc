/*
 * Tests for CPoly2D, a vertex list templated on coordinate type, and for the SIntsec crossing
 * record, each checking exact results. The polygon tests cover near-vertex removal, index-checked
 * editing, exchanging vertices with an outside vector, centres and bounding boxes, transforms, and
 * point-in-polygon classes. Integer instances truncate toward zero wherever a measure or transform
 * gives a fraction.
 */
#include <algorithm>
#include <gtest/gtest.h>

#include "voq/geometry2d/Intsec.h"
#include "voq/geometry2d/Poly2D.h"

using namespace VOQ;

namespace {

using VD = std::vector<CPt2D<double>>;

// The cases show that tolerance 0 keeps duplicates, a vertex exactly tol from the next stays, and
// a repeated first vertex at the end is dropped.
TEST(CPoly2D, RemoveVertexNearby)
{
    struct Case {
        VD in;
        double tol;
        VD out;
    } cases[] = {
        {{}, 1, {}},
        {{{0, 0}}, 1, {{0, 0}}},
        {{{0, 0}, {0, 0}, {1, 0}}, 0, {{0, 0}, {0, 0}, {1, 0}}}, // tol 0 removes nothing
        // vertex 1 stays beside vertex 0; the run at 5 collapses onto its last
        {{{0, 0}, {0.1, 0}, {5, 0}, {5.05, 0}, {5.1, 0}, {10, 0}},
         0.5,
         {{0, 0}, {0.1, 0}, {5.1, 0}, {10, 0}}},
        {{{0, 0}, {10, 0}, {10, 10}, {0, 0}}, 0.5, {{0, 0}, {10, 0}, {10, 10}}}, // repeated first vertex
        {{{0, 0}, {0.1, 0}, {0.2, 0.1}, {0, 0.2}}, -0.5, {{0, 0}}},              // all near the first
        {{{0, 0}, {1, 0}, {2, 0}, {2, 1}}, 1, {{0, 0}, {1, 0}, {2, 0}, {2, 1}}}, // exactly tol apart
    };
    for (const Case& c : cases) {
        CPoly2D<double> p(c.in);
        p.RemoveVertexNearby(c.tol);
        EXPECT_EQ(p.VtxVec(), c.out);
    }
}

TEST(CPoly2D, EditingRangeChecks)
{
    CPoly2D<int> p(2, CPt2D<int>(1, 1));
    p.InsertVertex(2, CPt2D<int>(5, 5)); // Count() appends
    // With three vertices, indices 4 and -1 lie outside 0..Count(), and 3 lies outside the valid
    // range for SetVertex and RemoveVertex. All four calls must leave the polygon as it was, which
    // the count of 3 confirms.
    p.InsertVertex(4, CPt2D<int>(9, 9));
    p.InsertVertex(-1, CPt2D<int>(9, 9));
    p.SetVertex(3, CPt2D<int>(9, 9));
    p.RemoveVertex(3);
    ASSERT_EQ(p.Count(), 3);
    EXPECT_EQ(p.Vertex(2), CPt2D<int>(5, 5));
    p.InsertVertex(0, CPt2D<int>(0, 0));
    p.RemoveVertex(1);
    EXPECT_EQ(p.VtxVec(), (std::vector<CPt2D<int>>{{0, 0}, {1, 1}, {5, 5}}));

    std::vector<CPt2D<int>> v = {{7, 7}};
    // SetPolygon exchanges contents with the vector: p takes {7,7} and v takes the three old
    // vertices, so a second call swaps them back.
    p.SetPolygon(&v);
    EXPECT_EQ(p.Count(), 1);
    EXPECT_EQ(v.size(), 3u);
    p.SetPolygon(&v);
    EXPECT_EQ(p.Count(), 3);
    EXPECT_EQ(v, (std::vector<CPt2D<int>>{{7, 7}}));
}

TEST(CPoly2D, MeasuresTruncateForInt)
{
    // The mean x is 0.5 here and -0.5 on the next line; both store as 0, so the int centre
    // truncates toward zero rather than flooring.
    EXPECT_EQ(CPoly2D<int>(std::vector<CPt2D<int>>{{0, 0}, {1, 0}}).Center(), CPt2D<int>(0, 0));
    EXPECT_EQ(CPoly2D<int>(std::vector<CPt2D<int>>{{-1, 0}, {0, 0}}).Center(), CPt2D<int>(0, 0));
    EXPECT_EQ(CPoly2D<double>().Center(), CPt2D<double>(0, 0));
    EXPECT_EQ(CPoly2D<int>(1, CPt2D<int>(3, 4)).BoundingRect(), CRect<int>(3, 4, 3, 4));
    EXPECT_EQ(CPoly2D<int>().BoundingRect(), CRect<int>(0, 0, 0, 0));
    const CPt2D<float> pts[] = {{0, -2}, {5, 1}, {-1, 7}};
    EXPECT_EQ(CPoly2D<float>(pts, 3).BoundingRect(), CRect<float>(-1, -2, 5, 7));
    // Centroid is the vertex mean: (0+5-1)/3 = 4/3 and (-2+1+7)/3 = 2; zero points give the
    // origin.
    EXPECT_EQ(Centroid(pts, 3), CPt2D<float>(4.0f / 3.0f, 2));
    EXPECT_EQ(Centroid(pts, 0), CPt2D<float>(0, 0));
}

TEST(CPoly2D, Transforms)
{
    CPoly2D<int> pi(1, CPt2D<int>(-3, 5));
    // (-3,5) scaled by 0.5 about the origin is (-1.5,2.5), which truncates to (-1,2).
    pi.Rescale(0.5, 0.5, CPt2D<int>(0, 0));
    EXPECT_EQ(pi.Vertex(0), CPt2D<int>(-1, 2));
    pi.Offset(CPt2D<int>(1, -2));
    EXPECT_EQ(pi.Vertex(0), CPt2D<int>(0, 0));

    CPoly2D<int> r(1, CPt2D<int>(1, 0));
    r.Rotate(2.4, CPt2D<int>(0, 0)); // (-0.737, -0.675) truncates to (0, 0)
    EXPECT_EQ(r.Vertex(0), CPt2D<int>(0, 0));

    const CPt2D<double> v[] = {{1, 0}, {0.3, 0.7}};
    for (double a : {6.283185307179586, -6.283185307179586, 0.0}) {
        CPoly2D<double> p(v, 2);
        p.Rotate(a, CPt2D<double>(0.1, 0.2));
        EXPECT_EQ(p.VtxVec(), (VD{v[0], v[1]}));
    }
    CPoly2D<double> p(v, 1);
    p.Rotate(1.5707963267948966, CPt2D<double>(0, 0));
    EXPECT_EQ(p.Vertex(0), CPt2D<double>(0, -1));
    p = CPoly2D<double>(v, 1);
    p.Rotate(-1.5707963267948966, CPt2D<double>(0, 0));
    EXPECT_EQ(p.Vertex(0), CPt2D<double>(0, 1));

    CPoly2D<float> f(1, CPt2D<float>(3, 3));
    // Each axis scales its offset from the centre: x = 1 + 2*(3-1) = 5, y = 1 - (3-1) = -1.
    f.Rescale(2, -1, CPt2D<float>(1, 1));
    EXPECT_EQ(f.Vertex(0), CPt2D<float>(5, -1));
}

TEST(CPoly2D, PtIn)
{
    // PtIn returns 0 outside and for an empty polygon, 1 inside, 2 on an edge and 3 on a vertex.
    EXPECT_EQ(CPoly2D<int>().PtIn(0, 0), 0);
    const CPt2D<int> sq[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    CPoly2D<int> p(sq, 4);
    EXPECT_EQ(p.PtIn(5, 5), 1);
    EXPECT_EQ(p.PtIn(10, 5), 2);
    EXPECT_EQ(p.PtIn(CPt2D<int>(10, 10)), 3);
    EXPECT_EQ(p.PtIn(11, 5), 0);
}

TEST(SIntsec, ConstructionAndOrders)
{
    SIntsec<float> d;
    EXPECT_EQ(d.nObj, 0);
    EXPECT_EQ(d.nRim, -1);
    EXPECT_EQ(d.nEdge, 0);
    EXPECT_EQ(d.pt, CPt2D<float>(0, 0));
    SIntsec<double> r(4, 2, 7, CPt2D<double>(1, 2));
    r.Set(0, 3, CPt2D<double>(5, 6));
    EXPECT_EQ(r.nObj, 4); // the three-argument Set keeps the object index
    EXPECT_EQ(r.nRim, 0);
    EXPECT_EQ(r.nEdge, 3);
    SIntsec<double> s(2, 3, CPt2D<double>(5, -6));
    EXPECT_EQ(s.nObj, 0);
    // CmpX is strict: r and s share x = 5, so neither comes first, while CmpY puts s (y -6) before
    // r (y 6).
    EXPECT_FALSE(SIntsec<double>::CmpX()(r, s));
    EXPECT_FALSE(SIntsec<double>::CmpX()(s, r));
    EXPECT_TRUE(SIntsec<double>::CmpY()(s, r));
    std::vector<SIntsec<int>> v = {
        {0, 0, CPt2D<int>(3, 0)}, {0, 1, CPt2D<int>(-1, 9)}, {0, 2, CPt2D<int>(2, 4)}};
    // Sorting by x gives x values -1, 2, 3, which carry edges 1, 2 and 0.
    std::sort(v.begin(), v.end(), SIntsec<int>::CmpX());
    EXPECT_EQ(v[0].nEdge, 1);
    EXPECT_EQ(v[2].nEdge, 0);
}

} // namespace
