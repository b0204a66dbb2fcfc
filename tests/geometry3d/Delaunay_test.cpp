/*
 * Checks DelaunayTriangulation on small 2D point sets: the triangle count it returns and the index
 * triples it writes, for collinear, too few, cocircular and general inputs.
 */
#include <gtest/gtest.h>
#include <vector>

#include "voq/geometry3d/Delaunay.h"

using namespace VOQ;

namespace {

using VI = std::vector<int>;

TEST(DelaunayTriangulation, Cases)
{
    VI tri;
    const CPt2D<int> line3[] = {{0, 0}, {1, 0}, {2, 0}};
    // Three collinear points still yield one triangle (0, 1, 2), while four collinear points yield
    // none.
    EXPECT_EQ(DelaunayTriangulation(line3, 3, &tri), 1);
    EXPECT_EQ(tri, (VI{0, 1, 2}));
    EXPECT_EQ(DelaunayTriangulation(line3, 2, &tri), 0);
    EXPECT_TRUE(tri.empty());
    const CPt2D<int> sq[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    EXPECT_EQ(DelaunayTriangulation(sq, 4, &tri), 2);
    const CPt2D<int> line4[] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}};
    EXPECT_EQ(DelaunayTriangulation(line4, 4, &tri), 0);
    const CPt2D<int> circ[] = {{5, 0}, {0, 5}, {-5, 0}, {0, -5}, {3, 4}};
    // All five points lie on the circle of radius 5 (3² + 4² = 25), and this input yields 0.
    EXPECT_EQ(DelaunayTriangulation(circ, 5, &tri), 0);
    // A square with its centre: four triangles around the centre, each
    // with a negative cross product.
    const CPt2D<float> sc[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {5, 5}};
    ASSERT_EQ(DelaunayTriangulation(sc, 5, &tri), 4);
    for (int f = 0; f < 4; ++f) {
        const CPt2D<float>&a = sc[tri[3 * f]], &b = sc[tri[3 * f + 1]], &c = sc[tri[3 * f + 2]];
        // Each triangle's cross product must be negative, so all four share one winding.
        EXPECT_LT((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x), 0);
        EXPECT_TRUE(tri[3 * f] == 4 || tri[3 * f + 1] == 4 || tri[3 * f + 2] == 4);
    }
}

} // namespace
