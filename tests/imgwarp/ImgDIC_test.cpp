/*
 * Tests image correlation helpers on 160×160 images from Texture, where shifted or stretched
 * copies stand for the deformed current image. ImgPositiveBoundingRect is checked for the extent
 * of pixels above 0 inside a clipped region. ImgDIC must refuse bad grids and regions without
 * touching its outputs, and recover a whole-pixel shift per grid cell. ImgDICPtMapping must return
 * point pairs for a fractional shift. ImgDICStrain, driven by a mask from Mask, must report
 * displacements, strains and value ranges for equal, shifted and stretched images and reject bad
 * steps and empty masks.
 */
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

#include "Texture.h"
#include "voq/imgwarp/ImgDIC.h"

using VOQ::CPt2D;
using VOQ::CRect;
using voqtest::Texture;

namespace {

// Mask indexes with kW, so every image passed with a mask must be kW × kH.
constexpr int kW = 160, kH = 160;

std::vector<float> Mask(CRect<int> const& r)
{
    // Pixels inside the half-open rectangle are 1 and all others 0.
    std::vector<float> m(kW * kH, 0.0f);
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) m[y * kW + x] = 1.0f;
    return m;
}

} // namespace

TEST(ImgPositiveBoundingRect, ExtentOfPositivePixels)
{
    std::vector<float> img(12 * 10, 0.0f);
    // With no pixel above 0 the result is the empty rectangle (0, 0, 0, 0).
    EXPECT_EQ(VOQ::ImgPositiveBoundingRect(img.data(), 12, 10, CRect<int>(0, 0, 12, 10)),
              CRect<int>(0, 0, 0, 0));
    img[7 * 12 + 5] = 0.5f;
    // A single pixel at (5, 7) gives (5, 7, 6, 8): right and bottom are exclusive.
    EXPECT_EQ(VOQ::ImgPositiveBoundingRect(img.data(), 12, 10, CRect<int>(0, 0, 12, 10)),
              CRect<int>(5, 7, 6, 8));
    img[2 * 12 + 9] = 2.0f;
    img[8 * 12 + 1] = -3.0f; // not above 0
    // The region reaches past the image on every side and is clipped. The positive pixels at (5,
    // 7) and (9, 2) span x 5..9 and y 2..7, which gives (5, 2, 10, 8).
    EXPECT_EQ(VOQ::ImgPositiveBoundingRect(img.data(), 12, 10, CRect<int>(-4, -4, 20, 20)),
              CRect<int>(5, 2, 10, 8));
    // Only the region counts.
    EXPECT_EQ(VOQ::ImgPositiveBoundingRect(img.data(), 12, 10, CRect<int>(0, 0, 8, 10)),
              CRect<int>(5, 7, 6, 8));
}

TEST(ImgDIC, RefusesBadGridsAndRegions)
{
    const Texture tex(2);
    const std::vector<float> a = tex.Image(kW, kH);
    const CRect<int> all(0, 0, kW, kH);
    std::vector<CPt2D<int>> pos(1);
    std::vector<float> u(1, 7.0f), v(1), s(1);
    struct Case {
        const char* what;
        CRect<int> roi1, refine;
        int subset, nx, ny;
    } cases[] = {
        {"two columns", all, all, 8, 2, 5},
        {"two rows", all, all, 8, 5, 2},
        {"no subset", all, all, 0, 5, 5},
        {"first region beyond the refinement", all, CRect<int>(1, 0, kW, kH), 8, 5, 5},
        {"region under 8 subsets", CRect<int>(0, 0, 63, kH), all, 8, 5, 5},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(VOQ::ImgDIC(a.data(), kW, kH, c.roi1, a.data(), kW, kH, all, c.refine, c.subset, c.nx,
                                 c.ny, &pos, &u, &v, &s))
            << c.what;
        // On refusal u keeps its prior content, the single 7.
        EXPECT_EQ(u, std::vector<float>(1, 7.0f)) << c.what;
    }
}

// Content of the current image lies 3 pixels left and 2 down in the
// reference: every cell reports u = -3, v = 2.
TEST(ImgDIC, RecoversAShift)
{
    const Texture tex(4, 900);
    const std::vector<float> ref = tex.Image(kW, kH);
    const std::vector<float> cur = tex.Image(kW, kH, -3, 2);
    const CRect<int> all(0, 0, kW, kH), inner(20, 20, 140, 140);
    std::vector<CPt2D<int>> pos;
    std::vector<float> u, v, s;
    ASSERT_TRUE(
        VOQ::ImgDIC(ref.data(), kW, kH, all, cur.data(), kW, kH, inner, all, 11, 7, 6, &pos, &u, &v, &s));
    ASSERT_EQ(u.size(), 42u);
    for (size_t i = 0; i < u.size(); ++i) {
        EXPECT_EQ(u[i], -3.0f) << i;
        EXPECT_EQ(v[i], 2.0f) << i;
        EXPECT_GT(s[i], 0.99f) << i;
        // Every reported position must lie in the current image's region.
        EXPECT_TRUE(inner.PtIn(pos[i])) << i;
    }

    // Point pairs: each point of the current image and its match; scores are
    // optional.
    const std::vector<float> frac = tex.Image(kW, kH, -1.5, 0.75);
    std::vector<CPt2D<double>> p1, p2;
    ASSERT_TRUE(VOQ::ImgDICPtMapping(ref.data(), kW, kH, all, frac.data(), kW, kH, inner, all, 11, 5, 5, &p1,
                                     &p2, static_cast<std::vector<float>*>(nullptr)));
    ASSERT_EQ(p1.size(), 25u);
    ASSERT_EQ(p2.size(), 25u);
    for (size_t i = 0; i < p1.size(); ++i) {
        EXPECT_NEAR(p1[i].x - p2[i].x, -1.5, 0.05) << i;
        EXPECT_NEAR(p1[i].y - p2[i].y, 0.75, 0.05) << i;
        // The second point of each pair has a whole-number x.
        EXPECT_EQ(p2[i].x, std::round(p2[i].x));
    }
}

