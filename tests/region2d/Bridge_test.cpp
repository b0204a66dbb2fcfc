/*
 * Tests of CBridge, which joins separate 2D regions (rings with an outer rim and optional inner
 * rims) by narrow strips of width w. Gen(&regions, w, L) scans for candidate strips and applies
 * those no longer than L, merging the regions in the vector in place; a later ScanForBridge call
 * rescans the current regions and Candidates shows what it found. NormalToEdge is tested on its
 * own: it turns a strip's four end points to meet two edges. The last test extrudes merged results
 * to STL and checks them with the external tools admesh and assimp.
 */
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "support/TempPath.h"
#include "voq/geometry3d/RingSTL.h"
#include "voq/region2d/Bridge.h"

namespace {

using VOQ::CBridge;
using VOQ::CPt2D;
using VOQ::CRing2D;
using Rim = std::vector<CPt2D<double>>;

// Axis-aligned rectangle from left, top, right and bottom, with corners in the order (l,t), (r,t),
// (r,b), (l,b).
CRing2D<double> Square(double l, double t, double r, double b)
{
    Rim v = {{l, t}, {r, t}, {r, b}, {l, b}};
    return CRing2D<double>(v);
}

// The two 10 x 10 squares 4 apart side by side.
std::vector<CRing2D<double>> TwoSquares() { return {Square(0, 0, 10, 10), Square(14, 0, 24, 10)}; }

// The squares face each other across the gap x = 10..14 over the shared height 0..10. L = 3 is
// below the gap's length of 4, so Gen applies nothing and the rescan yields three horizontal
// candidates; the third scores best and spans y 4.5..5.5, a width-1 strip centred on y = 5.
TEST(Bridge, TwoSquaresGiveThreeHorizontalCandidatesBestAtTheMiddle)
{
    std::vector<CRing2D<double>> regions = TwoSquares();
    CBridge<double> scan;
    // L below every candidate's length: the scan runs, nothing is applied, and
    // a second scan shows the candidates it found.
    scan.Gen(&regions, 1, 3);
    ASSERT_EQ(regions.size(), 2u);
    // Region 0's rim is unchanged, which shows that no candidate was applied.
    EXPECT_EQ(regions[0].ORim(), TwoSquares()[0].ORim());
    EXPECT_EQ(scan.ScanForBridge(), 3);
    const auto& c = scan.Candidates();
    ASSERT_EQ(c.size(), 3u);
    EXPECT_DOUBLE_EQ(c[2].q, 2.5);
    EXPECT_DOUBLE_EQ(c[2].x[0].pt.y, 4.5);
    EXPECT_DOUBLE_EQ(c[2].x[1].pt.y, 5.5);
    // The other two candidates share one score, 10 / 5.6 or about 1.79, which is lower than the
    // middle one's 2.5.
    EXPECT_NEAR(c[0].q, 10.0 / (4 * 1.4), 1e-12);
    EXPECT_NEAR(c[1].q, 10.0 / (4 * 1.4), 1e-12);
    for (const auto& b : c) {
        EXPECT_DOUBLE_EQ(b.LenOfLongSide(), 4);
        // On every candidate x[0] lies on object 0 at x = 10 and x[2] on object 1 at x = 14, the
        // two sides of the gap.
        EXPECT_EQ(b.x[0].nObj, 0);
        EXPECT_EQ(b.x[2].nObj, 1);
        EXPECT_EQ(b.x[0].pt.x, 10);
        EXPECT_EQ(b.x[2].pt.x, 14);
    }
}

TEST(Bridge, TwoSquaresJoinIntoOneRegionWithTheTwelvePointRim)
{
    std::vector<CRing2D<double>> regions = TwoSquares();
    CBridge<double> br;
    // L = 4 admits the 4-long middle strip, so the two squares become one region.
    EXPECT_EQ(br.Gen(&regions, 1, 4), 0);
    ASSERT_EQ(regions.size(), 1u);
    // Traced from the strip corner (10,4.5): down and around the left square to (10,5.5), across
    // the strip's top to (14,5.5), around the right square to (14,4.5), and back along the strip's
    // bottom. That gives 4 + 4 corners plus the 4 strip ends.
    const Rim expect = {{10, 4.5}, {10, 0},  {0, 0},   {0, 10}, {10, 10}, {10, 5.5},
                        {14, 5.5}, {14, 10}, {24, 10}, {24, 0}, {14, 0},  {14, 4.5}};
    EXPECT_EQ(regions[0].ORim(), expect);
    EXPECT_EQ(regions[0].CountIRim(), 0);
    // Once a strip has been applied, the candidate list is empty.
    EXPECT_TRUE(br.Candidates().empty());
}

TEST(Bridge, NothingChangesWithoutUsableInput)
{
    // Each case has a zero, negative or NaN width or limit. All of them must return 0 and leave
    // both squares as they were.
    struct Case {
        double w, L;
    } cases[] = {{0, 10}, {-1, 10}, {1, 0}, {1, -2}, {NAN, 10}, {1, NAN}};
    for (const Case& k : cases) {
        std::vector<CRing2D<double>> regions = TwoSquares();
        CBridge<double> br;
        EXPECT_EQ(br.Gen(&regions, k.w, k.L), 0);
        ASSERT_EQ(regions.size(), 2u);
        EXPECT_EQ(regions[0].ORim(), TwoSquares()[0].ORim());
        EXPECT_EQ(regions[1].ORim(), TwoSquares()[1].ORim());
    }
    std::vector<CRing2D<double>> none;
    CBridge<double> br;
    // An empty region vector is also a plain 0 with nothing added.
    EXPECT_EQ(br.Gen(&none, 1, 10), 0);
    EXPECT_TRUE(none.empty());
}

TEST(Bridge, NarrowExtentStopsTheScan)
{
    // Overall height 4w: no line pair fits, even though the squares are close.
    std::vector<CRing2D<double>> regions = {Square(0, 0, 10, 4), Square(12, 0, 22, 4)};
    CBridge<double> br;
    br.Gen(&regions, 1, 100);
    EXPECT_EQ(regions.size(), 2u);
    EXPECT_EQ(br.ScanForBridge(), 0);
}

// A lone region with a hole has nothing to bridge to: both rims survive unchanged and no candidate
// is found.
TEST(Bridge, OneRegionWithAHoleStaysAsItIs)
{
    CRing2D<double> frame = Square(0, 0, 30, 30);
    frame.AddIRim(Rim{{10, 10}, {10, 20}, {20, 20}, {20, 10}});
    std::vector<CRing2D<double>> regions = {frame};
    CBridge<double> br;
    br.Gen(&regions, 1, 100);
    ASSERT_EQ(regions.size(), 1u);
    EXPECT_EQ(regions[0].ORim(), frame.ORim());
    EXPECT_EQ(regions[0].AllIRim(), frame.AllIRim());
    EXPECT_EQ(br.ScanForBridge(), 0);
}

TEST(Bridge, AnIslandInAHoleIsHeldByExactlyOneBridge)
{
    CRing2D<double> frame = Square(0, 0, 40, 40);
    frame.AddIRim(Rim{{10, 10}, {10, 30}, {30, 30}, {30, 10}});
    CRing2D<double> island = Square(16, 16, 24, 24);
    std::vector<CRing2D<double>> regions = {frame, island};
    CBridge<double> br;
    br.Gen(&regions, 1, 100);
    ASSERT_EQ(regions.size(), 1u);
    // The hole and the island became one rim: the hole rim with a strip to the
    // island and around it, 4 + 4 vertices plus the strip's four ends.
    ASSERT_EQ(regions[0].CountIRim(), 1);
    EXPECT_EQ(regions[0].IRim(0).size(), 12u);
    EXPECT_EQ(regions[0].ORim(), frame.ORim());
}

// With L = 0.5 nothing is applied. The rescan's candidates are counted by direction: from rim 0 of
// the frame to the island, and from the island back to rim 0. The test expects both directions and
// equal counts.
TEST(Bridge, CandidatesOnBothSidesOfAnIsland)
{
    CRing2D<double> frame = Square(0, 0, 40, 40);
    frame.AddIRim(Rim{{10, 10}, {10, 30}, {30, 30}, {30, 10}});
    std::vector<CRing2D<double>> regions = {frame, Square(16, 16, 24, 24)};
    CBridge<double> br;
    br.Gen(&regions, 1, 0.5); // every candidate too long: only the scan shows
    ASSERT_EQ(regions.size(), 2u);
    EXPECT_GT(br.ScanForBridge(), 0);
    int left = 0, right = 0;
    for (const auto& c : br.Candidates()) {
        if (c.x[0].nObj == 0 && c.x[0].nRim == 0 && c.x[2].nObj == 1) ++left;
        if (c.x[0].nObj == 1 && c.x[2].nObj == 0 && c.x[2].nRim == 0) ++right;
    }
    EXPECT_GT(left, 0);
    EXPECT_EQ(left, right);
}

TEST(Bridge, ATinyWidthAgainstALargeExtentEndsWithNoCandidate)
{
    // Width 1e-3 against an extent of 2e9: the scan is expected to end with no candidate and no
    // merge.
    std::vector<CRing2D<double>> regions = {Square(0, 0, 1e9, 1e9), Square(1e9 + 4, 0, 2e9, 1e9)};
    CBridge<double> br;
    br.Gen(&regions, 1e-3, 10);
    EXPECT_EQ(regions.size(), 2u);
    EXPECT_EQ(br.ScanForBridge(), 0);
}

TEST(Bridge, StripsTurnToMeetEdgesLeaningTheSameWay)
{
    using VOQ::CLine2D;
    using VOQ::SIntsec;
    // The last argument is four intersection records. The test checks r[0] against e1 and r[2]
    // against e2, so the first pair ends on e1 and the second pair on e2.
    CBridge<double> br;
    // Horizontal strip from x = 14.5 to 18.5 between two parallel edges along
    // (1, 1): they lean 45 degrees from the strip's normal.
    const CLine2D<double> e1({10, 0}, {20, 10}), e2({14, 0}, {24, 10});
    SIntsec<double> r[4] = {
        {0, -1, 1, {14.5, 4.5}}, {0, -1, 1, {15.5, 5.5}}, {1, -1, 3, {18.5, 4.5}}, {1, -1, 3, {19.5, 5.5}}};
    br.NormalToEdge(true, e1, e2, r);
    // Both long sides now run along (1, -1), square to the edges, and end on them.
    for (int s = 0; s < 2; ++s) {
        const CPt2D<double> d = r[s + 2].pt - r[s].pt;
        // A zero d.x + d.y means the long side runs along (1, -1), square to edges along (1, 1).
        EXPECT_NEAR(d.x + d.y, 0, 1e-9);
        EXPECT_GT(d.x, 0);
    }
    EXPECT_NEAR(r[0].pt.y - r[0].pt.x, -10, 1e-9); // on e1: y = x - 10
    EXPECT_NEAR(r[2].pt.y - r[2].pt.x, -14, 1e-9); // on e2: y = x - 14

    // Opposite leans cancel: nothing moves.
    const CLine2D<double> f2({24, 0}, {14, 10});
    SIntsec<double> s[4] = {
        {0, -1, 1, {14.5, 4.5}}, {0, -1, 1, {15.5, 5.5}}, {1, -1, 3, {19.5, 4.5}}, {1, -1, 3, {18.5, 5.5}}};
    SIntsec<double> before[4] = {s[0], s[1], s[2], s[3]};
    br.NormalToEdge(true, e1, f2, s);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(s[k].pt, before[k].pt);

    // A mean lean of at most one degree leaves the strip too.
    const double d = std::tan(0.5 * 0.017453292519943295) * 10;
    const CLine2D<double> g1({10, 0}, {10 + d, 10}), g2({14, 0}, {14 + d, 10});
    SIntsec<double> u[4] = {
        {0, -1, 1, {10.2, 4.5}}, {0, -1, 1, {10.3, 5.5}}, {1, -1, 3, {14.2, 4.5}}, {1, -1, 3, {14.3, 5.5}}};
    SIntsec<double> keep[4] = {u[0], u[1], u[2], u[3]};
    br.NormalToEdge(true, g1, g2, u);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(u[k].pt, keep[k].pt);
}

TEST(Bridge, CopiesStartEmpty)
{
    std::vector<CRing2D<double>> regions = TwoSquares();
    CBridge<double> br;
    br.Gen(&regions, 1, 3);
    // A copy made by construction or by assignment carries no region rects and no candidates, even
    // though br has already scanned.
    CBridge<double> copy(br);
    EXPECT_TRUE(copy.RegionRects().empty());
    EXPECT_EQ(copy.ScanForBridge(), 0);
    CBridge<double> target;
    target = br;
    EXPECT_TRUE(target.RegionRects().empty());
}

} // namespace

