/*
 * Checks the 3D fitting routines: a height plane z = a x + b y + c, a total least-squares plane
 * given as centroid and normal, a polynomial height surface, a 2D Gaussian on heights, and Hough
 * voting for spheres on a grid. Every input is built exactly from known parameters, so each fit is
 * compared with them. Failure cases check the return value and that outputs passed in keep their
 * old values. SpherePoints supplies evenly spread sphere samples for the Hough tests.
 */
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

#include "voq/geometry3d/Fit3D.h"

using VOQ::CPt3D;

namespace {

// n points spread evenly over the sphere (golden-angle spiral).
std::vector<CPt3D<float>> SpherePoints(const CPt3D<double>& c, double r, int n)
{
    std::vector<CPt3D<float>> pts;
    // Successive points turn by the golden angle while z steps evenly from 1 - 1/n down to -1 +
    // 1/n; s is the radius of the circle of latitude at z.
    const double golden = 3.14159265358979323846 * (3 - std::sqrt(5.0));
    for (int i = 0; i < n; ++i) {
        const double z = 1 - 2 * (i + 0.5) / n, s = std::sqrt(1 - z * z), a = golden * i;
        pts.emplace_back(static_cast<float>(c.x + r * s * std::cos(a)),
                         static_cast<float>(c.y + r * s * std::sin(a)), static_cast<float>(c.z + r * z));
    }
    return pts;
}

} // namespace

TEST(FitPlane, HeightPlaneRecoversCoefficientsAndRefusesALine)
{
    std::vector<CPt3D<float>> pts;
    for (int x = -2; x <= 2; ++x)
        for (int y = -1; y <= 3; ++y) pts.emplace_back(float(x), float(y), float(2 * x - y + 3));
    double a = 0, b = 0, c = 0;
    ASSERT_TRUE(VOQ::FitPlane<float>(pts.data(), static_cast<int>(pts.size()), &a, &b, &c));
    EXPECT_NEAR(a, 2, 1e-12);
    EXPECT_NEAR(b, -1, 1e-12);
    EXPECT_NEAR(c, 3, 1e-12);

    // All four points share x and y, so no height plane fits; the check of a after both failures
    // shows nothing was written.
    const std::vector<CPt3D<float>> stacked = {{1, 2, 0}, {1, 2, 1}, {1, 2, 5}, {1, 2, 7}};
    a = b = c = 42;
    EXPECT_FALSE(VOQ::FitPlane<float>(stacked.data(), 4, &a, &b, &c));
    EXPECT_FALSE(VOQ::FitPlane<float>(pts.data(), 2, &a, &b, &c));
    EXPECT_EQ(a, 42);
}

TEST(FitPlane, TotalLeastSquaresGivesCentroidAndUnitNormal)
{
    const std::vector<CPt3D<float>> sq = {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    CPt3D<float> c, n;
    ASSERT_TRUE((VOQ::FitPlane<float, float>(sq.data(), 4, &c, &n)));
    // The centroid of the unit square at height 1 is (0.5, 0.5, 1); the normal's sign is not
    // fixed, hence fabs.
    EXPECT_EQ(c, CPt3D<float>(0.5f, 0.5f, 1));
    EXPECT_FLOAT_EQ(std::fabs(n.z), 1);
    EXPECT_FLOAT_EQ(n.x, 0);
    EXPECT_FLOAT_EQ(n.y, 0);

    // A tilted plane in double: the normal is parallel to (1, 1, 1).
    std::vector<CPt3D<double>> tilted;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) tilted.emplace_back(i, j, 6.0 - i - j);
    CPt3D<double> cd, nd;
    ASSERT_TRUE((VOQ::FitPlane<double, double>(tilted.data(), 16, &cd, &nd)));
    EXPECT_NEAR(cd.x, 1.5, 1e-12);
    EXPECT_NEAR(cd.z, 3.0, 1e-12);
    const double k = 1 / std::sqrt(3.0);
    // A unit normal parallel to (1, 1, 1) has dot product ±1 with (1, 1, 1)/√3.
    EXPECT_NEAR(std::fabs(nd.x * k + nd.y * k + nd.z * k), 1, 1e-12);

    CPt3D<float> c2(7, 7, 7), n2(7, 7, 7);
    EXPECT_FALSE((VOQ::FitPlane<float, float>(sq.data(), 2, &c2, &n2)));
    EXPECT_EQ(c2, CPt3D<float>(7, 7, 7));
    EXPECT_EQ(n2, CPt3D<float>(7, 7, 7));
}

