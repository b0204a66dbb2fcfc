/*
 * Tests for ImgMaskLargestBlob and ImgDeflectometry. The blob test checks that the mask keeps only
 * the largest component, that the first one found wins a tie, and that mask and box are zeroed
 * when nothing is found. The deflectometry tests feed eight synthetic fringe frames and check that
 * outputs are zero outside the well-modulated area and near zero inside it for a planar phase.
 * They also check that unsupported or degenerate settings clear every output plane.
 */
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

#include "voq/metrology/Deflectometry.h"

using namespace VOQ;

namespace {
using R = CRect<int>;
const double kPi = 3.141592653589793;
} // namespace

TEST(MaskLargestBlob, LargestFirstOnTieAndNone)
{
    const int w = 10, h = 6;
    // The mask starts at 5, so every value checked afterwards must have been written by the call.
    std::vector<float> src(w * h, 0.0f), mask(w * h, 5.0f);
    for (int y = 1; y < 3; ++y)
        for (int x = 1; x < 3; ++x) src[y * w + x] = 9.0f; // 4 pixels, found first
    for (int y = 1; y < 3; ++y)
        for (int x = 6; x < 8; ++x) src[y * w + x] = 9.0f; // 4 pixels
    R b;
    EXPECT_EQ((ImgMaskLargestBlob<float, float>(src.data(), w, h, R(0, 0, w, h), mask.data(), w, h,
                                                R(0, 0, w, h), 1.0f, 1, &b)),
              4);
    // Tied 4-pixel blobs: the left one is found first and kept. The box (1, 1)-(3, 3) has
    // exclusive right and bottom edges. The mask holds 1 on the kept blob and 0 everywhere else.
    EXPECT_EQ(b, R(1, 1, 3, 3));
    EXPECT_EQ(mask[1 * w + 1], 1.0f);
    EXPECT_EQ(mask[1 * w + 6], 0.0f);
    // The three new pixels join the right blob through (7, 2), giving 7 pixels. Its mask is now 1
    // and the old blob is cleared. A null box pointer is allowed.
    src[4 * w + 6] = src[4 * w + 7] = src[3 * w + 7] = 9.0f; // now the right one is larger
    EXPECT_EQ((ImgMaskLargestBlob<float, float>(src.data(), w, h, R(0, 0, w, h), mask.data(), w, h,
                                                R(0, 0, w, h), 1.0f, 1, nullptr)),
              7);
    EXPECT_EQ(mask[1 * w + 1], 0.0f);
    EXPECT_EQ(mask[4 * w + 7], 1.0f);
    EXPECT_EQ((ImgMaskLargestBlob<float, float>(src.data(), w, h, R(0, 0, w, h), mask.data(), w, h,
                                                R(0, 0, w, h), 100.0f, 1, &b)),
              0);
    // When no pixel passes the threshold 100, the count is 0, the box is zeroed and the whole mask
    // is cleared.
    EXPECT_EQ(b, R(0, 0, 0, 0));
    for (float v : mask) EXPECT_EQ(v, 0.0f);
}

namespace {

struct SDeflect {
    int w = 48, h = 40;
    std::vector<float> frames;
    std::vector<std::vector<float>> out;
    std::vector<float*> ptr;
    SDeflect()
    {
        // Fringes of slope 0.3 / 0.2 rad per pixel, well modulated inside
        // (8..40) x (6..34), barely outside.
        const double d[4] = {0, kPi / 2, kPi, 3 * kPi / 2};
        // Frames are stored set by set, then shift by shift, each row-major. Set 0 varies along x
        // and set 1 along y, with modulation 80 inside the window and 2 outside.
        for (int set = 0; set < 2; ++set)
            for (int i = 0; i < 4; ++i)
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) {
                        const bool in = x >= 8 && x < 40 && y >= 6 && y < 34;
                        const double phi = set == 0 ? 0.3 * x : 0.2 * y;
                        frames.push_back(static_cast<float>(100 + (in ? 80 : 2) * std::cos(phi + d[i])));
                    }
        // Five output planes are prefilled with 7. ptr holds their data pointers, so out must not
        // be resized or reassigned after this.
        out.assign(5, std::vector<float>(w * h, 7.0f));
        for (auto& o : out) ptr.push_back(o.data());
    }
};

} // namespace

TEST(Deflectometry, PlanarPhasesAndMask)
{
    SDeflect s;
    const std::vector<float> sh{0.0f, float(kPi / 2), float(kPi), float(3 * kPi / 2)};
    ImgDeflectometry<float, float>(s.frames.data(), s.w, s.h, R(0, 0, s.w, s.h), s.ptr.data(), s.w, s.h,
                                   R(0, 0, s.w, s.h), true, sh.data(), 4, 2, true);
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x) {
            const bool in = x >= 8 && x < 40 && y >= 6 && y < 34;
            const int i = y * s.w + x;
            if (!in) {
                for (int k = 0; k < 5; ++k) EXPECT_EQ(s.out[k][i], 0.0f) << k << " " << x << "," << y;
            } else if (x > 10 && x < 37 && y > 8 && y < 31) {
                EXPECT_NEAR(s.out[0][i], 0.0f, 1e-3) << x << "," << y;
                EXPECT_NEAR(s.out[1][i], 0.0f, 1e-3) << x << "," << y;
            }
        }
}

TEST(Deflectometry, UnsupportedCountOrFailedStepClears)
{
    SDeflect s;
    // A shift count of 3 with no shift list is not handled, and all five planes are overwritten
    // with 0.
    ImgDeflectometry<float, float>(s.frames.data(), s.w, s.h, R(0, 0, s.w, s.h), s.ptr.data(), s.w, s.h,
                                   R(0, 0, s.w, s.h), false, nullptr, 3, 2, false);
    for (const auto& o : s.out) EXPECT_EQ(o, std::vector<float>(s.w * s.h, 0.0f));
    SDeflect t;
    const std::vector<float> same{1, 1, 1, 1};
    // Four identical shifts cannot separate the phase, and all outputs are zeroed here too.
    ImgDeflectometry<float, float>(t.frames.data(), t.w, t.h, R(0, 0, t.w, t.h), t.ptr.data(), t.w, t.h,
                                   R(0, 0, t.w, t.h), true, same.data(), 4, 2, false);
    for (const auto& o : t.out) EXPECT_EQ(o, std::vector<float>(t.w * t.h, 0.0f));
}