namespace {

// Runs a shell command through popen and returns all of its standard output. The result is an
// empty string if popen fails.
std::string RunCommand(const std::string& cmd)
{
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[512];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
    return out;
}

// Bridged regions extruded into solids are closed, one part each, and other
// tools read them.
TEST(Bridge, ExtrudedResultsAreClosedSolids)
{
    if (std::system("command -v admesh >/dev/null 2>&1 && command -v assimp >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "admesh and assimp are not installed";
    CRing2D<double> frame = Square(0, 0, 40, 40);
    frame.AddIRim(Rim{{10, 10}, {10, 30}, {30, 30}, {30, 10}});
    const std::vector<std::vector<CRing2D<double>>> cases = {TwoSquares(), {frame, Square(16, 16, 24, 24)}};
    // Each byte of the path is widened to one wide character for SaveRingSTL.
    const std::string path = ProcessTempPath("bridged.stl");
    const std::wstring wpath(path.begin(), path.end());
    // regions is taken by value, so Gen changes a copy for each case and leaves cases as it is.
    for (std::vector<CRing2D<double>> regions : cases) {
        CBridge<double> br;
        br.Gen(&regions, 1, 100);
        ASSERT_EQ(regions.size(), 1u);
        ASSERT_TRUE(VOQ::SaveRingSTL(wpath.c_str(), regions.data(), 1, 2.0, false));
        const std::string report = RunCommand("admesh '" + path + "'");
        // admesh's report must show no disconnected facets and exactly one part, and assimp info
        // must read the file with exit status 0.
        EXPECT_NE(report.find("Total disconnected facets        :     0"), std::string::npos) << report;
        EXPECT_NE(report.find("Number of parts       :     1"), std::string::npos) << report;
        EXPECT_EQ(std::system(("assimp info '" + path + "' >/dev/null 2>&1").c_str()), 0);
    }
    // An ASSERT failure inside the loop returns before this line, which leaves the file behind.
    std::remove(path.c_str());
}

} // namespace