TEST(FitPolynomialSurf, TermOrderAndExactQuadratic)
{
    std::vector<CPt3D<float>> pts;
    for (int x = -3; x <= 3; ++x)
        for (int y = -3; y <= 3; ++y)
            pts.emplace_back(float(x), float(y), float(1 + 2 * x - y + 0.5 * x * x + x * y - 0.25 * y * y));
    std::vector<double> coef;
    std::vector<int> xp, yp;
    ASSERT_TRUE(VOQ::FitPolynomialSurf<float>(pts.data(), static_cast<int>(pts.size()), 2, &coef, &xp, &yp));
    // Terms run by total degree, x power falling within each degree: 1, x, y, x², xy, y², which
    // matches the coefficient order in want.
    EXPECT_EQ(xp, (std::vector<int>{0, 1, 0, 2, 1, 0}));
    EXPECT_EQ(yp, (std::vector<int>{0, 0, 1, 0, 1, 2}));
    const double want[6] = {1, 2, -1, 0.5, 1, -0.25};
    ASSERT_EQ(coef.size(), 6u);
    for (int t = 0; t < 6; ++t) EXPECT_NEAR(coef[t], want[t], 1e-9) << t;

    // A negative degree fits the constant term alone: the mean height.
    ASSERT_TRUE(VOQ::FitPolynomialSurf<float>(pts.data(), static_cast<int>(pts.size()), -1, &coef, &xp, &yp));
    ASSERT_EQ(coef.size(), 1u);
    double mean = 0;
    for (const auto& p : pts) mean += p.z;
    EXPECT_NEAR(coef[0], mean / pts.size(), 1e-9);

    // No points: an all-zero system, which the decomposition refuses.
    EXPECT_FALSE(VOQ::FitPolynomialSurf<float>(pts.data(), 0, 2, &coef, &xp, &yp));
    // A degree whose term count passes the int range fails instead of
    // wrapping.
    EXPECT_FALSE(VOQ::FitPolynomialSurf<float>(pts.data(), 1, 70000, &coef, &xp, &yp));
}

TEST(FitGauss, RecoversCentresAndVariances)
{
    std::vector<CPt3D<int>> pts;
    for (int x = -3; x <= 3; ++x)
        for (int y = -3; y <= 3; ++y) {
            // Amplitude 10000, centre (1, -1) and variance 4 on each axis, since 2σ² = 8; heights
            // are rounded to int, hence the tolerances.
            const double z = 10000 * std::exp(-(x - 1.0) * (x - 1.0) / 8 - (y + 1.0) * (y + 1.0) / 8);
            pts.emplace_back(x, y, static_cast<int>(std::lround(z)));
        }
    double p[5] = {};
    ASSERT_TRUE(VOQ::FitGauss<int>(pts.data(), static_cast<int>(pts.size()), p));
    // The parameters are amplitude, x centre, x variance, y centre, y variance.
    EXPECT_NEAR(p[0], 10000, 20);
    EXPECT_NEAR(p[1], 1, 0.01);
    EXPECT_NEAR(p[2], 4, 0.02);
    EXPECT_NEAR(p[3], -1, 0.01);
    EXPECT_NEAR(p[4], 4, 0.02);

    // Four points are refused.
    EXPECT_FALSE(VOQ::FitGauss<int>(pts.data(), 4, p));
    // A zero height fails the fit and prints the message shown on stderr.
    pts[3].z = 0;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(VOQ::FitGauss<int>(pts.data(), static_cast<int>(pts.size()), p));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[FitCauss] z coord must be > 0.\n");

    // A bowl (ln z rising away from the centre) has no maximum.
    std::vector<CPt3D<int>> bowl;
    for (int x = -2; x <= 2; ++x)
        for (int y = -2; y <= 2; ++y) bowl.emplace_back(x, y, 1 + x * x + y * y);
    EXPECT_FALSE(VOQ::FitGauss<int>(bowl.data(), static_cast<int>(bowl.size()), p));
}

