/*
 * Checks two slicers that turn a closed triangle soup, built here by slicetest::BoxSoup, into flat
 * parts. CMeshStar::Gen fills one ring and one integer id pair per region, and the tests probe
 * those rings with PtIn. CMeshFrmCtr::Gen fills sheet rings and their heights. The tests cover
 * plane spacing, section holes, outline shape codes and tabs. Refused settings must make Gen
 * return false and leave both outputs empty. Where admesh is present,
 * slicetest::ExpectClosedSolids extrudes the rings and checks that they form closed solids.
 */
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

#include "fabrication/SliceTestUtil.h"
#include "voq/fabrication/MeshFrmCtr.h"
#include "voq/fabrication/MeshStar.h"
#include "voq/geometry2d/RectRot.h"

using VOQ::CMeshFrmCtr;
using VOQ::CMeshStar;
using VOQ::CPt2D;
using VOQ::CRect;
using VOQ::CRing2D;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Bounding box of one outline; BoundingRect takes a pointer and an int count, so the vector's size
// is narrowed.
CRect<float> RimRect(const std::vector<CPt2D<float>>& r)
{
    return VOQ::BoundingRect<float>(r.data(), static_cast<int>(r.size()));
}

TEST(MeshStar, TwoSlicesNotchedFromOppositeEnds)
{
    const auto soup = slicetest::BoxSoup(0, 0, 0, 100, 100, 100);
    CMeshStar<float> m(soup.data(), static_cast<int>(soup.size()));
    std::vector<CRing2D<float>> regions;
    std::vector<CPt2D<int>> ids;
    // The first argument is the slice count, since two regions come back; the centre (50, 50) lies
    // at the middle of the 100 box section.
    ASSERT_TRUE(m.Gen(2, 0, 1, 3, 0.5, CPt2D<double>(50, 50), &regions, &ids));
    ASSERT_EQ(regions.size(), 2u);
    EXPECT_EQ(ids[0], CPt2D<int>(0, 0));
    EXPECT_EQ(ids[1], CPt2D<int>(1, 0));
    // The hub range equals the box's full extent, 0 to 100.
    EXPECT_FLOAT_EQ(m.hubMin, 0);
    EXPECT_FLOAT_EQ(m.hubMax, 100);
    // Notch u in [49, 51]: slice 0 from v = 50.5 up, slice 1 from 49.5 down.
    const struct {
        int slice;
        float u, v;
        int in;
    } probes[] = {{0, 50, 75, 0},    {0, 50, 50, 1}, {0, 48.9f, 75, 1}, {0, 51.1f, 75, 1}, {0, 50, 50.4f, 1},
                  {0, 50, 50.6f, 0}, {1, 50, 25, 0}, {1, 50, 50, 1},    {1, 50, 49.6f, 1}, {1, 50, 49.4f, 0}};
    // Only a PtIn result of 1 counts as inside. Points 48.9 and 51.1 fall just beside the notch
    // and stay in; 50.4 on slice 0 lies below where its notch starts, while 50.6 lies past it.
    for (const auto& p : probes)
        EXPECT_EQ(regions[static_cast<size_t>(p.slice)].PtIn(p.u, p.v) == 1, p.in == 1)
            << p.slice << " " << p.u << " " << p.v;
    // Extruded at 3, the same value given as Gen's fourth argument.
    slicetest::ExpectClosedSolids(regions, 3, "star");
}

