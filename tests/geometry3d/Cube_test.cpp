/*
 * Checks the axis-aligned box template CCube in int and float: intersection and union, half-open
 * point containment, size and centre queries, construction from points or a CRect, in-place moves,
 * rescaling, matrix rotation, splitting a box around a hole, and the twelve outward triangles of
 * its surface. Each box is given by six coordinates, the low corner and then the high corner.
 */
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

#include "voq/geometry2d/Rect.h"
#include "voq/geometry3d/Cube.h"
#include "voq/geometry3d/Vector3D.h"

using namespace VOQ;

namespace {
const double kPi = 3.14159265358979323846;
}

TEST(Cube, IntersectionAndUnion)
{
    // The overlap takes the larger of each pair of lows and the smaller of each pair of highs, so
    // [0,10] and [5,20] on every axis give [5,10].
    EXPECT_EQ(CCube<int>(0, 0, 0, 10, 10, 10) & CCube<int>(5, 5, 5, 20, 20, 20),
              CCube<int>(5, 5, 5, 10, 10, 10));
    // For disjoint boxes the same rule gives low 2 above high 1 on each axis, and that inverted
    // box is kept as it is rather than zeroed.
    const CCube<int> disjoint = CCube<int>(0, 0, 0, 1, 1, 1) & CCube<int>(2, 2, 2, 3, 3, 3);
    EXPECT_EQ(disjoint, CCube<int>(2, 2, 2, 1, 1, 1));
    EXPECT_TRUE(disjoint.IsEmpty());

    // A default box acts as an empty accumulator: the first union returns the other operand
    // unchanged.
    CCube<float> acc;
    acc |= CCube<float>(1, 2, 3, 4, 5, 6);
    EXPECT_EQ(acc, CCube<float>(1, 2, 3, 4, 5, 6));
    acc |= CCube<float>(0, 0, 0, 9, 0, 9); // flat: empty, ignored
    EXPECT_EQ(acc, CCube<float>(1, 2, 3, 4, 5, 6));
    // Union takes the smaller lows (-1, 2, 3) and the larger highs (4, 8, 6).
    acc |= CCube<float>(-1, 3, 3, 2, 8, 4);
    EXPECT_EQ(acc, CCube<float>(-1, 2, 3, 4, 8, 6));
    EXPECT_EQ(CCube<int>() | CCube<int>(), CCube<int>());
}

TEST(Cube, HalfOpenContainment)
{
    // Low faces count as inside and high faces as outside, so x = 2 is out and the int volume is 2
    // * 2 * 2 = 8.
    const CCube<int> bi(0, 0, 0, 2, 2, 2);
    EXPECT_TRUE(bi.PtIn(0, 0, 0));
    EXPECT_TRUE(bi.PtIn(CPt3D<int>(1, 1, 1)));
    EXPECT_FALSE(bi.PtIn(2, 0, 0));
    EXPECT_EQ(bi.Volume(), 8);
    const CCube<float> bf(0, 0, 0, 1, 1, 1);
    EXPECT_FALSE(bf.PtIn(1, 0.5f, 0.5f));
    EXPECT_TRUE(bf.PtIn(0, 0, 0));
}

TEST(Cube, CenterSizeAndConstructors)
{
    // The int centre -1 is (-3 + 0) / 2 with C++ integer division truncating toward zero, while
    // float keeps -1.5.
    EXPECT_EQ(CCube<int>(-3, 0, 0, 0, 2, 2).Center(), CPt3D<int>(-1, 1, 1));
    EXPECT_EQ(CCube<float>(-3, 0, 0, 0, 2, 2).Center(), CPt3D<float>(-1.5f, 1, 1));
    const CCube<int> b(1, 2, 3, 4, 8, 5);
    // Size is high minus low on each axis: (4-1, 8-2, 5-3) = (3, 6, 2), so MinDim is 2 and MaxDim
    // is 6.
    EXPECT_EQ(b.Size(), CSize3D<int>(3, 6, 2));
    EXPECT_EQ(b.MinDim(), 2);
    EXPECT_EQ(b.MaxDim(), 6);
    EXPECT_EQ(b.RBF(), CPt3D<int>(4, 8, 3));
    EXPECT_EQ(b.LTB(), CPt3D<int>(1, 2, 5));

    // Corners given high-first leave low above high, which is empty; Regularize reorders each
    // axis.
    CCube<int> pq(CPt3D<int>(5, 5, 5), CPt3D<int>(0, 0, 0));
    EXPECT_TRUE(pq.IsEmpty());
    pq.Regularize();
    EXPECT_EQ(pq, CCube<int>(0, 0, 0, 5, 5, 5));

    // The CRect supplies the x and y extents and the two extra values the z range 7 to 9.
    EXPECT_EQ(CCube<int>(CRect<int>(1, 2, 3, 4), 7, 9), CCube<int>(1, 2, 7, 3, 4, 9));

    CCube<int> g(0, 0, 0, 4, 4, 4);
    g.Inflate(1, 2, 3);
    EXPECT_EQ(g, CCube<int>(-1, -2, -3, 5, 6, 7));
    // The first three values raise the lows and the last three lower the highs, so only the lows
    // move back.
    g.Deflate(1, 2, 3, 0, 0, 0);
    EXPECT_EQ(g, CCube<int>(0, 0, 0, 5, 6, 7));
    g.Offset(CPt3D<int>(1, -1, 2));
    EXPECT_EQ(g, CCube<int>(1, -1, 2, 6, 5, 9));
}

