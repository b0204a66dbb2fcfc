/*
 * Tests CMeshSpring, which slices a soup across z and chains the sections into rising spring
 * strips. Each strip is a CRing3D with an outer rim and at most one inner rim. Gen fills the
 * springs and, per spring, one pair of point counts per turn: x for the outer rim and y for the
 * inner. The tests check turn heights, the start of a new spring when a section is too small,
 * refused settings, the height lift that RingToSpr applies, and which loops GenIRim keeps.
 */
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

#include "fabrication/SliceTestUtil.h"
#include "voq/fabrication/MeshSpring.h"
#include "voq/region2d/Area2.h"

using VOQ::CMeshSpring;
using VOQ::CPt2D;
using VOQ::CPt3D;
using VOQ::CRing2D;
using VOQ::CRing3D;

namespace {

using Spring = CMeshSpring<float>;

TEST(MeshSpring, ConeChainsIntoOneSpring)
{
    const auto soup = slicetest::ConeSoup(48, 50, 50, 50, 100);
    Spring m(soup.data(), static_cast<int>(soup.size()));
    std::vector<CRing3D<float>> springs;
    std::vector<std::vector<CPt2D<int>>> turns;
    ASSERT_TRUE(m.Gen(1, 3, 5, 5, &springs, &turns));
    ASSERT_EQ(springs.size(), 1u);
    ASSERT_EQ(turns.size(), 1u);
    ASSERT_EQ(turns[0].size(), 9u); // planes at 10 .. 90
    const auto& outer = springs[0].ORim();
    ASSERT_EQ(springs[0].CountIRim(), 1);
    size_t at = 0, inner = 0;
    for (size_t k = 0; k < turns[0].size(); ++k) {
        const int n = turns[0][k].x;
        ASSERT_GT(n, 0);
        // turns[k].x counts turn k's outer-rim points; the turns tile the outer rim end to end
        // without overlap.
        ASSERT_LE(at + static_cast<size_t>(n), outer.size());
        // Each turn rises by the pitch; its end is the next turn's start.
        EXPECT_NEAR(outer[at].z, 10.0 * (k + 1), 1e-3) << k;
        EXPECT_NEAR(outer[at + static_cast<size_t>(n) - 1].z, 10.0 * (k + 2), 1e-3) << k;
        at += static_cast<size_t>(n);
        // The y counts of the turns add up to the inner rim's size.
        inner += static_cast<size_t>(turns[0][k].y);
    }
    EXPECT_EQ(at, outer.size());
    EXPECT_EQ(inner, springs[0].IRim(0).size());
}

TEST(MeshSpring, BandTooNarrowForTheOffsetStartsItsOwnSpring)
{
    const auto soup = slicetest::ConeSoup(48, 50, 50, 50, 100);
    Spring m(soup.data(), static_cast<int>(soup.size()));
    std::vector<CRing3D<float>> springs;
    std::vector<std::vector<CPt2D<int>>> turns;
    // At z = 90 the section has radius 5: no room for a strip 6 wide.
    ASSERT_TRUE(m.Gen(1, 6, 5, 5, &springs, &turns));
    ASSERT_EQ(springs.size(), 2u);
    // Turns up to z = 80 stay in the first spring. The plane at 90 starts a second spring with one
    // turn and no inner rim.
    EXPECT_EQ(turns[0].size(), 8u);
    ASSERT_EQ(turns[1].size(), 1u);
    EXPECT_EQ(turns[1][0].y, 0);
    EXPECT_EQ(springs[1].CountIRim(), 0);
    EXPECT_NEAR(springs[1].ORim().front().z, 90, 1e-3);
}

TEST(MeshSpring, PrismStartsASpringEveryLayer)
{
    const auto soup = slicetest::BoxSoup(0, 0, 0, 100, 100, 100);
    Spring m(soup.data(), static_cast<int>(soup.size()));
    std::vector<CRing3D<float>> springs;
    std::vector<std::vector<CPt2D<int>>> turns;
    ASSERT_TRUE(m.Gen(1, 3, 5, 0, &springs, &turns)); // a gap of 0 is valid
    // A prism's layers never join, so each of the 19 planes becomes its own one-turn spring.
    EXPECT_EQ(springs.size(), 19u);                   // planes at 5 .. 95
    for (const auto& t : turns) EXPECT_EQ(t.size(), 1u);
    // A negative gap is refused and clears both outputs.
    EXPECT_FALSE(m.Gen(1, 3, 5, -1, &springs, &turns));
    EXPECT_TRUE(springs.empty() && turns.empty());
    EXPECT_FALSE(m.Gen(1, 0, 5, 5, &springs, &turns));
    EXPECT_FALSE(m.Gen(0, 3, 5, 5, &springs, &turns));
    EXPECT_FALSE(m.Gen(1, 3, 1e-9, 0, &springs, &turns)); // more layers than an int holds
    EXPECT_TRUE(springs.empty() && turns.empty());
    Spring empty;
    EXPECT_FALSE(empty.Gen(1, 3, 5, 5, &springs, &turns));
}

TEST(MeshSpring, RingToSprLiftsAlongLengthAndKeepsZeroLengthFlat)
{
    Spring m;
    // With scale 2 and these arguments the rim starts at z = 10 and rises in proportion to length
    // travelled: +2 after 10 of the 40 perimeter and +6 after 30.
    m.scale = 2;
    const CPt2D<float> pts[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    CRing2D<float> band(pts, 4);
    CRing3D<float> out;
    m.RingToSpr(band, 5, 3, &out);
    ASSERT_EQ(out.ORim().size(), 4u);
    EXPECT_FLOAT_EQ(out.ORim()[0].z, 10);
    EXPECT_FLOAT_EQ(out.ORim()[1].z, 12);
    EXPECT_FLOAT_EQ(out.ORim()[3].z, 16);
    const CPt2D<float> same[3] = {{1, 1}, {1, 1}, {1, 1}};
    CRing2D<float> dot(same, 3);
    // Coincident points have no length to spread the rise over, so every point stays at the start
    // height.
    m.RingToSpr(dot, 5, 3, &out);
    for (const auto& p : out.ORim()) EXPECT_FLOAT_EQ(p.z, 10);
}

TEST(MeshSpring, GenIRimKeepsClosedLoopsOfMoreThanThreePoints)
{
    const auto soup = slicetest::BoxSoup(0, 0, 0, 100, 100, 100);
    Spring m(soup.data(), static_cast<int>(soup.size()));
    m.scale = 1;
    std::vector<std::vector<CPt3D<float>>> loops = {
        {{0, 0, 5}, {100, 0, 5}, {100, 100, 5}, {0, 100, 5}, {0, 0, 5}},
        {{300, 300, 5}, {350, 300, 5}, {300, 300, 5}},             // closed, 3 points
        {{200, 0, 5}, {300, 0, 5}, {300, 100, 5}, {200, 100, 5}}}; // open
    std::vector<CRing2D<float>> bands;
    m.GenIRim(loops, 10, &bands);
    // Only the closed square of five points survives; it becomes one band with positive signed
    // area and one inner rim.
    ASSERT_EQ(bands.size(), 1u);
    EXPECT_GT(VOQ::Area2<float>(bands[0].ORim().data(), static_cast<int>(bands[0].ORim().size())), 0);
    EXPECT_EQ(bands[0].CountIRim(), 1);
}

} // namespace
