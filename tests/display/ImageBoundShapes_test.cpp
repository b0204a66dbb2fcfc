// A new image clears the overlay but keeps the shapes that measure it.
#include <gtest/gtest.h>
#include <typeinfo>

#include "voq/display/DispMgr.h"
#include "voq/shape/Detector.h"
#include "voq/shape/PtLnStat.h"
#include "voq/shape/RectStat.h"
#include "voq/shape/RegPyDisp.h"

using namespace VOQ;

TEST(DispMgr, ClearKeepsExactlyTheImageBoundShapes)
{
    const SColor c(1, 2, 3);
    CDispMgr m;
    m.AddRect(CRect<double>(0, 0, 1, 1), c, true);
    m.Add(new CLineStat(nullptr, CLine2D<double>(0, 0, 5, 5), c));
    m.Add(new CRegPyDisp(nullptr, 0, c));
    m.Add(new CPtLnStat(static_cast<const CImg3D<unsigned char>*>(nullptr), CPt2D<int>(1, 1), c));
    m.Add(new CRectStat(nullptr, CRect<int>(0, 0, 4, 4), c, CRectStat::RS_STAT));
    m.Add(new CCircleDisp(CCircle<double>(5, 5, 2), c, true));
    m.Add(new CLineDet(nullptr, CRect<int>(0, 0, 10, 10), c));
    m.Add(new CCircleDet(nullptr, CCircle<double>(5, 5, 3), c));
    ASSERT_EQ(m.Count(), 8);
    // Copies leave them out: they belong to the image of their own manager.
    const CDispMgr copy(m);
    EXPECT_EQ(copy.Count(), 3);
    m.Clear(-3);
    ASSERT_EQ(m.Count(), 5);
    EXPECT_EQ(typeid(*m.GetPtr(0)), typeid(CLineStat));
    EXPECT_EQ(typeid(*m.GetPtr(1)), typeid(CPtLnStat));
    EXPECT_EQ(typeid(*m.GetPtr(2)), typeid(CRectStat));
    EXPECT_EQ(typeid(*m.GetPtr(3)), typeid(CLineDet));
    EXPECT_EQ(typeid(*m.GetPtr(4)), typeid(CCircleDet));
}