TEST(Cube, RescaleAndRotate)
{
    CCube<int> b(1, 0, 0, 3, 1, 1);
    // Scaling x by -1 about the origin maps 1..3 to -3..-1, and the result stays ordered low to
    // high.
    b.Rescale(-1, 1, 1, CPt3D<int>(0, 0, 0));
    EXPECT_EQ(b, CCube<int>(-3, 0, 0, -1, 1, 1));

    float m[9];
    // The expected box is a quarter turn about z, (x, y) to (-y, x): x 1..3 and y -1..1 become y
    // 1..3 and x -1..1, z unchanged.
    RotationMat<float>(0, 0, kPi / 2, m);
    double md[9];
    for (int i = 0; i < 9; ++i) md[i] = m[i];
    CCube<float> f(1, -1, 0, 3, 1, 2);
    f.Rotate(md, CPt3D<float>(0, 0, 0));
    const float want[6] = {-1, 1, 0, 1, 3, 2};
    float got[6];
    f.GetCoord(got);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(got[i], want[i], 1e-6) << i;
}

TEST(Cube, Partition)
{
    const CCube<int> a(0, 0, 0, 10, 10, 10);
    // The vector starts with three elements, and the expectations show that Partition replaces its
    // contents.
    std::vector<CCube<int>> out(3);
    // The six pieces cover the box minus the hole: below and above the hole on x, then y, then z,
    // each spanning the whole box on the other two axes.
    EXPECT_EQ(a.Partition(CCube<int>(2, 2, 2, 8, 8, 8), &out), 6);
    const std::vector<CCube<int>> six = {
        {0, 0, 0, 2, 10, 10},  {8, 0, 0, 10, 10, 10}, {0, 0, 0, 10, 2, 10},
        {0, 8, 0, 10, 10, 10}, {0, 0, 0, 10, 10, 2},  {0, 0, 8, 10, 10, 10},
    };
    EXPECT_EQ(out, six);

    EXPECT_EQ(a.Partition(CCube<int>(-1, -1, -1, 10, 11, 12), &out), 0);
    EXPECT_TRUE(out.empty());
    // Returns -1 when the boxes only touch at x = 10, 0 when the second box covers the first,
    // otherwise the piece count.
    EXPECT_EQ(a.Partition(CCube<int>(10, 0, 0, 20, 10, 10), &out), -1); // touching only
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(a.Partition(CCube<int>(5, -1, -1, 20, 20, 20), &out), 1);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], CCube<int>(0, 0, 0, 5, 10, 10));
}

TEST(Cube, TrianglesPointOutward)
{
    const CCube<float> b(0, 0, 0, 1, 1, 1);
    float t[108];
    b.GetTri(t);
    const float first[9] = {0, 0, 0, 0, 0, 1, 0, 1, 0};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(t[i], first[i]);
    const CPt3D<float> c = b.Center();
    for (int k = 0; k < 12; ++k) {
        const float* v = t + 9 * k;
        const CPt3D<float> a(v[0], v[1], v[2]), p(v[3], v[4], v[5]), q(v[6], v[7], v[8]);
        const CPt3D<float> n = CrossProduct(p - a, q - a);
        // Every corner lies on its face, so the centre sits behind it.
        EXPECT_GT(DotProduct(n, a - c), 0) << "triangle " << k;
        EXPECT_FLOAT_EQ(static_cast<float>(n.Norm()), 1.0f);
    }
}
