/*
 * Checks the 3D GenArcVertex, which takes a centre, a start point, a point giving the side the arc
 * passes and an end point, and fills a vector of arc vertices. The first test places a half circle
 * at z = 5 and requires it to match the 2D generator point for point. The second tilts the same
 * half circle and checks that it keeps radius 2, stays in the plane of its points, ends at the end
 * point and bulges toward the side point.
 */
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

#include "voq/geometry2d/ArcPath.h"
#include "voq/geometry3d/Arc3D.h"

using namespace VOQ;

namespace {
using PD = CPt3D<double>;
using P2 = CPt2D<double>;
} // namespace

TEST(Arc3D, HorizontalArcMatchesThe2DGenerator)
{
    // Pre-sized to 3, so the size check shows the output is replaced, not added to.
    std::vector<PD> out(3);
    const int n = GenArcVertex(PD(0, 0, 5), PD(1, 0, 5), PD(0, 1, 5), PD(-1, 0, 5), &out);
    std::vector<P2> flat;
    GenArcVertex(P2(0, 0), P2(1, 0), P2(0, 1), P2(-1, 0), &flat);
    ASSERT_EQ(n, static_cast<int>(flat.size()));
    ASSERT_EQ(out.size(), flat.size());
    ASSERT_GT(n, 2);
    for (size_t i = 0; i < out.size(); ++i) {
        EXPECT_NEAR(out[i].x, flat[i].x, 1e-12);
        EXPECT_NEAR(out[i].y, flat[i].y, 1e-12);
        EXPECT_NEAR(out[i].z, 5.0, 1e-12);
    }
}

TEST(Arc3D, TiltedArcStaysInItsPlane)
{
    // The same half circle in the plane through c spanned by u and v.
    const PD c(1, 2, 3), u(0.6, 0, -0.8), v(0, 1, 0);
    // at(a, b) = c + 2(a u + b v). u and v are orthogonal unit vectors, so points with a² + b² = 1
    // lie on a circle of radius 2 around c.
    auto at = [&](double a, double b) {
        return PD(c.x + 2 * (a * u.x + b * v.x), c.y + 2 * (a * u.y + b * v.y),
                  c.z + 2 * (a * u.z + b * v.z));
    };
    std::vector<PD> out;
    const int n = GenArcVertex(c, at(1, 0), at(0, 1), at(-1, 0), &out);
    ASSERT_GT(n, 2);
    const PD normal(0.8, 0, 0.6); // u x v
    for (const PD& p : out) {
        const PD d(p.x - c.x, p.y - c.y, p.z - c.z);
        EXPECT_NEAR(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z), 2.0, 1e-9);
        // A zero dot product with u x v means the point lies in the plane of the arc.
        EXPECT_NEAR(d.x * normal.x + d.y * normal.y + d.z * normal.z, 0.0, 1e-9);
    }
    const PD end = at(-1, 0);
    EXPECT_NEAR(out.back().x, end.x, 1e-9);
    EXPECT_NEAR(out.back().y, end.y, 1e-9);
    EXPECT_NEAR(out.back().z, end.z, 1e-9);
    // It passes on the side of the side point (b > 0).
    const PD& mid = out[out.size() / 2];
    EXPECT_GT((mid.x - c.x) * v.x + (mid.y - c.y) * v.y + (mid.z - c.z) * v.z, 0);
}
