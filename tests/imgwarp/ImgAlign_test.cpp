#include <cmath>
#include <gtest/gtest.h>
#include <vector>

#include "Texture.h"
#include "voq/imgwarp/ImgAlign.h"

using VOQ::CPt2D;
using VOQ::CRect;
using voqtest::Texture;

TEST(ImgCopySubpixel, WholeHalfAndOutsideOffsets)
{
    const int w = 6, h = 5;
    std::vector<float> src(w * h);
    for (int i = 0; i < w * h; ++i) src[i] = float(i * i % 17);
    const CRect<int> rect(1, 2, 4, 4);
    std::vector<float> dst(3 * 2, -1.0f);

    const float whole[2] = {2, -1};
    ASSERT_TRUE(
        VOQ::ImgCopySubpixel(src.data(), w, h, rect, dst.data(), 3, 2, CRect<int>(0, 0, 3, 2), whole));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(dst[y * 3 + x], src[(y + 1) * w + x + 3]);

    const float half[2] = {0.5f, 0};
    ASSERT_TRUE(VOQ::ImgCopySubpixel(src.data(), w, h, rect, dst.data(), 3, 2, CRect<int>(0, 0, 3, 2), half));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(dst[y * 3 + x], 0.5f * src[(y + 2) * w + x + 1] + 0.5f * src[(y + 2) * w + x + 2]);

    const float both[2] = {-0.25f, 0.5f};
    ASSERT_TRUE(VOQ::ImgCopySubpixel(src.data(), w, h, rect, dst.data(), 3, 2, CRect<int>(0, 0, 3, 2), both));
    auto s = [&](int x, int y) { return src[y * w + x]; };
    EXPECT_FLOAT_EQ(dst[0], 0.25f * 0.5f * s(0, 2) + 0.75f * 0.5f * s(1, 2) + 0.25f * 0.5f * s(0, 3) +
                                0.75f * 0.5f * s(1, 3));

    // One pixel beyond the buffer on any side, or a non-finite offset.
    std::vector<float> before = dst;
    const float out[][2] = {{3, 0}, {-1.5f, 0}, {0, 1.01f}, {0, -3}, {NAN, 0}};
    for (const auto& o : out)
        EXPECT_FALSE(
            VOQ::ImgCopySubpixel(src.data(), w, h, rect, dst.data(), 3, 2, CRect<int>(0, 0, 3, 2), o))
            << o[0] << ", " << o[1];
    EXPECT_EQ(dst, before);
}

// The template region of the second image lies at the window moved by the
// displacement in the first; refinement from the integer displacement finds
// a fraction of a pixel.
TEST(ImgMatchSubpixel, RefinesAFractionalDisplacement)
{
    const Texture tex(7);
    const int W = 60;
    const std::vector<float> first = tex.Image(W, W);
    const std::vector<float> second = tex.Image(W, W, 3.25, -1.5);
    const CRect<int> templ(20, 20, 36, 36);

    CPt2D<float> shift(3, -1);
    float score = -5;
    VOQ::ImgMatchSubpixel(first.data(), W, W, CRect<int>(0, 0, W, W), second.data(), W, W, templ, 8, &shift,
                          &score);
    EXPECT_NEAR(shift.x, 3.25, 0.05);
    EXPECT_NEAR(shift.y, -1.5, 0.05);
    EXPECT_GT(score, 0.99f);
    // Every move is a sum of the steps 1/2 ... 1/256.
    EXPECT_EQ(std::fmod(shift.x * 256.0f, 1.0f), 0.0f);

    // The start's own correlation is a floor for the result.
    CPt2D<float> far(-4, 6);
    float farScore = -5;
    VOQ::ImgMatchSubpixel(first.data(), W, W, CRect<int>(0, 0, W, W), second.data(), W, W, templ, 0, &far,
                          &farScore);
    EXPECT_EQ(far.x, -4.0f);
    float refined = -5;
    CPt2D<float> far2(-4, 6);
    VOQ::ImgMatchSubpixel(first.data(), W, W, CRect<int>(0, 0, W, W), second.data(), W, W, templ, 3, &far2,
                          &refined);
    EXPECT_GE(refined, farScore);

    // A window that does not fit the searched region changes nothing.
    CPt2D<float> off(30, 0);
    float untouched = -5;
    VOQ::ImgMatchSubpixel(first.data(), W, W, CRect<int>(0, 0, W, W), second.data(), W, W, templ, 8, &off,
                          &untouched);
    EXPECT_EQ(off.x, 30.0f);
    EXPECT_EQ(untouched, -5.0f);
}

