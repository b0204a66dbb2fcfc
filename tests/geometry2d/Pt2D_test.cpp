#include "voq/geometry2d/Pt2D.h"

#include <gtest/gtest.h>

using VOQ::CPt2D;

TEST(Pt2D, DefaultIsOrigin)
{
    CPt2D<int> p;
    EXPECT_EQ(p, CPt2D<int>(0, 0));
}
