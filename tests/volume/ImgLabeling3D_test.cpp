/*
 * Pins ImgLabeling3D's connected-component labels against a plain flood fill and hand-built
 * volumes. Source voxels of 0 or more are foreground whatever their value, and negatives are
 * background. Labels start at 1 in the z, y, x scan order of each component's first voxel, and
 * background is written as 0. The gap argument widens how far apart two voxels may be and still
 * join. The size filter, sizes, bounding cubes, label overload, cut destinations and the
 * more-than-65535-labels failure are pinned as well.
 */
#include <cstdint>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <vector>

#include "voq/volume/ImgLabeling3D.h"

using VOQ::CCube;

namespace {

// A source volume of longs in which every voxel is -1, background, until a test sets it.
struct Vol {
    int w, h, d;
    std::vector<long> v;
    Vol(int w_, int h_, int d_) : w(w_), h(h_), d(d_), v(static_cast<size_t>(w_) * h_ * d_, -1) {}
    long& at(int x, int y, int z) { return v[(static_cast<size_t>(z) * h + y) * w + x]; }
    CCube<int> box() const { return CCube<int>(0, 0, 0, w, h, d); }
};

int Label(Vol const& s, std::vector<unsigned short>* dst, int gap, int minSize = 0, int maxSize = 0,
          std::vector<CCube<int>>* cubes = nullptr, std::vector<int>* sizes = nullptr)
{
    // Every call starts from 99, a value no label or background takes in these tests, so a voxel
    // the call leaves unwritten shows as 99.
    dst->assign(s.v.size(), 99);
    return VOQ::ImgLabeling3D(s.v.data(), s.w, s.h, s.d, s.box(), dst->data(), s.w, s.h, s.d, s.box(), gap,
                              minSize, maxSize, cubes, sizes);
}

// Labels by a plain flood over 6 or 26 neighbours, numbered by first voxel.
std::vector<unsigned short> BruteForce(Vol const& s, bool full)
{
    std::vector<unsigned short> out(s.v.size(), 0);
    unsigned short next = 0;
    std::vector<int> stack;
    for (int z = 0; z < s.d; ++z)
        for (int y = 0; y < s.h; ++y)
            for (int x = 0; x < s.w; ++x) {
                const size_t i = (static_cast<size_t>(z) * s.h + y) * s.w + x;
                // A negative marks background, and a nonzero out marks a voxel already labelled,
                // so each component is flooded once from its first voxel in scan order.
                if (s.v[i] < 0 || out[i]) continue;
                out[i] = ++next;
                stack.assign(1, static_cast<int>(i));
                while (!stack.empty()) {
                    const int p = stack.back();
                    stack.pop_back();
                    // Unpacks the flat index back to x, y, z for a volume w wide and h high.
                    const int px = p % s.w, py = (p / s.w) % s.h, pz = p / (s.w * s.h);
                    for (int dz = -1; dz <= 1; ++dz)
                        for (int dy = -1; dy <= 1; ++dy)
                            for (int dx = -1; dx <= 1; ++dx) {
                                const int n = std::abs(dx) + std::abs(dy) + std::abs(dz);
                                // n counts the axes that change: 6-neighbour flooding takes n = 1
                                // only, while 26-neighbour flooding takes every n from 1 to 3.
                                if (n == 0 || (!full && n > 1)) continue;
                                const int qx = px + dx, qy = py + dy, qz = pz + dz;
                                if (qx < 0 || qy < 0 || qz < 0 || qx >= s.w || qy >= s.h || qz >= s.d)
                                    continue;
                                const size_t q = (static_cast<size_t>(qz) * s.h + qy) * s.w + qx;
                                // Values are not compared, so any two neighbouring foreground
                                // voxels join.
                                if (s.v[q] < 0 || out[q]) continue;
                                out[q] = next;
                                stack.push_back(static_cast<int>(q));
                            }
                }
            }
    return out;
}

} // namespace

TEST(ImgLabeling3D, MatchesAPlainFloodOnRandomVolumes)
{
    std::mt19937 rng(7);
    for (int trial = 0; trial < 6; ++trial) {
        Vol s(13, 11, 9);
        // About 35% of voxels are foreground with values 0..4, so components mix values and the
        // labeller must join them anyway.
        for (long& x : s.v) x = (rng() % 100) < 35 ? static_cast<long>(rng() % 5) : -1;
        // Gap 0 is checked against 6-neighbour flooding and gap 1 against 26-neighbour flooding.
        for (int gap : {0, 1}) {
            std::vector<unsigned short> dst;
            std::vector<int> sizes;
            const int n = Label(s, &dst, gap, 0, 0, nullptr, &sizes);
            const std::vector<unsigned short> ref = BruteForce(s, gap == 1);
            EXPECT_EQ(dst, ref) << "trial " << trial << " gap " << gap;
            int maxRef = 0;
            for (unsigned short v : ref) maxRef = std::max<int>(maxRef, v);
            // Reference labels run 1..n with none skipped, so the returned count equals the
            // highest one.
            EXPECT_EQ(n, maxRef);
            ASSERT_EQ(static_cast<int>(sizes.size()), n);
            std::vector<int> counts(n, 0);
            for (unsigned short v : ref)
                if (v) ++counts[v - 1];
            // sizes[k] is the voxel count of label k + 1.
            EXPECT_EQ(sizes, counts);
        }
    }
}

