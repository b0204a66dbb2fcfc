#include <gtest/gtest.h>

#include "voq/geometry2d/RectRot.h"

using VOQ::CPt2D;
using VOQ::CRectRot;

TEST(RectRotPtIn, CodesOnAllSides)
{
    const CRectRot<int> r(0, 0, 4, 2, 0);
    struct Case {
        int x, y, code;
    } cases[] = {
        {0, 0, 1}, {2, 0, 2}, {2, 1, 3}, {3, 0, 0}, {-2, 0, 2}, {0, 1, 2}, {0, -1, 2}, {-2, -1, 3}, {0, 2, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(r.PtIn(c.x, c.y), c.code) << c.x << "," << c.y;
    EXPECT_EQ(r.PtIn(CPt2D<int>(1, 0)), 1);
}

TEST(RectRotPtIn, TurnedRectangle)
{
    const double kPi = 3.141592653589793;
    // A 4 x 2 rectangle turned a quarter: 2 wide along x, 4 tall along y.
    const CRectRot<double> q(CPt2D<double>(10, 10), 4, 2, kPi / 2);
    EXPECT_EQ(q.PtIn(10, 11.5), 1);
    EXPECT_EQ(q.PtIn(11.5, 10), 0);
    EXPECT_EQ(q.PtIn(11, 12), 3);
    EXPECT_EQ(q.PtIn(11, 10), 2);

    // Turned by 45 degrees the corners of the unturned box fall outside.
    const CRectRot<float> d(CPt2D<float>(0, 0), 2, 2, kPi / 4);
    EXPECT_EQ(d.PtIn(0.9f, 0.9f), 0);
    EXPECT_EQ(d.PtIn(1.3f, 0), 1);
    EXPECT_EQ(d.PtIn(0, 0), 1);
}
