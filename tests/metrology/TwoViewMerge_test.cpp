#include <gtest/gtest.h>
#include <vector>

#include "voq/metrology/TwoViewMerge.h"

using namespace VOQ;

namespace {

using R = CRect<int>;

// An orthographic camera: world (X, Y) = image (u, v) + (dx, dy) at any height.
std::vector<double> Ortho(double dx, double dy) { return {1, 0, 0, -dx, 0, 1, 0, -dy, 0, 0, 0, 1}; }

} // namespace

TEST(TwoViewMerge, SplatWeightsAndSmallCells)
{
    // One pixel at world (1.25, 0.75) on a 4 x 4 grid over (0, 0)-(4, 4):
    // m = 0.75, n = 0.25.
    const std::vector<double> cam = Ortho(1.25, 0.75);
    const float h = 2.0f, w = 0.5f;
    std::vector<float> gh(16, 9.0f), gw(16, 9.0f);
    const CRect<double> bounds(0, 0, 4, 4);
    ImgSplatViewSurf<float>(&h, &w, 1, 1, R(0, 0, 1, 1), gh.data(), 0.1f, gw.data(), 4, 4, &bounds,
                            cam.data());
    for (int k : {0, 1, 4, 5}) {
        EXPECT_FLOAT_EQ(gh[k], 2.0f) << k;
        EXPECT_FLOAT_EQ(gw[k], 0.5f) << k;
    }
    EXPECT_EQ(gh[2], 0.0f);
    EXPECT_EQ(gw[15], 0.0f);

    // m = n = 0.05: cell (1, 1) gets 0.0025 < 0.01 and stays 0.
    const std::vector<double> cam2 = Ortho(0.55, 0.55);
    ImgSplatViewSurf<float>(&h, &w, 1, 1, R(0, 0, 1, 1), gh.data(), 0.1f, gw.data(), 4, 4, &bounds,
                            cam2.data());
    EXPECT_FLOAT_EQ(gh[0], 2.0f);
    EXPECT_FLOAT_EQ(gh[1], 2.0f);
    EXPECT_EQ(gh[5], 0.0f);

    // Within half a cell of the left edge (m = -0.5) still reaches cell 0;
    // in the last column of cells (i + 1 = 4) it is skipped; weights below
    // the threshold are ignored.
    for (const auto& t : {std::make_pair(0.0, 1.0f), std::make_pair(3.6, 0.0f)}) {
        const std::vector<double> c = Ortho(t.first, 1.5);
        ImgSplatViewSurf<float>(&h, &w, 1, 1, R(0, 0, 1, 1), gh.data(), 0.1f, gw.data(), 4, 4, &bounds,
                                c.data());
        float sum = 0;
        for (float v : gw) sum += v;
        EXPECT_EQ(sum > 0, t.second > 0) << t.first;
    }
    const float low = 0.05f;
    ImgSplatViewSurf<float>(&h, &low, 1, 1, R(0, 0, 1, 1), gh.data(), 0.1f, gw.data(), 4, 4, &bounds,
                            cam.data());
    for (float v : gw) EXPECT_EQ(v, 0.0f);
}

TEST(TwoViewMerge, CombinesViewsCellByCell)
{
    const std::vector<double> cam = Ortho(0, 0);
    std::vector<float> h1(16, 1.0f), h2(16, 3.0f);
    struct Case {
        float w1, w2, height, weight;
    };
    const Case cases[] = {
        {1.0f, 0.4f, 1.0f, 1.0f},                                           // view 1 outright
        {0.6f, 0.5f, (1 * 0.6f + 3 * 0.5f) / 1.1f, (0.36f + 0.25f) / 1.1f}, // averaged
        {0.0f, 0.5f, 3.0f, 0.5f},                                           // view 2 only
        {0.6f, 0.0f, 1.0f, 0.6f},                                           // view 1 only
    };
    for (const Case& c : cases) {
        std::vector<float> w1(16, c.w1), w2(16, c.w2), gh(9, -1.0f), gw(9, -1.0f);
        CRect<double> bounds;
        ImgMergeTwoViewSurf<float>(h1.data(), w1.data(), 4, 4, R(0, 0, 4, 4), h2.data(), w2.data(), 4, 4,
                                   R(0, 0, 4, 4), gh.data(), gw.data(), 3, 3, &bounds, cam.data(), cam.data(),
                                   0.1f);
        EXPECT_EQ(bounds.left, 0);
        EXPECT_EQ(bounds.right, 3);
        EXPECT_EQ(bounds.bottom, 3);
        for (int k = 0; k < 9; ++k) {
            EXPECT_NEAR(gh[k], c.height, 1e-5) << c.w1 << " " << c.w2 << " " << k;
            EXPECT_NEAR(gw[k], c.weight, 1e-5) << c.w1 << " " << c.w2 << " " << k;
        }
    }
}

TEST(TwoViewMerge, FailedProjectionsAndBadGridsWriteNothing)
{
    const std::vector<double> cam = Ortho(0, 0);
    const std::vector<double> blind = {0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 1}; // CalcXY3D always fails
    std::vector<float> h(16, 1.0f), w(16, 1.0f), gh(9, -1.0f), gw(9, -1.0f);
    CRect<double> bounds(5, 5, 5, 5);

    // Both views blind: no corner projects, bounds collapse, grids untouched.
    ImgMergeTwoViewSurf<float>(h.data(), w.data(), 4, 4, R(0, 0, 4, 4), h.data(), w.data(), 4, 4,
                               R(0, 0, 4, 4), gh.data(), gw.data(), 3, 3, &bounds, blind.data(), blind.data(),
                               0.1f);
    EXPECT_EQ(bounds.right, 0);
    for (float v : gh) EXPECT_EQ(v, -1.0f);

    // A grid size of 0: only bounds is written.
    ImgMergeTwoViewSurf<float>(h.data(), w.data(), 4, 4, R(0, 0, 4, 4), h.data(), w.data(), 4, 4,
                               R(0, 0, 4, 4), gh.data(), gw.data(), 0, 3, &bounds, cam.data(), cam.data(),
                               0.1f);
    EXPECT_EQ(bounds.right, 3);
    for (float v : gw) EXPECT_EQ(v, -1.0f);

    // One blind view: its pixels and corners are left out, not placed at
    // their image coordinates; the other view fills the grid.
    const std::vector<double> shifted = Ortho(10, 10);
    ImgMergeTwoViewSurf<float>(h.data(), w.data(), 4, 4, R(0, 0, 4, 4), h.data(), w.data(), 4, 4,
                               R(0, 0, 4, 4), gh.data(), gw.data(), 3, 3, &bounds, blind.data(),
                               shifted.data(), 0.1f);
    EXPECT_EQ(bounds.left, 10);
    EXPECT_EQ(bounds.right, 13);
    for (float v : gh) EXPECT_NEAR(v, 1.0f, 1e-6);
}