TEST(ImgDICStrain, RigidMotionHasNoStrain)
{
    const Texture tex(9, 900);
    const std::vector<float> ref = tex.Image(kW, kH);
    const std::vector<float> mask = Mask(CRect<int>(30, 30, 130, 130));
    // A step of 10 over 160 pixels gives R = 16 cells per axis, so each field holds 256 values.
    const int step = 10, R = kW / step;

    // Equal images: displacements and strains 0; every range becomes [0, 1].
    std::vector<float> fields[5];
    float lower[5], upper[5];
    ASSERT_TRUE(
        VOQ::ImgDICStrain(ref.data(), ref.data(), mask.data(), kW, kH, 11, step, 2, fields, lower, upper));
    for (int j = 0; j < 5; ++j) {
        // Each of the five fields is one value per cell. Fields 0 and 1 are the x and y
        // displacements, and field 2 is the x normal strain in the stretch test.
        ASSERT_EQ(fields[j].size(), size_t(R * R)) << j;
        for (float f : fields[j]) ASSERT_EQ(f, 0.0f) << j;
        EXPECT_EQ(lower[j], 0.0f) << j;
        EXPECT_EQ(upper[j], 1.0f) << j;
    }

    // A rigid shift: u = -3 and v = 2 over the mask (and one cell around it),
    // 0 elsewhere, and no strain.
    const std::vector<float> cur = tex.Image(kW, kH, -3, 2);
    ASSERT_TRUE(
        VOQ::ImgDICStrain(ref.data(), cur.data(), mask.data(), kW, kH, 11, step, 1, fields, lower, upper));
    // Cell (6, 6) lies at about pixel (60, 60), inside the mask.
    EXPECT_NEAR(fields[0][6 * R + 6], -3.0f, 1e-4);
    EXPECT_NEAR(fields[1][6 * R + 6], 2.0f, 1e-4);
    // Cell (0, 0) is far outside the mask and stays 0.
    EXPECT_EQ(fields[0][0], 0.0f);
    EXPECT_NEAR(lower[0], -3.0f, 1e-4);
    // All masked u values are -3, so the range -3..-3 is widened to -3..-2.
    EXPECT_NEAR(upper[0], -2.0f, 1e-4); // an empty range gets a width of 1
    EXPECT_NEAR(lower[1], 2.0f, 1e-4);
    EXPECT_NEAR(upper[1], 3.0f, 1e-4);
    for (int j = 2; j < 5; ++j)
        for (float f : fields[j]) ASSERT_NEAR(f, 0.0f, 1e-3) << j;
}

// A uniform stretch along x of 1 % shows as an x strain of 10 per mille.
TEST(ImgDICStrain, StretchShowsAsNormalStrain)
{
    const Texture tex(21, 900);
    const std::vector<float> ref = tex.Image(kW, kH);
    std::vector<float> cur(kW * kH);
    // Current content at x is the reference's at 80 + (x - 80) * 1.01.
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) cur[y * kW + x] = static_cast<float>(tex.At(80 + (x - 80) * 1.01, y));
    const std::vector<float> mask = Mask(CRect<int>(30, 30, 130, 130));
    std::vector<float> fields[5];
    float lower[5], upper[5];
    ASSERT_TRUE(
        VOQ::ImgDICStrain(ref.data(), cur.data(), mask.data(), kW, kH, 11, 10, 2, fields, lower, upper));
    const int R = kW / 10;
    // Cells 5..10 lie at about pixels 50..100, well inside the 30..130 mask.
    for (int y = 5; y <= 10; ++y)
        for (int x = 5; x <= 10; ++x) {
            EXPECT_NEAR(fields[2][y * R + x], 10.0f, 1.5f) << x << ", " << y;
            EXPECT_NEAR(fields[3][y * R + x], 0.0f, 1.5f) << x << ", " << y;
        }
}

TEST(ImgDICStrain, RefusesBadStepsAndEmptyMasks)
{
    const Texture tex(1);
    const std::vector<float> ref = tex.Image(kW, kH);
    std::vector<float> fields[5];
    float lower[5] = {}, upper[5] = {};
    const std::vector<float> mask = Mask(CRect<int>(30, 30, 130, 130));
    // Steps of 0 and -4 must each fail with exactly this message.
    for (int step : {0, -4}) {
        testing::internal::CaptureStderr();
        EXPECT_FALSE(VOQ::ImgDICStrain(ref.data(), ref.data(), mask.data(), kW, kH, 11, step, 1, fields,
                                       lower, upper));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "[ImgDICStrain] Error: step<1\n");
    }
    const std::vector<float> none(kW * kH, 0.0f);
    testing::internal::CaptureStderr();
    // A mask with no pixel set must fail and leave the first field empty.
    EXPECT_FALSE(
        VOQ::ImgDICStrain(ref.data(), ref.data(), none.data(), kW, kH, 11, 10, 1, fields, lower, upper));
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(fields[0].empty());
}