TEST(ImgRigidAlign, TranslationAndBrightness)
{
    const Texture tex(11);
    const int W = 120, H = 110;
    const std::vector<float> a = tex.Image(W, H);
    const CRect<int> all(0, 0, W, H);
    double dx = 9, dy = 9, b = 9;

    ASSERT_TRUE(VOQ::ImgRigidAlign(a.data(), W, H, all, a.data(), W, H, all, &dx, &dy, &b));
    EXPECT_EQ(dx, 0.0);
    EXPECT_EQ(dy, 0.0);
    EXPECT_EQ(b, 0.0);

    std::vector<float> raised = a;
    for (float& v : raised) v += 10.0f;
    ASSERT_TRUE(VOQ::ImgRigidAlign(a.data(), W, H, all, raised.data(), W, H, all, &dx, &dy, &b));
    EXPECT_EQ(dx, 0.0);
    EXPECT_EQ(dy, 0.0);
    EXPECT_NEAR(b, -10.0, 1e-3);

    // Content of the second image sits 3 right and 2 up in the first.
    const std::vector<float> moved = tex.Image(W, H, 3, -2);
    ASSERT_TRUE(VOQ::ImgRigidAlign(a.data(), W, H, all, moved.data(), W, H, all, &dx, &dy, &b));
    EXPECT_EQ(dx, 3.0);
    EXPECT_EQ(dy, -2.0);

    const std::vector<float> frac = tex.Image(W, H, -4.5, 2.75);
    ASSERT_TRUE(VOQ::ImgRigidAlign(a.data(), W, H, all, frac.data(), W, H, all, &dx, &dy, &b));
    EXPECT_NEAR(dx, -4.5, 0.05);
    EXPECT_NEAR(dy, 2.75, 0.05);

    // Regions too small for templates.
    dx = 9;
    EXPECT_FALSE(
        VOQ::ImgRigidAlign(a.data(), W, H, all, a.data(), W, H, CRect<int>(0, 0, 2, H), &dx, &dy, &b));
    EXPECT_FALSE(
        VOQ::ImgRigidAlign(a.data(), W, H, all, a.data(), W, H, CRect<int>(0, 0, 9, H), &dx, &dy, &b));
    EXPECT_EQ(dx, 9.0);
}

TEST(ImgStitching, IdenticalImagesGiveTheImage)
{
    const Texture tex(3);
    const int W = 50, H = 40;
    const std::vector<float> a = tex.Image(W, H);
    std::vector<float> mosaic(3, 1.0f);
    int mw = 0, mh = 0;
    ASSERT_TRUE(VOQ::ImgStitching(a.data(), W, H, CRect<int>(0, 0, W, H), a.data(), W, H,
                                  CRect<int>(0, 0, W, H), &mosaic, &mw, &mh));
    ASSERT_EQ(mw, W);
    ASSERT_EQ(mh, H);
    EXPECT_EQ(mosaic, a);
}

// A smaller second image whose content lies 40 right and 10 down in the
// first: the mosaic spans both, 0 where neither reaches.
TEST(ImgStitching, JoinsOverlappingImages)
{
    const Texture tex(5);
    const int W1 = 100, H1 = 80, W2 = 80, H2 = 70;
    const std::vector<float> base = tex.Image(W1, H1);
    const std::vector<float> patch = tex.Image(W2, H2, 40, 10);
    std::vector<float> mosaic;
    int mw = 0, mh = 0;
    // The larger image is the base whichever comes first.
    ASSERT_TRUE(VOQ::ImgStitching(patch.data(), W2, H2, CRect<int>(0, 0, W2, H2), base.data(), W1, H1,
                                  CRect<int>(0, 0, W1, H1), &mosaic, &mw, &mh));
    // The patch loses its one-pixel frame: columns 41 .. 118, rows 11 .. 78.
    ASSERT_EQ(mw, 119);
    ASSERT_EQ(mh, 80);
    auto at = [&](int x, int y) { return mosaic[static_cast<size_t>(y) * mw + x]; };
    EXPECT_NEAR(at(110, 40), tex.At(110, 40), 1e-3);
    EXPECT_NEAR(at(60, 30), tex.At(60, 30), 1e-3);
    EXPECT_NEAR(at(5, 5), tex.At(5, 5), 1e-3);
    EXPECT_EQ(at(110, 5), 0.0f);
    EXPECT_EQ(at(118, 79), 0.0f);

    // A patch two pixels wide is refused.
    EXPECT_FALSE(VOQ::ImgStitching(base.data(), W1, H1, CRect<int>(0, 0, W1, H1), patch.data(), W2, H2,
                                   CRect<int>(0, 0, 2, H2), &mosaic, &mw, &mh));
}