TEST(ImgLabeling3D, ReachOfTheGap)
{
    // All background: 0 labels and a cleared destination.
    Vol empty(4, 3, 2);
    std::vector<unsigned short> dst;
    EXPECT_EQ(Label(empty, &dst, 0), 0);
    // Every 99 is overwritten with 0, so background is written, not skipped.
    EXPECT_EQ(dst, std::vector<unsigned short>(empty.v.size(), 0));

    // Corner contact: one label with gap 1, two with gap 0.
    Vol corner(3, 3, 3);
    corner.at(0, 0, 0) = 0;
    corner.at(1, 1, 1) = 5;
    // (0,0,0) and (1,1,1) touch only at a corner: they stay apart with gap 0 and join with gap 1.
    EXPECT_EQ(Label(corner, &dst, 0), 2);
    EXPECT_EQ(Label(corner, &dst, 1), 1);

    // Two runs with two background voxels between them: joined from gap 3.
    Vol row(7, 1, 1);
    row.at(0, 0, 0) = row.at(1, 0, 0) = row.at(4, 0, 0) = 0;
    // Voxels x = 1 and x = 4 are three steps apart, so gap 2 keeps them apart and gap 3 joins
    // them; the joined far voxel then carries label 1.
    EXPECT_EQ(Label(row, &dst, 2), 2);
    EXPECT_EQ(Label(row, &dst, 3), 1);
    EXPECT_EQ(dst[4], 1);

    // Gap 2 across two slices: straight over joins (d2 = 0), a diagonal step
    // in x does not; across two rows the x tolerance is 0.
    Vol slices(3, 1, 3);
    slices.at(0, 0, 0) = 0;
    slices.at(0, 0, 2) = 0;
    // The slices volume is 3 deep in z, so these two voxels sit two planes apart in the same
    // column.
    EXPECT_EQ(Label(slices, &dst, 2), 1);
    slices.at(0, 0, 2) = -1;
    slices.at(1, 0, 2) = 0;
    EXPECT_EQ(Label(slices, &dst, 2), 2);
    Vol rows(3, 3, 1);
    rows.at(0, 0, 0) = rows.at(0, 2, 0) = 0;
    EXPECT_EQ(Label(rows, &dst, 2), 1);
    rows.at(0, 2, 0) = -1;
    rows.at(1, 2, 0) = 0;
    EXPECT_EQ(Label(rows, &dst, 2), 2);
}

TEST(ImgLabeling3D, LabelsFollowTheScanOrderOfFirstVoxels)
{
    Vol s(6, 4, 3);
    // Set out of scan order: the label follows z, then y, then x.
    s.at(4, 0, 1) = 0;
    s.at(5, 3, 0) = 0;
    s.at(0, 2, 1) = 0;
    s.at(2, 0, 1) = 0;
    std::vector<unsigned short> dst;
    // (2,0,1) and (4,0,1) lie two apart in x, so with gap 0 they remain separate components.
    ASSERT_EQ(Label(s, &dst, 0), 4);
    // (5,3,0) is labelled first as the only voxel in plane z = 0, though it was set second. In
    // plane 1, row y = 0 gives x = 2 and then x = 4, and row y = 2 comes last.
    EXPECT_EQ(dst[(0 * 4 + 3) * 6 + 5], 1);
    EXPECT_EQ(dst[(1 * 4 + 0) * 6 + 2], 2);
    EXPECT_EQ(dst[(1 * 4 + 0) * 6 + 4], 3);
    EXPECT_EQ(dst[(1 * 4 + 2) * 6 + 0], 4);
}