TEST(MeshStar, MiddleSliceKeepsMiddleThirdAndInvalidSettings)
{
    const auto soup = slicetest::BoxSoup(0, 0, 0, 90, 90, 90);
    CMeshStar<float> m(soup.data(), static_cast<int>(soup.size()));
    std::vector<CRing2D<float>> regions;
    std::vector<CPt2D<int>> ids;
    // With a 90 box and three slices, the thirds meet at 30 and 60, so only points between those
    // bounds lie in slice 1.
    ASSERT_TRUE(m.Gen(3, 0, 1, 3, 0, CPt2D<double>(45, 45), &regions, &ids));
    ASSERT_EQ(regions.size(), 3u);
    // Slice 1 keeps the band only between 30 and 60.
    EXPECT_NE(regions[1].PtIn(45, 45), 0);
    EXPECT_EQ(regions[1].PtIn(45, 15), 0);
    EXPECT_EQ(regions[1].PtIn(45, 75), 0);
    // A single slice is refused, and both outputs are emptied even though they held the previous
    // result.
    EXPECT_FALSE(m.Gen(1, 0, 1, 3, 0, CPt2D<double>(45, 45), &regions, &ids));
    EXPECT_TRUE(regions.empty() && ids.empty());
    // A zero fourth argument, and on the next line a zero third argument, are refused as well.
    EXPECT_FALSE(m.Gen(2, 0, 1, 0, 0, CPt2D<double>(45, 45), &regions, &ids));
    EXPECT_FALSE(m.Gen(2, 0, 0, 3, 0, CPt2D<double>(45, 45), &regions, &ids));
}

TEST(MeshStar, IslandAwayFromTheAxisIsDropped)
{
    // The main box and the island share y 40..60, but the island lies at x 150..170, well clear of
    // the centre (50, 50).
    auto soup = slicetest::BoxSoup(0, 40, 0, 100, 60, 100);
    const auto island = slicetest::BoxSoup(150, 40, 0, 170, 60, 100);
    soup.insert(soup.end(), island.begin(), island.end());
    CMeshStar<float> m(soup.data(), static_cast<int>(soup.size()));
    std::vector<CRing2D<float>> regions;
    std::vector<CPt2D<int>> ids;
    ASSERT_TRUE(m.Gen(2, 0, 1, 3, 0, CPt2D<double>(50, 50), &regions, &ids));
    // No outline reaches past x 101, so nothing from the island survives.
    for (const auto& r : regions) EXPECT_LT(RimRect(r.ORim()).right, 101);
    // The last region still belongs to slice 1, so no extra part was added for the island.
    EXPECT_EQ(ids.back().x, 1);
}

// Holds CMeshFrmCtr::Gen's two outputs, which are matched by index: sheet k lies at height k.
struct SFrameOut {
    std::vector<CRing2D<float>> sheets;
    std::vector<float> heights;
};

TEST(MeshFrmCtr, RectangleSheetsWithSectionHoles)
{
    const auto soup = slicetest::BoxSoup(0, 0, 0, 100, 100, 100);
    CMeshFrmCtr<float> m(soup.data(), static_cast<int>(soup.size()));
    SFrameOut o;
    // Four planes 30 apart span 90 of the 100 box, which leaves (100 - 90) / 2 = 5 at each end,
    // hence heights 5, 35, 65, 95.
    ASSERT_TRUE(m.Gen(2, 1, 30, 1, 0, 0, 0, &o.sheets, &o.heights));
    ASSERT_EQ(o.sheets.size(), 4u);
    const float expect[4] = {5, 35, 65, 95};
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(o.heights[k], expect[k]);
        const CRect<float> rc = RimRect(o.sheets[k].ORim());
        EXPECT_EQ(o.sheets[k].ORim().size(), 4u);
        EXPECT_FLOAT_EQ(rc.left, 0);
        EXPECT_FLOAT_EQ(rc.right, 100);
        // Closed section loops lose their repeated end.
        ASSERT_EQ(o.sheets[k].CountIRim(), 1);
        const auto& hole = o.sheets[k].IRim(0);
        EXPECT_EQ(hole.size(), 8u); // four corners and four face diagonals
        EXPECT_NE(hole.front(), hole.back());
    }
    // Below one thickness: one sheet through the middle.
    ASSERT_TRUE(m.Gen(2, 1, 300, 1, 5, 0, 0, &o.sheets, &o.heights));
    ASSERT_EQ(o.sheets.size(), 1u);
    EXPECT_FLOAT_EQ(o.heights[0], 50);
    EXPECT_FLOAT_EQ(RimRect(o.sheets[0].ORim()).left, -5);
    // A negative fifth argument is refused and clears outputs that were just filled.
    EXPECT_FALSE(m.Gen(2, 1, 30, 1, -1, 0, 0, &o.sheets, &o.heights));
    EXPECT_TRUE(o.sheets.empty() && o.heights.empty());
    EXPECT_FALSE(m.Gen(2, 0, 30, 1, 0, 0, 0, &o.sheets, &o.heights));
    // More planes than an int holds.
    EXPECT_FALSE(m.Gen(2, 1, 1e-9, 1, 0, 0, 0, &o.sheets, &o.heights));
    EXPECT_TRUE(o.sheets.empty() && o.heights.empty());
}

