#include <gtest/gtest.h>
#include <vector>

#include "voq/geometry3d/Triangulate3D.h"

using VOQ::CPt3D;

TEST(Triangulate3D, FacesOnEachMainPlane)
{
    struct Case {
        const char* name;
        std::vector<CPt3D<float>> face;
        std::vector<int> want;
    };
    const Case cases[] = {
        // Normal along y: triangulated as (x, z).
        {"xz square", {{0, 3, 0}, {10, 3, 0}, {10, 3, 10}, {0, 3, 10}}, {3, 0, 1, 1, 2, 3}},
        // Normal along x: (y, z), with a straight vertex cut after vertex 0.
        {"yz pentagon", {{5, 0, 0}, {5, 1, 0}, {5, 2, 0}, {5, 2, 2}, {5, 0, 2}}, {4, 0, 1, 1, 2, 3, 3, 4, 1}},
        // Slightly tilted face, normal mostly along z: (x, y).
        {"tilted triangle", {{0, 0, 0}, {4, 0, 1}, {0, 4, 1}}, {0, 1, 2}},
        // Collinear in space: zero area after projection.
        {"line", {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}, {}},
    };
    for (const Case& c : cases) {
        std::vector<int> idx = {7};
        const int n = VOQ::TriangulatePolygon(c.face.data(), static_cast<int>(c.face.size()), &idx);
        EXPECT_EQ(idx, c.want) << c.name;
        EXPECT_EQ(n, static_cast<int>(c.want.size() / 3)) << c.name;
    }
}

TEST(Triangulate3D, FewerThanThreeVerticesLeaveOutputAlone)
{
    const std::vector<CPt3D<float>> two = {{0, 0, 0}, {1, 0, 0}};
    std::vector<int> idx = {1, 2, 3};
    EXPECT_EQ(VOQ::TriangulatePolygon(two.data(), 2, &idx), 0);
    EXPECT_EQ(idx, (std::vector<int>{1, 2, 3}));
}

TEST(Triangulate3D, CornerFormGivesThePointsOfTheIndexForm)
{
    using P = VOQ::CPt3D<float>;
    // A square upright in the x-z plane.
    const P square[4] = {P(0, 1, 0), P(2, 1, 0), P(2, 1, 2), P(0, 1, 2)};
    std::vector<int> idx;
    std::vector<P> corners = {P(9, 9, 9)};
    ASSERT_EQ(VOQ::TriangulatePolygon(square, 4, &idx), 2);
    ASSERT_EQ(VOQ::TriangulatePolygon(square, 4, &corners), 2);
    ASSERT_EQ(corners.size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(corners[i].x, square[idx[i]].x);
        EXPECT_EQ(corners[i].y, square[idx[i]].y);
        EXPECT_EQ(corners[i].z, square[idx[i]].z);
    }
    // Too few points: nothing, and the old content is gone.
    EXPECT_EQ(VOQ::TriangulatePolygon(square, 2, &corners), 0);
    EXPECT_TRUE(corners.empty());
}
