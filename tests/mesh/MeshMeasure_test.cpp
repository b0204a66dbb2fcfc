#include <cmath>
#include <gtest/gtest.h>
#include <vector>

#include "MeshTestUtil.h"
#include "ShapeSoups.h"
#include "voq/geometry2d/Pt2D.h"
#include "voq/mesh/Mesh.h"
#include "voq/mesh/ReduceVertex3D.h"

using meshtest::Mesh;
using meshtest::Pt;
using VOQ::CPt2D;

namespace {

const double kPi = 3.14159265358979323846;

// A fan of triangles over 12 points on the circle of radius 5 about (a, b) in
// the plane of the two kept axes, the dropped axis climbing from point to
// point. axis: 0 keeps (x, y), 1 keeps (x, z), 2 keeps (y, z).
Mesh CircleFan(int axis, float a, float b)
{
    std::vector<Pt> p;
    for (int k = 0; k < 12; ++k) {
        const float u = a + 5 * static_cast<float>(std::cos(k * kPi / 6));
        const float v = b + 5 * static_cast<float>(std::sin(k * kPi / 6));
        const float w = static_cast<float>(k);
        p.push_back(axis == 0 ? Pt(u, v, w) : axis == 1 ? Pt(u, w, v) : Pt(w, u, v));
    }
    std::vector<float> soup;
    for (int k = 1; k + 1 < 12; ++k)
        for (const Pt& q : {p[0], p[k], p[k + 1]}) soup.insert(soup.end(), {q.x, q.y, q.z});
    return Mesh(soup.data(), static_cast<int>(soup.size()));
}

} // namespace

TEST(MeshMeasure, BoundingCirclesIgnoreTheDroppedAxis)
{
    CPt2D<double> c;
    double r = 0;
    ASSERT_TRUE(CircleFan(0, 1, 2).MinBoundingCircleXY(&c, &r));
    EXPECT_NEAR(c.x, 1, 1e-5);
    EXPECT_NEAR(c.y, 2, 1e-5);
    EXPECT_NEAR(r, 5, 1e-5);
    ASSERT_TRUE(CircleFan(1, -3, 4).MinBoundingCircleXZ(&c, &r));
    EXPECT_NEAR(c.x, -3, 1e-5);
    EXPECT_NEAR(c.y, 4, 1e-5);
    EXPECT_NEAR(r, 5, 1e-5);
    ASSERT_TRUE(CircleFan(2, 7, 0).MinBoundingCircleYZ(&c, &r));
    EXPECT_NEAR(c.x, 7, 1e-5);
    EXPECT_NEAR(c.y, 0, 1e-5);
    EXPECT_NEAR(r, 5, 1e-5);

    const auto box = meshtest::BoxSoup(1, 2, 0, 5, 4, 9);
    const Mesh m(box.data(), static_cast<int>(box.size()));
    VOQ::CSize2D<double> size;
    double angle = 0;
    ASSERT_TRUE(m.MinBoundingBoxXY(&c, &size, &angle));
    EXPECT_NEAR(c.x, 3, 1e-9);
    EXPECT_NEAR(c.y, 3, 1e-9);
    EXPECT_NEAR(size.cx * size.cy, 8, 1e-9);

    const Mesh empty;
    c = CPt2D<double>(9, 9);
    r = 9;
    EXPECT_FALSE(empty.MinBoundingCircleXY(&c, &r));
    EXPECT_FALSE(empty.MinBoundingBoxXY(&c, &size, &angle));
    EXPECT_EQ(c.x, 9);
    EXPECT_EQ(r, 9);
}

TEST(MeshMeasure, VertexQualityIsARightAngleOnFlatAreasAndMoreAtConvexCorners)
{
    const auto grid = meshtest::GridSoup(4);
    const Mesh plate(grid.data(), static_cast<int>(grid.size()));
    std::vector<double> q;
    ASSERT_TRUE(plate.CalcVertexQuality(&q));
    ASSERT_EQ(q.size(), static_cast<size_t>(plate.VertexCount()));
    for (double v : q) EXPECT_NEAR(v, kPi / 2, 1e-6);

    const auto box = meshtest::BoxSoup(0, 0, 0, 1, 1, 1);
    const Mesh cube(box.data(), static_cast<int>(box.size()));
    ASSERT_TRUE(cube.CalcVertexQuality(&q));
    ASSERT_EQ(q.size(), 8u);
    for (double v : q) EXPECT_GT(v, kPi / 2 + 0.1);

    // Turned inside out, the same corners are concave.
    Mesh inside(cube);
    inside.Reverse();
    ASSERT_TRUE(inside.CalcVertexQuality(&q));
    for (double v : q) EXPECT_LT(v, kPi / 2 - 0.1);

    q.assign(3, 1.0);
    EXPECT_FALSE(Mesh().CalcVertexQuality(&q));
    EXPECT_TRUE(q.empty());
}

TEST(ReduceVertex3D, RemovesStraightCornersAndSpikes)
{
    struct Case {
        std::vector<Pt> in;
        bool closed;
        double tol;
        std::vector<Pt> want;
    };
    const std::vector<Case> cases = {
        // Open: the ends stay, the straight middle goes.
        {{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, false, 0.01, {{0, 0, 0}, {2, 0, 0}}},
        // Closed and straight: corners go until two points remain.
        {{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, true, 0.01, {{1, 0, 0}, {2, 0, 0}}},
        // A square with a point in the middle of a side loses only that point.
        {{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}},
         true,
         0.0017453292519943296,
         {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}},
        // A spike out and back along one line, and a point equal to its
        // neighbour (angle 0), both go.
        {{{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {4, 9, 1}, {4, 4, 0}, {0, 4, 0}, {0, 4, 0}},
         true,
         0.01,
         {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}}},
        // Fewer than 3 points: untouched.
        {{{0, 0, 0}, {0, 0, 0}}, true, 1.0, {{0, 0, 0}, {0, 0, 0}}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        std::vector<Pt> p = cases[i].in;
        VOQ::ReduceVertex3D<float>(&p, cases[i].closed, cases[i].tol);
        EXPECT_EQ(p, cases[i].want) << "case " << i;
    }
}
