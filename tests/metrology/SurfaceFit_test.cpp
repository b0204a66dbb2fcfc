/*
 * Fits planes, polynomial surfaces and a 2D Gaussian to synthetic height images, removes fitted
 * surfaces, and computes surface normals. Each fit is checked against the exact coefficients that
 * built the data. The failure paths are checked too: singular regions, weight regions smaller than
 * the data, thresholds above every value, and mismatched term vectors.
 */
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

#include "voq/metrology/SurfaceFit.h"

using namespace VOQ;

namespace {
using R = CRect<int>;

std::vector<float> Plane(int w, int h)
{
    std::vector<float> z(w * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) z[y * w + x] = 2.0f * x - 3.0f * y + 5.0f;
    return z;
}
} // namespace

TEST(SurfaceFit, PlaneAnyStepAndRemoval)
{
    const int w = 20, h = 15;
    auto z = Plane(w, h);
    // Zero and negative steps also give the exact plane, just as positive ones do.
    for (int step : {-2, 0, 1, 3, 7}) {
        double a = 0, b = 0, c = 0;
        ASSERT_TRUE(ImgFitPlane<float>(z.data(), w, h, R(2, 1, 19, 14), step, &a, &b, &c)) << step;
        EXPECT_NEAR(a, 2, 1e-9);
        EXPECT_NEAR(b, -3, 1e-9);
        EXPECT_NEAR(c, 5, 1e-8);
    }
    // One row: singular, results unchanged.
    double a = 7, b = 7, c = 7;
    // A single row gives no slope in y, so the fit fails and the outputs keep their 7.
    EXPECT_FALSE(ImgFitPlane<float>(z.data(), w, h, R(0, 4, w, 5), 1, &a, &b, &c));
    EXPECT_EQ(a, 7);
    // Weighted with the weight region smaller than the heights: only the
    // samples with a weight count (rows 0..2 here, weight 1).
    std::vector<float> g(w * 3, 1.0f);
    // The weights cover only rows 0 to 2, so only those rows take part in the fit. Those rows
    // still carry the plane's y slope of -3.
    ASSERT_TRUE((ImgFitPlane<float, float>(z.data(), w, h, R(0, 0, w, h), g.data(), w, 3, R(0, 0, w, 3), 1,
                                           &a, &b, &c)));
    EXPECT_NEAR(b, -3, 1e-9);
    auto m = z;
    ImgRemovePlane<float>(m.data(), w, h, R(0, 0, w, h), 2, -3, 5, 1);
    for (float v : m) EXPECT_EQ(v, 0.0f);
    std::vector<float> f(w * h, 0.0f);
    // A last argument of 0 adds the plane, so zeros become z. On the next line, -1 subtracts it
    // again, as 1 does.
    ImgRemovePlane<float>(f.data(), w, h, R(0, 0, w, h), 2, -3, 5, 0);
    EXPECT_EQ(f, z);
    ImgRemovePlane<float>(f.data(), w, h, R(0, 0, w, h), 2, -3, 5, -1);
    for (float v : f) EXPECT_EQ(v, 0.0f);
}

