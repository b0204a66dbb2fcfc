// Projective and elastic registration and their warps.
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

#include "Texture.h"
#include "voq/image/FltImg.h"
#include "voq/imgwarp/ImgProjAlign.h"

using VOQ::CRect;

namespace {

std::vector<float> Scaled(std::vector<float> v, float k)
{
    for (float& x : v) x *= k;
    return v;
}

TEST(ImgProjDefm, IdentityAndDegenerate)
{
    const int w = 5, h = 4;
    std::vector<float> src(w * h);
    for (int i = 0; i < w * h; ++i) src[i] = static_cast<float>(i + 1);
    std::vector<float> dst(w * h, 9.0f);
    const CRect<int> all(0, 0, w, h);
    const double id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    VOQ::ImgProjDefm(src.data(), w, h, all, dst.data(), w, h, all, id, false);
    EXPECT_EQ(dst, src);
    VOQ::ImgProjDefm(src.data(), w, h, all, dst.data(), w, h, all, id, true);
    EXPECT_EQ(dst[0], 1.0f);
    EXPECT_EQ(dst[w - 1], 0.0f);           // last column
    EXPECT_EQ(dst[(h - 1) * w + 1], 0.0f); // last row
    const double zero[9] = {1, 0, 0, 0, 1, 0, 0, 0, 0};
    VOQ::ImgProjDefm(src.data(), w, h, all, dst.data(), w, h, all, zero, false);
    for (float v : dst) EXPECT_EQ(v, 0.0f);
    // Bytes truncate.
    std::vector<unsigned char> b = {10, 20, 30, 40}, bd(4);
    const double half[9] = {1, 0, 0.5, 0, 1, 0, 0, 0, 1};
    VOQ::ImgProjDefm(b.data(), 2, 2, CRect<int>(0, 0, 2, 2), bd.data(), 2, 2, CRect<int>(0, 0, 2, 2), half,
                     false);
    EXPECT_EQ(bd[0], 20);
    EXPECT_EQ(bd[1], 0);
}

TEST(ImgElasDefm, ZeroDisplacementAndClippedFields)
{
    const int w = 4, h = 3;
    std::vector<float> src(w * h), zero(w * h, 0.0f), dst(w * h, 7.0f);
    for (int i = 0; i < w * h; ++i) src[i] = static_cast<float>(i + 1);
    const CRect<int> all(0, 0, w, h);
    VOQ::ImgElasDefm(src.data(), w, h, all, zero.data(), w, h, all, zero.data(), w, h, all, dst.data(), w, h,
                     all, false);
    EXPECT_EQ(dst, src);
    // Fields of 2 x 2 only: the rest of the destination becomes 0 instead of
    // reading past them.
    std::vector<float> small(4, 0.0f);
    VOQ::ImgElasDefm(src.data(), w, h, all, small.data(), 2, 2, CRect<int>(0, 0, 2, 2), small.data(), 2, 2,
                     CRect<int>(0, 0, 2, 2), dst.data(), w, h, all, false);
    EXPECT_EQ(dst[0], 1.0f);
    EXPECT_EQ(dst[w + 1], src[w + 1]);
    EXPECT_EQ(dst[2], 0.0f);
    EXPECT_EQ(dst[2 * w], 0.0f);
}

TEST(ImgProjAlign, ShiftedTextureGivesTranslation)
{
    const int w = 240, h = 240;
    voqtest::Texture tex(7, 3000, 280.0);
    const std::vector<float> a = Scaled(tex.Image(w, h), 20.0f), b = Scaled(tex.Image(w, h, 3.0, 2.0), 20.0f);
    const CRect<int> all(0, 0, w, h);
    double hom[9] = {0};
    ASSERT_TRUE(VOQ::ImgProjAlign(a.data(), w, h, all, b.data(), w, h, all, hom));
    for (double& v : hom) v /= hom[8];
    EXPECT_NEAR(hom[0], 1.0, 0.01);
    EXPECT_NEAR(hom[4], 1.0, 0.01);
    EXPECT_NEAR(hom[1], 0.0, 0.01);
    EXPECT_NEAR(hom[2], 3.0, 0.5);
    EXPECT_NEAR(hom[5], 2.0, 0.5);

    // Flat images: no cell qualifies.
    std::vector<float> flat(static_cast<size_t>(w) * h, 5.0f);
    double keep[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_FALSE(VOQ::ImgProjAlign(flat.data(), w, h, all, flat.data(), w, h, all, keep));
    EXPECT_EQ(keep[0], 1.0);

    // Through the float image.
    VOQ::SColorTable::Initialize();
    VOQ::CFltImg first(w, h), second(w, h), out;
    std::copy(a.begin(), a.end(), first.Data().Ptr());
    std::copy(b.begin(), b.end(), second.Data().Ptr());
    first.FloatDataChanged();
    second.FloatDataChanged();
    ASSERT_TRUE(out.ProjAlign(first, second, true));
    EXPECT_NEAR(out.Data()[100 * w + 100], second.Data()[100 * w + 100], 20.0f);
    EXPECT_FALSE(out.ProjAlign(out, second, true));
    // A colour first input: its planes are warped the same way; the second
    // input's colour plays no part.
    std::vector<unsigned char> rgb(static_cast<size_t>(w) * h * 3);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<unsigned char>(a[i / 3]);
    ASSERT_TRUE(first.SetTrueColor(rgb.data(), static_cast<int>(rgb.size())));
    ASSERT_TRUE(out.ProjAlign(first, second, false));
    EXPECT_TRUE(out.HasTrueColor());
    EXPECT_EQ(out.GetColorTable(), -1);
    ASSERT_TRUE(out.ElasAlign(first, second, false));
    EXPECT_TRUE(out.HasTrueColor());
    EXPECT_NEAR(out.Data()[100 * w + 100], second.Data()[100 * w + 100], 20.0f);
    VOQ::CFltImg narrow(w - 1, h);
    EXPECT_FALSE(out.ElasAlign(first, narrow, false));
    EXPECT_FALSE(out.ElasAlign(first, out, false));
}

TEST(ImgElasAlign, NarrowRegionFails)
{
    std::vector<float> img(100 * 100, 1.0f), dx(100 * 100), dy(100 * 100);
    const CRect<int> all(0, 0, 100, 100);
    EXPECT_FALSE((VOQ::ImgElasAlign<float, float>)(img.data(), 100, 100, all, img.data(), 100, 100, all,
                                                   dx.data(), 100, 100, all, dy.data(), 100, 100, all));
}

TEST(ImgElasAlign, ShiftedTextureGivesDisplacement)
{
    const int w = 300, h = 300;
    voqtest::Texture tex(11, 4000, 340.0);
    const std::vector<float> a = tex.Image(w, h), b = tex.Image(w, h, 1.0, 0.0);
    const CRect<int> all(0, 0, w, h);
    std::vector<float> dx(static_cast<size_t>(w) * h), dy(dx.size());
    ASSERT_TRUE((VOQ::ImgElasAlign<float, float>)(a.data(), w, h, all, b.data(), w, h, all, dx.data(), w, h,
                                                  all, dy.data(), w, h, all));
    EXPECT_NEAR(dx[150 * w + 150], 1.0f, 0.5f);
    EXPECT_NEAR(dy[150 * w + 150], 0.0f, 0.5f);
}

} // namespace
