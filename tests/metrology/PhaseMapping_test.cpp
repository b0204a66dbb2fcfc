#include <cmath>
#include <gtest/gtest.h>
#include <vector>

#include "voq/metrology/PhaseMapping.h"

using namespace VOQ;

namespace {
using R = CRect<int>;
}

TEST(PhaseMapping, PlanarReferences)
{
    // Plane A: phase x; plane B: phase x + 10 (b3 = -10 means x - 10 = p).
    std::vector<float> phase(20, 0.0f), out(20, 9.0f);
    phase[5] = 5;
    phase[6] = 0;
    ImgPhaseMapping<float>(phase.data(), 20, 1, R(0, 0, 20, 1), out.data(), 20, 1, R(0, 0, 20, 1), 1, 0, 0, 1,
                           0, -10);
    EXPECT_EQ(out[5], 0.0f); // xA = 5, xB = 15
    EXPECT_EQ(out[6], 0.6f); // xA = 0, xB = 10
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_FLOAT_EQ(out[1], 0.1f);

    std::vector<float> untouched(20, 9.0f);
    ImgPhaseMapping<float>(phase.data(), 20, 1, R(0, 0, 20, 1), untouched.data(), 20, 1, R(0, 0, 20, 1), 0, 0,
                           0, 1, 0, -10);
    ImgPhaseMapping<float>(phase.data(), 20, 1, R(0, 0, 20, 1), untouched.data(), 20, 1, R(0, 0, 20, 1), 1, 0,
                           0, 0, 0, -10);
    for (float v : untouched) EXPECT_EQ(v, 9.0f);
}

TEST(PhaseMapping, ReferenceImages)
{
    // Two rows; plane A's phase is x, plane B's is x - 3 on row 0 and a row
    // with a flat stretch and a wrap jump on row 1.
    const int W = 8;
    std::vector<float> A(2 * W), B(2 * W), P(2 * W, 0.0f), O(2 * W, 5.0f);
    for (int x = 0; x < W; ++x) {
        A[x] = float(x);
        B[x] = float(x) - 3;
    }
    const float rowA1[W] = {2.5f, 3.5f, 6.0f, 0.2f, 1.0f, 1.0f, 1.0f, 1.5f};
    for (int x = 0; x < W; ++x) {
        A[W + x] = rowA1[x];
        B[W + x] = rowA1[x] - 0.25f;
    }
    P[2] = 1.5f;  // row 0: xA = 1.5, xB = 4.5 -> (2 - 1.5) / 3
    P[4] = 99.0f; // occurs nowhere -> 0
    P[W + 0] = 3; // row 1: the regular crossing at 0.5 beats the wrap jump
    P[W + 5] = 1; // on the flat stretch: the middle of its first segment
    ImgPhaseMapping<float>(A.data(), W, 2, R(0, 0, W, 2), B.data(), W, 2, R(0, 0, W, 2), P.data(), W, 2,
                           R(0, 0, W, 2), O.data(), W, 2, R(0, 0, W, 2));
    EXPECT_FLOAT_EQ(O[2], 0.5f / 3.0f);
    EXPECT_EQ(O[4], 0.0f);
    // Row 1: xA = 0.5; B = A - 0.25 gives phase 3 at 0.75.
    EXPECT_FLOAT_EQ(O[W + 0], (0 - 0.5f) / (0.75f - 0.5f));
    // Flat stretch of A at 1 (segment 4-5): xA = 4.5; B reaches 1 on its
    // segment 6-7 (0.75 -> 1.25) at 6.5.
    EXPECT_FLOAT_EQ(O[W + 5], (5 - 4.5f) / (6.5f - 4.5f));
}

TEST(PhaseMapping, RegionsWalkedInStepWithinEveryImage)
{
    // The output region is smaller than the phase region: only its pixels are
    // written (the sanitiser catches any write beyond the 3-pixel buffer).
    std::vector<float> phase(10, 5.0f), out(3, 9.0f);
    ImgPhaseMapping<float>(phase.data(), 10, 1, R(0, 0, 10, 1), out.data(), 3, 1, R(0, 0, 10, 1), 1, 0, 0, 1,
                           0, -10);
    EXPECT_EQ(out[0], (0 - 5.0f) / 10.0f);
    EXPECT_EQ(out[2], (2 - 5.0f) / 10.0f);

    // x and y count from the region corner: the pixel at image (3, 1) of a
    // region starting at (2, 1) has x = 1, y = 0.
    std::vector<float> img(5 * 3, 0.0f), res(5 * 3, 9.0f);
    img[1 * 5 + 3] = 1;
    ImgPhaseMapping<float>(img.data(), 5, 3, R(2, 1, 5, 3), res.data(), 5, 3, R(2, 1, 5, 3), 1, 1, 0, 1, 1,
                           -10);
    EXPECT_EQ(res[1 * 5 + 3], 0.0f); // xA = 1, xB = 11
    EXPECT_EQ(res[0], 9.0f);
}

TEST(PhaseMapping, QuadraticReferences)
{
    // A: x^2, B: x^2 - 7 (b6 = -7).
    std::vector<float> phase = {0, 0, 0, 9, 0, 0}, out(6, 9.0f);
    phase[2] = -1; // no real root for plane A
    phase[4] = 4;
    ImgPhaseMapping<float>(phase.data(), 6, 1, R(0, 0, 6, 1), out.data(), 6, 1, R(0, 0, 6, 1), 1, 0, 0, 0, 0,
                           0, 1, 0, 0, 0, 0, -7);
    EXPECT_EQ(out[3], 0.0f);                                         // roots +-3 and +-4: xA = 3, xB = 4
    EXPECT_EQ(out[2], 0.0f);                                         // no root
    EXPECT_FLOAT_EQ(out[4], float((4 - 2) / (std::sqrt(11.0) - 2))); // xA = 2, xB = sqrt(11)
    std::vector<float> untouched(6, 9.0f);
    ImgPhaseMapping<float>(phase.data(), 6, 1, R(0, 0, 6, 1), untouched.data(), 6, 1, R(0, 0, 6, 1), 0, 0, 0,
                           0, 0, 0, 1, 0, 0, 0, 0, -7);
    for (float v : untouched) EXPECT_EQ(v, 9.0f);
}