TEST(ImgLabeling3D, SizeFilterAndOutputs)
{
    Vol s(10, 2, 2);
    for (int x = 0; x < 3; ++x) s.at(x, 0, 0) = 0; // 3 voxels
    for (int x = 5; x < 9; ++x) s.at(x, 0, 0) = 0; // 4 + 3 = 7 voxels
    for (int x = 5; x < 8; ++x) s.at(x, 0, 1) = 0;
    std::vector<unsigned short> dst;
    std::vector<CCube<int>> cubes;
    std::vector<int> sizes;
    // minSize 5 drops the 3-voxel run and keeps the 7-voxel one, which is numbered 1 among the
    // kept.
    ASSERT_EQ(Label(s, &dst, 0, 5, 0, &cubes, &sizes), 1);
    EXPECT_EQ(dst[0], 99); // the dropped component is not written
    EXPECT_EQ(dst[5], 1);
    // Index 10 * 2 + 7 is (7, 0, 1), the part of the kept component in plane z = 1.
    EXPECT_EQ(dst[10 * 2 + 7], 1);
    EXPECT_EQ(dst[3], 0);
    ASSERT_EQ(sizes, std::vector<int>{7});
    ASSERT_EQ(cubes.size(), 1u);
    // The cube's upper ends are one past the last voxel: x 5..8, y 0 and z 0..1 give
    // (5,0,0,9,1,2).
    EXPECT_EQ(cubes[0], CCube<int>(5, 0, 0, 9, 1, 2));
    // maxSize 4 keeps only the 3-voxel one.
    ASSERT_EQ(Label(s, &dst, 0, 0, 4, &cubes, &sizes), 1);
    EXPECT_EQ(dst[0], 1);
    // The 7-voxel component, now dropped, is left at 99 like any filtered component.
    EXPECT_EQ(dst[5], 99);

    // The label overload takes the voxels equal to label + 1; cubes are in
    // destination coordinates.
    std::vector<unsigned short> lbl(4 * 4 * 1, 0);
    lbl[0] = lbl[1] = 3;
    lbl[3] = 2;
    lbl[15] = 3;
    std::vector<unsigned short> out(6 * 6 * 2, 7);
    // Of the four numbers after the destination cube, 2 selects the voxels equal to 3: (0,0),
    // (1,0) and (3,3). The 2 at (3,0) counts as background.
    const int n = VOQ::ImgLabeling3D(lbl.data(), 4, 4, 1, CCube<int>(0, 0, 0, 4, 4, 1), out.data(), 6, 6, 2,
                                     CCube<int>(2, 2, 1, 6, 6, 2), 2, 0, 0, 0, &cubes, &sizes);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(sizes, (std::vector<int>{2, 1}));
    // Source (0,0,0) maps to the destination corner (2,2,1), so the first component covers x 2..3
    // and y 2 in plane 1.
    EXPECT_EQ(cubes[0], CCube<int>(2, 2, 1, 4, 3, 2));
    EXPECT_EQ(cubes[1], CCube<int>(5, 5, 1, 6, 6, 2));
    // 36 is one 6 x 6 plane, so these indices read plane z = 1.
    EXPECT_EQ(out[36 + 2 * 6 + 2], 1);
    EXPECT_EQ(out[36 + 2 * 6 + 5], 0); // value 2 is background here
    EXPECT_EQ(out[36 + 5 * 6 + 5], 2);
    EXPECT_EQ(out[0], 7); // outside the destination cube
}

TEST(ImgLabeling3D, WritesOnlyWhereTheDestinationReaches)
{
    // A destination cube smaller than the source: the rest is not written
    // (the sanitizer catches a write past the buffer).
    Vol s(5, 5, 5);
    for (long& v : s.v) v = 1;
    // The destination cube starts at (1,1,1) of a 3^3 buffer, so only (1..2)^3 can be written and
    // (0,0,0) keeps its 9.
    std::vector<unsigned short> dst(3 * 3 * 3, 9);
    std::vector<int> sizes;
    EXPECT_EQ(VOQ::ImgLabeling3D(s.v.data(), 5, 5, 5, s.box(), dst.data(), 3, 3, 3,
                                 CCube<int>(1, 1, 1, 9, 9, 9), 0, 0, 0, nullptr, &sizes),
              1);
    // Sizes count the whole source component, 5^3 = 125, even where the destination cuts it off.
    EXPECT_EQ(sizes, std::vector<int>{125});
    EXPECT_EQ(dst[0], 9);
    EXPECT_EQ(dst[26], 1);
}

TEST(ImgLabeling3D, MoreThan65535LabelsFailWithAClearedCube)
{
    Vol s(512, 514, 1);
    for (int y = 0; y < 514; y += 2)
        for (int x = 0; x < 512; x += 2) s.at(x, y, 0) = 0; // 256 x 257 isolated voxels
    std::vector<unsigned short> dst;
    // The outputs start non-empty so the test can see them emptied on failure.
    std::vector<CCube<int>> cubes(3);
    std::vector<int> sizes(3);
    testing::internal::CaptureStderr();
    EXPECT_EQ(Label(s, &dst, 0, 0, 0, &cubes, &sizes), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[ImgLabeling3D] Too many labels.\n");
    // On failure the destination cube is left all 0, not partly labelled.
    EXPECT_EQ(dst, std::vector<unsigned short>(s.v.size(), 0));
    EXPECT_TRUE(cubes.empty());
    EXPECT_TRUE(sizes.empty());
    // With a size filter that leaves fewer, it succeeds.
    EXPECT_EQ(Label(s, &dst, 0, 2, 0), 0);
}