TEST(MeshFrmCtr, ShapeCodes)
{
    const auto soup = slicetest::BoxSoup(0, 0, 0, 100, 100, 100);
    CMeshFrmCtr<float> m(soup.data(), static_cast<int>(soup.size()));
    SFrameOut o;
    // The half-diagonal of the 100 square section about its centre, about 70.71.
    const double r = 50 * std::sqrt(2.0);
    // Code 2: a square with sides parallel to the axes, touching the circle
    // of radius R.
    ASSERT_TRUE(m.Gen(2, 1, 30, 2, 0, 0, 0, &o.sheets, &o.heights));
    const auto& sq = o.sheets[0].ORim();
    ASSERT_EQ(sq.size(), 4u);
    for (const auto& p : sq) {
        EXPECT_NEAR(std::fabs(p.x - 50), r, 1e-3);
        EXPECT_NEAR(std::fabs(p.y - 50), r, 1e-3);
    }
    // Code 5: an octagon with a flat top (two corners share the least y).
    ASSERT_TRUE(m.Gen(2, 1, 30, 5, 0, 0, 0, &o.sheets, &o.heights));
    auto oct = o.sheets[0].ORim();
    ASSERT_EQ(oct.size(), 8u);
    std::sort(oct.begin(), oct.end(), [](const auto& a, const auto& b) { return a.y < b.y; });
    EXPECT_NEAR(oct[0].y, oct[1].y, 1e-3);
    EXPECT_NEAR(oct[0].y, 50 - r, 1e-3);
    // Codes beyond the range are clamped.
    ASSERT_TRUE(m.Gen(2, 1, 30, 9, 0, 0, 0, &o.sheets, &o.heights));
    EXPECT_EQ(o.sheets[0].ORim().size(), 360u);
    ASSERT_TRUE(m.Gen(2, 1, 30, -3, 0, 0, 0, &o.sheets, &o.heights));
    EXPECT_EQ(o.sheets[0].ORim().size(), 3u);
    // Only the last sheets, the triangles, are extruded here.
    slicetest::ExpectClosedSolids(o.sheets, 30, "frame_triangle");
}

TEST(MeshFrmCtr, TabAddedOrDropped)
{
    const auto soup = slicetest::BoxSoup(0, 1000, 0, 100, 1100, 100);
    CMeshFrmCtr<float> m(soup.data(), static_cast<int>(soup.size()));
    SFrameOut o;
    // The box sits at y 1000..1100, so a tab on the low y side shows in the outline's top value;
    // the last two arguments are 20 and 10.
    ASSERT_TRUE(m.Gen(2, 1, 30, 1, 0, 20, 10, &o.sheets, &o.heights));
    const auto& tab = o.sheets[0].ORim();
    ASSERT_EQ(tab.size(), 8u);
    const CRect<float> rc = RimRect(tab);
    // The tab's edge is 10 beyond y 999.
    EXPECT_FLOAT_EQ(rc.top, 1000 - 1 - 10);
    EXPECT_FLOAT_EQ(rc.left, 0);
    // The tab's outer corners, 20 apart and centred on x 50, each appear exactly once.
    EXPECT_EQ(std::count(tab.begin(), tab.end(), CPt2D<float>(40, 989)), 1);
    EXPECT_EQ(std::count(tab.begin(), tab.end(), CPt2D<float>(60, 989)), 1);
    slicetest::ExpectClosedSolids(o.sheets, 30, "frame_tab");
    // A tab so low that its base points fall on the outline's top edge does
    // not reach the hull's corners and is left out.
    ASSERT_TRUE(m.Gen(2, 1, 30, 1, 0, 20, 1e-5, &o.sheets, &o.heights));
    EXPECT_EQ(o.sheets[0].ORim().size(), 4u);
}

} // namespace