TEST(SurfaceFit, Polynomial)
{
    const int w = 12, h = 10;
    std::vector<float> z(w * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            z[y * w + x] = static_cast<float>(1 + 0.5 * x - y + 0.1 * x * x + 0.2 * x * y);
    std::vector<double> coef;
    std::vector<int> px, py;
    ASSERT_TRUE(ImgFitPolynomialSurf<float>(z.data(), w, h, R(0, 0, w, h), 2, 1, &coef, &px, &py));
    // The terms are ordered by total degree, and within each degree from the highest x power down:
    // 1, x, y, x², xy, y².
    EXPECT_EQ(px, (std::vector<int>{0, 1, 0, 2, 1, 0}));
    EXPECT_EQ(py, (std::vector<int>{0, 0, 1, 0, 1, 2}));
    const double want[6] = {1, 0.5, -1, 0.1, 0.2, 0};
    for (int t = 0; t < 6; ++t) EXPECT_NEAR(coef[t], want[t], 1e-4);
    auto m = z;
    ImgRemovePolynomialSurf<float>(m.data(), w, h, R(0, 0, w, h), coef, px, py, 1);
    for (float v : m) EXPECT_NEAR(v, 0.0f, 1e-3);
    // A degree of -1 keeps only the constant term, which equals the mean height.
    ASSERT_TRUE(ImgFitPolynomialSurf<float>(z.data(), w, h, R(0, 0, w, h), -1, 1, &coef, &px, &py));
    ASSERT_EQ(coef.size(), 1u);
    double mean = 0;
    for (float v : z) mean += v;
    EXPECT_NEAR(coef[0], mean / (w * h), 1e-4);
    // Mismatched vectors: nothing happens.
    auto u = z;
    // py is empty while px is not, so the removal leaves the image unchanged.
    ImgRemovePolynomialSurf<float>(u.data(), w, h, R(0, 0, w, h), coef, px, std::vector<int>{}, 1);
    EXPECT_EQ(u, z);
}

TEST(SurfaceFit, Gauss)
{
    const int w = 40, h = 60;
    std::vector<float> v(w * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            v[y * w + x] =
                static_cast<float>(10 * std::exp(-(x - 20.0) * (x - 20) / 8 - (y - 30.0) * (y - 30) / 18));
    double r[5];
    ASSERT_TRUE(ImgFitGauss<float>(v.data(), w, h, R(0, 0, w, h), 0.5f, r));
    // The exponent denominators are 8 = 2·4 and 18 = 2·9. The results are therefore amplitude 10,
    // x centre 20, x variance 4, y centre 30 and y variance 9.
    const double want[5] = {10, 20, 4, 30, 9};
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(r[i], want[i], 1e-3) << i;
    // Zero and negative values passing a threshold <= 0 are skipped.
    auto z = v;
    z[0] = 0.0f;
    z[1] = -1.0f;
    // The zero and negative samples pass a threshold of -5, yet the fit still succeeds because
    // they are skipped.
    ASSERT_TRUE(ImgFitGauss<float>(z.data(), w, h, R(0, 0, w, h), -5.0f, r));
    testing::internal::CaptureStderr();
    // The peak is 10, so a threshold of 100 leaves no data. The function reports this on stderr
    // and returns false.
    EXPECT_FALSE(ImgFitGauss<float>(v.data(), w, h, R(0, 0, w, h), 100.0f, r));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[ImgFitGauss] All data < threshold.\n");
}

TEST(SurfaceFit, Normals)
{
    const int w = 6, h = 5;
    std::vector<float> flat(w * h, 3.0f);
    std::vector<CPt3D<float>> n(w * h);
    ImgSurfNormal<float, float>(flat.data(), w, h, R(0, 0, w, h), n.data(), w, h);
    for (const auto& p : n) {
        EXPECT_NEAR(p.x, 0.0f, 1e-6);
        EXPECT_NEAR(p.y, 0.0f, 1e-6);
        EXPECT_NEAR(p.z, 1.0f, 1e-6);
    }
    // A one-pixel-high image cannot fit its windows: (0, 0, 1).
    std::vector<float> row{1, 2, 3};
    std::vector<CPt3D<float>> m(3);
    // No window fits a single row, so the normal falls back to (0, 0, 1).
    ImgSurfNormal<float, float>(row.data(), 3, 1, R(0, 0, 3, 1), m.data(), 3, 1);
    EXPECT_EQ(m[1].z, 1.0f);
    auto z = Plane(w, h);
    ImgSurfNormal<float, float>(z.data(), w, h, R(0, 0, w, h), n.data(), w, h);
    // n[7] is pixel (1, 1). The gradient (2, -3) gives the normal (-2, 3, 1)/√14.
    EXPECT_NEAR(n[7].x, -2 / std::sqrt(14.0), 1e-5);
    EXPECT_NEAR(n[7].y, 3 / std::sqrt(14.0), 1e-5);
}