TEST(HoughSphere, FindsASphereCentredOnACell)
{
    // The grid spans 0 to 20 in 20 cells on each axis, so cell centres fall at k + 0.5 and this
    // centre is matched exactly.
    const CPt3D<double> c(10.5, 8.5, 12.5);
    const auto pts = SpherePoints(c, 5, 200);
    const int n = static_cast<int>(pts.size());
    CPt3D<double> centres[3];
    double radii[3];
    int got = VOQ::HoughSphere<float>(pts.data(), n, 0, 20, 20, 0, 20, 20, 0, 20, 20, 5.0, centres, radii, 3);
    ASSERT_GE(got, 1);
    EXPECT_EQ(centres[0].x, c.x);
    EXPECT_EQ(centres[0].y, c.y);
    EXPECT_EQ(centres[0].z, c.z);
    EXPECT_EQ(radii[0], 5.0);

    // Radius taken from a range 2.5 to 7.5 in 5 steps instead of one fixed radius.
    got = VOQ::HoughSphere<float>(pts.data(), n, 0, 20, 20, 0, 20, 20, 0, 20, 20, 2.5, 7.5, 5, centres, radii,
                                  3);
    ASSERT_GE(got, 1);
    EXPECT_NEAR(centres[0].x, c.x, 1e-12);
    EXPECT_NEAR(centres[0].y, c.y, 1e-12);
    EXPECT_NEAR(centres[0].z, c.z, 1e-12);
    EXPECT_NEAR(radii[0], 5.0, 1e-12);

    // A zero radius, zero result slots, or a reversed radius range all return 0.
    EXPECT_EQ(VOQ::HoughSphere<float>(pts.data(), n, 0, 20, 20, 0, 20, 20, 0, 20, 20, 0.0, centres, radii, 3),
              0);
    EXPECT_EQ(VOQ::HoughSphere<float>(pts.data(), n, 0, 20, 20, 0, 20, 20, 0, 20, 20, 5.0, centres, radii, 0),
              0);
    EXPECT_EQ(VOQ::HoughSphere<float>(pts.data(), n, 0, 20, 20, 0, 20, 20, 0, 20, 20, 7.5, 2.5, 5, centres,
                                      radii, 3),
              0);
}

TEST(HoughSphere, WritesOnlyFourVotesOrMoreBestFirst)
{
    // Four points on the sphere of radius 5 about (10.5, 8.5, 12.5), none on
    // an axis through the centre, so each gives the centre's line one vote.
    const CPt3D<double> c(10.5, 8.5, 12.5);
    // Each direction is a unit vector, e.g. 0.48² + 0.6² + 0.64² = 1.
    const double dir[4][3] = {{0.6, 0.8, 0}, {-0.6, 0, 0.8}, {0.8, -0.6, 0}, {0.48, -0.6, 0.64}};
    std::vector<CPt3D<float>> pts;
    for (const auto& u : dir)
        pts.emplace_back(float(c.x + 5 * u[0]), float(c.y + 5 * u[1]), float(c.z + 5 * u[2]));
    CPt3D<double> centres[2];
    double radii[2];
    // The y and z grids hold one cell each, so only candidates along x remain; three points fall
    // short of the four votes needed and return 0, four points return one sphere.
    EXPECT_EQ(VOQ::HoughSphere<float>(pts.data(), 3, 0, 20, 20, 8, 9, 1, 12, 13, 1, 5.0, centres, radii, 2),
              0);
    ASSERT_EQ(VOQ::HoughSphere<float>(pts.data(), 4, 0, 20, 20, 8, 9, 1, 12, 13, 1, 5.0, centres, radii, 2),
              1);
    EXPECT_EQ(centres[0].x, c.x);

    // Two separate spheres: the one with more points comes first.
    auto a = SpherePoints(CPt3D<double>(10.5, 10.5, 10.5), 4, 20);
    const auto b = SpherePoints(CPt3D<double>(40.5, 30.5, 20.5), 4, 30);
    a.insert(a.end(), b.begin(), b.end());
    // Unit cells again: 50, 40 and 30 cells over spans of 50, 40 and 30.
    ASSERT_EQ(VOQ::HoughSphere<float>(a.data(), static_cast<int>(a.size()), 0, 50, 50, 0, 40, 40, 0, 30, 30,
                                      4.0, centres, radii, 2),
              2);
    EXPECT_EQ(centres[0].x, 40.5);
    EXPECT_EQ(centres[0].y, 30.5);
    EXPECT_EQ(centres[1].x, 10.5);
    EXPECT_EQ(centres[1].z, 10.5);
}
