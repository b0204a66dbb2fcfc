/*
 * Tests CMeshStack, which slices a soup into layers along one axis, splits each layer's regions
 * into flat pieces that fit the sheet, and drills square dowel holes through runs of layers. Gen
 * fills three parallel vectors: piece rings, placement triples (layer, region, and piece index or
 * -1 when whole), and layer heights. It empties its raster state afterwards. Other tests set
 * public fields and call single steps directly: GenDowel on hand-built runs, OneDowel for the
 * square's position on each axis, SortLoops ordering, GenIRim framing, and assignment from a bare
 * CMesh.
 */
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <set>
#include <vector>

#include "fabrication/SliceTestUtil.h"
#include "voq/fabrication/MeshStack.h"
#include "voq/geometry2d/RectRot.h"

using VOQ::CMeshStack;
using VOQ::CPt2D;
using VOQ::CPt3D;
using VOQ::CRect;
using VOQ::CRing2D;
using VOQ::CSize3D;

namespace {

using Stack = CMeshStack<float>;

// Outputs of one Gen call, index-aligned: each piece's ring, placement and plane height.
struct SOut {
    std::vector<CRing2D<float>> pieces;
    std::vector<CPt3D<int>> place;
    std::vector<float> heights;
};

// Fixes the dowel size at 4.7, whose hole sides are checked below, and defaults the scale to 1.
bool Gen(Stack& m, int axis, bool hollow, double frame, const CSize3D<double>& sheet, SOut* o,
         double scale = 1)
{
    return m.Gen(axis, hollow, scale, frame, 4.7, sheet, &o->pieces, &o->place, &o->heights);
}

TEST(MeshStack, BoxGivesNineLayersWithSharedDowelHoles)
{
    const auto soup = slicetest::BoxSoup(0, 0, 0, 100, 100, 100);
    Stack m(soup.data(), static_cast<int>(soup.size()));
    SOut o;
    // Sheet thickness 10 puts planes at 10, 20, ..., 90 through the 100-high box, giving nine
    // layers, each a single 100 x 100 piece (z -1).
    ASSERT_TRUE(Gen(m, 2, false, 5, CSize3D<double>(200, 200, 10), &o));
    ASSERT_EQ(o.pieces.size(), 9u);
    ASSERT_EQ(o.place.size(), 9u);
    ASSERT_EQ(o.heights.size(), 9u);
    for (int L = 0; L < 9; ++L) {
        EXPECT_FLOAT_EQ(o.heights[L], 10.0f * (L + 1));
        EXPECT_EQ(o.place[L].x, L);
        EXPECT_EQ(o.place[L].y, 0);
        EXPECT_EQ(o.place[L].z, -1);
        const CRect<float> rc = o.pieces[L].BoundingRect();
        EXPECT_NEAR(rc.left, 0, 1e-3);
        EXPECT_NEAR(rc.right, 100, 1e-3);
    }
    // The run covers all nine layers: the holes go through the seven inner
    // pieces, the outer two stay closed.
    EXPECT_EQ(o.pieces[0].CountIRim(), 0);
    EXPECT_EQ(o.pieces[8].CountIRim(), 0);
    ASSERT_GT(o.pieces[1].CountIRim(), 0);
    // The inner pieces carry identical holes, so the holes line up through the stack.
    for (int L = 2; L <= 7; ++L) EXPECT_EQ(o.pieces[L].AllIRim(), o.pieces[1].AllIRim()) << L;
    for (const auto& hole : o.pieces[1].AllIRim()) {
        ASSERT_EQ(hole.size(), 4u);
        EXPECT_NEAR(hole[1].x - hole[0].x, 4.7, 1e-4);
        EXPECT_NEAR(hole[2].y - hole[1].y, 4.7, 1e-4);
        const CPt2D<float> c((hole[0].x + hole[2].x) / 2, (hole[0].y + hole[2].y) / 2);
        // The hole centre is inside the bare outer rim (1) but outside the holed piece (0).
        EXPECT_EQ(CRing2D<float>(o.pieces[1].ORim()).PtIn(c), 1);
        EXPECT_EQ(o.pieces[1].PtIn(c), 0);
    }
    // The raster state is emptied after the run.
    EXPECT_TRUE(m.runs.empty());
    EXPECT_TRUE(m.mask.empty());
    slicetest::ExpectClosedSolids(o.pieces, 10, "stack_box");
}

TEST(MeshStack, DowelNeedsSevenLayers)
{
    // Box height h gives the planes 10, 20, ... up to h - 5.
    const struct {
        float h;
        size_t layers;
        bool dowel;
    } cases[] = {{70, 6, false}, {80, 7, true}};
    for (const auto& c : cases) {
        const auto soup = slicetest::BoxSoup(0, 0, 0, 100, 100, c.h);
        Stack m(soup.data(), static_cast<int>(soup.size()));
        SOut o;
        ASSERT_TRUE(Gen(m, 2, false, 5, CSize3D<double>(200, 200, 10), &o));
        ASSERT_EQ(o.pieces.size(), c.layers);
        int holed = 0;
        for (const auto& p : o.pieces) holed += p.CountIRim() > 0;
        EXPECT_EQ(holed, c.dowel ? 5 : 0) << c.h;
        if (c.dowel) {
            EXPECT_EQ(o.pieces.front().CountIRim(), 0);
            EXPECT_EQ(o.pieces.back().CountIRim(), 0);
        }
    }
}

TEST(MeshStack, InvalidSettingsAndThinMeshGiveFalse)
{
    const auto soup = slicetest::BoxSoup(0, 0, 0, 100, 100, 14);
    Stack m(soup.data(), static_cast<int>(soup.size()));
    SOut o;
    EXPECT_FALSE(Gen(m, 2, false, 5, CSize3D<double>(200, 200, 10), &o)); // thinner than 1.5 layers
    EXPECT_TRUE(o.pieces.empty() && o.place.empty() && o.heights.empty());
    const auto box = slicetest::BoxSoup(0, 0, 0, 100, 100, 100);
    Stack b(box.data(), static_cast<int>(box.size()));
    // A frame of 0, a sheet height of 0 and a scale of 0 are each refused.
    EXPECT_FALSE(Gen(b, 2, false, 0, CSize3D<double>(200, 200, 10), &o));
    EXPECT_FALSE(Gen(b, 2, false, 5, CSize3D<double>(200, 0, 10), &o));
    EXPECT_FALSE(Gen(b, 2, false, 5, CSize3D<double>(200, 200, 10), &o, 0));
    EXPECT_TRUE(o.pieces.empty());
    Stack empty;
    EXPECT_FALSE(Gen(empty, 2, false, 5, CSize3D<double>(200, 200, 10), &o));
    // More layers than an int holds.
    EXPECT_FALSE(Gen(b, 2, false, 5, CSize3D<double>(200, 200, 1e-9), &o));
    EXPECT_TRUE(o.pieces.empty());
}

TEST(MeshStack, AxisIsClamped)
{
    const auto soup = slicetest::BoxSoup(0, 0, 0, 100, 50, 20);
    Stack m(soup.data(), static_cast<int>(soup.size()));
    SOut o;
    // Axis 5 clamps to 2; the 20-high box then gives one plane at 10.
    ASSERT_TRUE(Gen(m, 5, false, 5, CSize3D<double>(200, 200, 10), &o));
    ASSERT_EQ(o.pieces.size(), 1u);
    EXPECT_EQ(m.axis, 2);
    EXPECT_FLOAT_EQ(o.heights[0], 10);
    // Axis -1 clamps to 0; slicing along x at 10..90 gives nine pieces of 50 by 20 in (y, z).
    ASSERT_TRUE(Gen(m, -1, false, 5, CSize3D<double>(200, 200, 10), &o));
    EXPECT_EQ(m.axis, 0);
    ASSERT_EQ(o.pieces.size(), 9u);
    const CRect<float> rc = o.pieces[0].BoundingRect(); // (y, z)
    EXPECT_NEAR(rc.right - rc.left, 50, 1e-3);
    EXPECT_NEAR(rc.bottom - rc.top, 20, 1e-3);
}

TEST(MeshStack, BreaksStaggerBetweenLayersAndTurnedFitStaysWhole)
{
    const auto soup = slicetest::BoxSoup(0, 0, 0, 100, 30, 30);
    Stack m(soup.data(), static_cast<int>(soup.size()));
    SOut o;
    // The 100 x 30 section on a 40-wide sheet is cut into pieces no wider than 40. Left edges fall
    // at 40 and 60 on layer 0 and at 30, 50 and 70 on layer 1, so no cut repeats in the next
    // layer.
    ASSERT_TRUE(Gen(m, 2, false, 5, CSize3D<double>(40, 40, 10), &o));
    std::set<float> cuts[2];
    for (size_t k = 0; k < o.pieces.size(); ++k) {
        const CRect<float> rc = o.pieces[k].BoundingRect();
        EXPECT_LE(rc.right - rc.left, 40.001);
        const int L = o.place[k].x;
        ASSERT_TRUE(L == 0 || L == 1);
        // Pieces starting at 0 open a row and mark no cut; rounding absorbs float drift.
        if (rc.left > 0.5f) cuts[L].insert(std::round(rc.left));
        EXPECT_GE(o.place[k].z, 0);
    }
    EXPECT_EQ(cuts[0], (std::set<float>{40, 60}));
    EXPECT_EQ(cuts[1], (std::set<float>{30, 50, 70}));
    // Pieces of one region are numbered 0, 1, 2 in order.
    EXPECT_EQ(o.place[0], CPt3D<int>(0, 0, 0));
    EXPECT_EQ(o.place[2], CPt3D<int>(0, 0, 2));

    // 30 x 50 on a 60 x 40 sheet fits turned.
    const auto turned = slicetest::BoxSoup(0, 0, 0, 30, 50, 30);
    Stack t(turned.data(), static_cast<int>(turned.size()));
    ASSERT_TRUE(Gen(t, 2, false, 5, CSize3D<double>(60, 40, 10), &o));
    // Planes at 10 and 20 give two layers, and the first is placed whole (z -1).
    ASSERT_EQ(o.pieces.size(), 2u);
    EXPECT_EQ(o.place[0].z, -1);
}

TEST(MeshStack, HollowFramesOnlyRegionsWithoutHoles)
{
    const auto soup = slicetest::BoxSoup(0, 0, 0, 100, 100, 30);
    Stack m(soup.data(), static_cast<int>(soup.size()));
    SOut o;
    // With hollow set and frame 10, each solid section gets one inner rim inset by 10, spanning
    // 10..90.
    ASSERT_TRUE(Gen(m, 2, true, 10, CSize3D<double>(200, 200, 10), &o));
    ASSERT_EQ(o.pieces.size(), 2u);
    for (const auto& p : o.pieces) {
        ASSERT_EQ(p.CountIRim(), 1);
        const CRect<float> rc =
            VOQ::BoundingRect<float>(p.IRim(0).data(), static_cast<int>(p.IRim(0).size()));
        EXPECT_NEAR(rc.left, 10, 0.01);
        EXPECT_NEAR(rc.right, 90, 0.01);
    }
    // A region that already has a hole keeps it and gets no frame.
    std::vector<std::vector<CPt3D<float>>> loops = {
        {{0, 0, 5}, {100, 0, 5}, {100, 100, 5}, {0, 100, 5}, {0, 0, 5}},
        {{40, 40, 5}, {60, 40, 5}, {60, 60, 5}, {40, 60, 5}, {40, 40, 5}}};
    std::vector<CRing2D<float>> regions;
    m.GenIRim(loops, 10, &regions);
    ASSERT_EQ(regions.size(), 1u);
    ASSERT_EQ(regions[0].CountIRim(), 1);
    // The existing hole is kept as 4 points, without the repeated closing point, and no frame is
    // added.
    EXPECT_EQ(regions[0].IRim(0).size(), 4u);
    slicetest::ExpectClosedSolids(o.pieces, 10, "stack_hollow");
}

TEST(MeshStack, TwoIslandsOfOneLayer)
{
    auto soup = slicetest::BoxSoup(0, 0, 0, 40, 40, 20);
    const auto second = slicetest::BoxSoup(60, 0, 0, 100, 40, 20);
    soup.insert(soup.end(), second.begin(), second.end());
    Stack m(soup.data(), static_cast<int>(soup.size()));
    SOut o;
    ASSERT_TRUE(Gen(m, 2, false, 5, CSize3D<double>(200, 200, 10), &o));
    ASSERT_EQ(o.pieces.size(), 2u);
    // The two separate boxes in one layer become regions 0 and 1 in y, each placed whole.
    EXPECT_EQ(o.place[0], CPt3D<int>(0, 0, -1));
    EXPECT_EQ(o.place[1], CPt3D<int>(0, 1, -1));
    EXPECT_NE(o.pieces[0].BoundingRect().left, o.pieces[1].BoundingRect().left);
}

TEST(MeshStack, SortLoopsDropsEmptyAndOrdersByCentroid)
{
    // Single-point loops make each centroid the point itself. The empty loop is removed, and the
    // result orders by z, then y, then x; for example, (5,0,1) comes before (0,3,1).
    std::vector<std::vector<CPt3D<float>>> loops = {{{0, 0, 2}}, {}, {{5, 0, 1}}, {{1, 0, 1}}, {{0, 3, 1}}};
    Stack::SortLoops(&loops);
    ASSERT_EQ(loops.size(), 4u);
    EXPECT_EQ(loops[0][0], CPt3D<float>(1, 0, 1));
    EXPECT_EQ(loops[1][0], CPt3D<float>(5, 0, 1));
    EXPECT_EQ(loops[2][0], CPt3D<float>(0, 3, 1));
    EXPECT_EQ(loops[3][0], CPt3D<float>(0, 0, 2));
}

TEST(MeshStack, DowelRunNearAPlacedDowelIsSplitAroundIt)
{
    Stack m;
    std::vector<CRing2D<float>> pieces(30,
                                       CRing2D<float>(std::vector<CPt2D<float>>{{0, 0}, {20, 0}, {20, 20}}));
    m.pRings = &pieces;
    m.sheet = CSize3D<double>(10, 10, 1); // margin of one cell
    m.dowelSize = 4.7;
    // A 3 x 3 raster; runs, depth sums and ring lists are indexed by cell.
    m.gridW = m.gridH = 3;
    m.runs.assign(9, {});
    m.depthSums.assign(9, {});
    m.runRings.assign(9, {});
    // Records layers f..l in a cell, with a depth sum of depth x layer count and the list of rings
    // the run covers.
    auto run = [&](int cell, int f, int l, long depth) {
        std::vector<int> rings;
        for (int L = f; L <= l; ++L) rings.push_back(L);
        m.runs[static_cast<size_t>(cell)].emplace_back(f, l);
        m.depthSums[static_cast<size_t>(cell)].push_back(depth * (l - f + 1));
        m.runRings[static_cast<size_t>(cell)].push_back(rings);
    };
    run(0, 0, 20, 500); // placed first: box over layers 2 .. 19
    run(4, 0, 25, 300); // within the margin: split into 18 .. 25 and 0 .. 2
    run(8, 0, 5, 900);  // six layers: never a dowel
    m.GenDowel();
    for (int L = 0; L < 30; ++L) {
        // Expected: one hole in layers 1..19 and a second in 19..24, so layer 19 carries two.
        const int expect = (L >= 1 && L <= 19 ? 1 : 0) + (L >= 19 && L <= 24 ? 1 : 0);
        EXPECT_EQ(pieces[static_cast<size_t>(L)].CountIRim(), expect) << L;
    }
}

TEST(MeshStack, DowelSquareLiesOverItsCellForEveryAxis)
{
    const auto soup = slicetest::BoxSoup(10, 20, 30, 40, 50, 60);
    for (int axis = 0; axis < 3; ++axis) {
        Stack m(soup.data(), static_cast<int>(soup.size()));
        m.axis = axis;
        m.scale = 2;
        m.dowelSize = 5;
        // Cell (1, 2) times dowel size 5 gives an offset of (5, 10) from the scaled box corner,
        // and the square is one cell, 5 on a side.
        Stack::SDowel d(0, CPt2D<int>(1, 2), CPt2D<int>(0, 7), {});
        CPt2D<float> sq[4];
        m.OneDowel(d, sq);
        const float ox = axis == 0 ? 40 : 20; // (top or left) x 2
        const float oy = axis == 2 ? 40 : 60; // (top or front) x 2
        EXPECT_FLOAT_EQ(sq[0].x, ox + 5);
        EXPECT_FLOAT_EQ(sq[0].y, oy + 10);
        EXPECT_FLOAT_EQ(sq[2].x, ox + 10);
        EXPECT_FLOAT_EQ(sq[2].y, oy + 15);
    }
}

TEST(MeshStack, AssignmentCopiesTheMeshOnly)
{
    const auto soup = slicetest::BoxSoup(0, 0, 0, 10, 10, 10);
    VOQ::CMesh<float> mesh(soup.data(), static_cast<int>(soup.size()));
    Stack m;
    m.axis = 1;
    // Assigning a bare CMesh replaces the mesh but keeps the axis set beforehand.
    m = mesh;
    EXPECT_FALSE(m.IsEmpty());
    EXPECT_EQ(m.axis, 1);
}

} // namespace
