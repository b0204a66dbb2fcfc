#include <cmath>
#include <gtest/gtest.h>
#include <iostream>
#include <sstream>
#include <vector>

#include "voq/geometry2d/Fit2D.h"

using VOQ::CPt2D;
using PD = CPt2D<double>;
using PI = CPt2D<int>;

namespace {

const double kPi = 3.141592653589793;

// Captures std::cerr for the lifetime of the object.
class CerrCapture {
public:
    CerrCapture() : m_old(std::cerr.rdbuf(m_buf.rdbuf())) {}
    ~CerrCapture() { std::cerr.rdbuf(m_old); }
    std::string Text() const { return m_buf.str(); }

private:
    std::ostringstream m_buf;
    std::streambuf* m_old;
};

} // namespace

TEST(Fit2D, LineSlopeForm)
{
    const PD pts[] = {PD(0, 1), PD(1, 3), PD(2, 5)};
    double a = 0, b = 0;
    ASSERT_TRUE(VOQ::FitLine(pts, 3, &a, &b));
    EXPECT_NEAR(a, 2, 1e-12);
    EXPECT_NEAR(b, 1, 1e-12);

    const PD vertical[] = {PD(4, 1), PD(4, 3), PD(4, 5)};
    a = b = 7;
    EXPECT_FALSE(VOQ::FitLine(vertical, 3, &a, &b));
    EXPECT_FALSE(VOQ::FitLine(pts, 1, &a, &b));
    EXPECT_EQ(a, 7);
    EXPECT_EQ(b, 7);
}

TEST(Fit2D, LineNormalForm)
{
    const PD diag[] = {PD(0, 0), PD(1, 1), PD(2, 2), PD(5, 5)};
    double a = 0, b = 0, c = 1;
    ASSERT_TRUE(VOQ::FitLine(diag, 4, &a, &b, &c));
    EXPECT_NEAR(std::abs(a), 1 / std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(a, -b, 1e-12);
    EXPECT_NEAR(c, 0, 1e-12);

    // A vertical line, which the slope form cannot give.
    const PD vertical[] = {PD(4, 1), PD(4, 3), PD(4, 6)};
    ASSERT_TRUE(VOQ::FitLine(vertical, 3, &a, &b, &c));
    EXPECT_NEAR(std::abs(a), 1, 1e-12);
    EXPECT_NEAR(b, 0, 1e-12);
    EXPECT_NEAR(c / a, 4, 1e-12);

    // Noisy points around y = 0.5 x + 1: the normal is perpendicular to it.
    const PD noisy[] = {PD(0, 1.1), PD(2, 1.9), PD(4, 3.05), PD(6, 3.95), PD(8, 5.02)};
    ASSERT_TRUE(VOQ::FitLine(noisy, 5, &a, &b, &c));
    EXPECT_NEAR(a * a + b * b, 1, 1e-12);
    EXPECT_NEAR(-a / b, 0.5, 0.02);
    EXPECT_FALSE(VOQ::FitLine(noisy, 1, &a, &b, &c));
}

TEST(Fit2D, Circle)
{
    const PD pts[] = {PD(15, 20), PD(10, 25), PD(5, 20), PD(10, 15)};
    CPt2D<double> c;
    double r = 0;
    ASSERT_TRUE(VOQ::FitCircle(pts, 4, &c, &r));
    EXPECT_NEAR(c.x, 10, 1e-9);
    EXPECT_NEAR(c.y, 20, 1e-9);
    EXPECT_NEAR(r, 5, 1e-9);

    const PI ipts[] = {PI(13, 24), PI(7, 16), PI(15, 20), PI(10, 15), PI(6, 23)};
    ASSERT_TRUE(VOQ::FitCircle(ipts, 5, &c, &r));
    EXPECT_NEAR(c.x, 10, 1e-9);
    EXPECT_NEAR(c.y, 20, 1e-9);
    EXPECT_NEAR(r, 5, 1e-9);

    const PD line[] = {PD(0, 0), PD(1, 1), PD(2, 2)};
    EXPECT_FALSE(VOQ::FitCircle(line, 3, &c, &r));
    EXPECT_FALSE(VOQ::FitCircle(pts, 2, &c, &r));
}

TEST(Fit2D, Ellipse)
{
    // x^2 / 16 + y^2 / 4 = 1.
    std::vector<PI> pts = {PI(4, 0), PI(-4, 0), PI(0, 2), PI(0, -2), PI(4, 0), PI(0, 2)};
    double coef[5] = {9, 9, 9, 9, 9};
    EXPECT_FALSE(VOQ::FitEllipse(pts.data(), 4, coef));
    EXPECT_EQ(coef[0], 9);

    // Points of the ellipse x^2 + 4 y^2 = 100 (axes 10 and 5), off-axis too.
    const PI e[] = {PI(10, 0), PI(-10, 0), PI(0, 5), PI(0, -5), PI(6, 4), PI(-8, -3)};
    ASSERT_TRUE(VOQ::FitEllipse(e, 6, coef));
    EXPECT_NEAR(coef[0], 0.01, 1e-9);
    EXPECT_NEAR(coef[1], 0, 1e-9);
    EXPECT_NEAR(coef[2], 0.04, 1e-9);
    EXPECT_NEAR(coef[3], 0, 1e-9);
    EXPECT_NEAR(coef[4], 0, 1e-9);

    // A hyperbola x^2 - y^2 = 9: written, but not an ellipse.
    const PI h[] = {PI(3, 0), PI(-3, 0), PI(5, 4), PI(5, -4), PI(-5, 4), PI(-5, -4)};
    for (double& v : coef) v = 9;
    EXPECT_FALSE(VOQ::FitEllipse(h, 6, coef));
    EXPECT_NEAR(coef[0], 1 / 9.0, 1e-9);
    EXPECT_NEAR(coef[2], -1 / 9.0, 1e-9);
}

TEST(Fit2D, Polynomial)
{
    const PI pts[] = {PI(0, 1), PI(1, 2), PI(2, 5), PI(3, 10), PI(-1, 2)};
    std::vector<double> c;
    ASSERT_TRUE(VOQ::FitPolynomialCurve(pts, 5, 2, &c));
    ASSERT_EQ(c.size(), 3u);
    EXPECT_NEAR(c[0], 1, 1e-9);
    EXPECT_NEAR(c[1], 0, 1e-9);
    EXPECT_NEAR(c[2], 1, 1e-9);

    // Order 0 (and a negative order) is the mean of y.
    for (int order : {0, -3}) {
        ASSERT_TRUE(VOQ::FitPolynomialCurve(pts, 5, order, &c));
        ASSERT_EQ(c.size(), 1u);
        EXPECT_NEAR(c[0], 4, 1e-12);
    }

    const PD dp[] = {PD(0.5, 2), PD(1.5, 4), PD(2.5, 6)};
    ASSERT_TRUE(VOQ::FitPolynomialCurve(dp, 3, 1, &c));
    EXPECT_NEAR(c[0], 1, 1e-9);
    EXPECT_NEAR(c[1], 2, 1e-9);

    // No points: a zero matrix fails and leaves the output alone.
    c.assign(2, 5.0);
    EXPECT_FALSE(VOQ::FitPolynomialCurve<double>(nullptr, 0, 1, &c));
    EXPECT_EQ(c, std::vector<double>(2, 5.0));
}

TEST(Fit2D, Gauss)
{
    const PI pts[] = {PI(4, 1), PI(5, 2), PI(6, 1)};
    double h = 0, c = 0, v = 0;
    ASSERT_TRUE(VOQ::FitGauss(pts, 3, &h, &c, &v));
    EXPECT_NEAR(h, 2, 1e-9);
    EXPECT_NEAR(c, 5, 1e-9);
    EXPECT_NEAR(v, 1 / (2 * std::log(2.0)), 1e-9);

    const PI zero[] = {PI(4, 1), PI(5, 0), PI(6, 1)};
    {
        CerrCapture cap;
        EXPECT_FALSE(VOQ::FitGauss(zero, 3, &h, &c, &v));
        EXPECT_EQ(cap.Text(), "[FitCauss] y coord must be > 0.\n");
    }
    // Opening upwards (a valley) is no Gaussian.
    const PI valley[] = {PI(4, 3), PI(5, 1), PI(6, 3)};
    EXPECT_FALSE(VOQ::FitGauss(valley, 3, &h, &c, &v));
    EXPECT_FALSE(VOQ::FitGauss(pts, 2, &h, &c, &v));
}

TEST(Fit2D, HoughLine)
{
    // Points spread along the vertical line x = 3.5 (the middle of distance
    // bin [3, 4)); 37 angle bins put a bin centre on angle 0, and the
    // neighbouring angles scatter the far points over several bins.
    std::vector<PD> pts;
    for (int y = -20; y <= 20; y += 10) pts.push_back(PD(3.5, y));
    pts.push_back(PD(7, 1));
    double ang = -1, dist = -1;
    const int votes = VOQ::HoughLine(pts.data(), static_cast<int>(pts.size()), -kPi / 2, kPi / 2, 37, 0, 10,
                                     10, &ang, &dist);
    EXPECT_EQ(votes, 5);
    EXPECT_NEAR(ang, 0, 1e-9);
    EXPECT_NEAR(dist, 3.5, 1e-12);

    // One point: one vote is below the minimum, though the outputs are set.
    ang = dist = -1;
    const PD one(3, 1);
    EXPECT_EQ(VOQ::HoughLine(&one, 1, 0, kPi, 4, 0, 10, 5, &ang, &dist), 0);
    EXPECT_NE(ang, -1);

    // Zero bins count as one: a single bin spanning the whole range.
    EXPECT_EQ(VOQ::HoughLine(pts.data(), 5, -0.01, 0.01, 0, 0, 10, 0, &ang, &dist), 5);
    EXPECT_NEAR(ang, 0, 1e-12);
    EXPECT_NEAR(dist, 5, 1e-12);

    // A distance just below the maximum lands in the last bin, never past it.
    const double top = std::nextafter(1.0, 0.0);
    const PD edge[] = {PD(top, 0), PD(top, 1), PD(top, 2)};
    EXPECT_EQ(VOQ::HoughLine(edge, 3, -1e-9, 1e-9, 1, 0.1, 1.0, 3, &ang, &dist), 3);
    EXPECT_NEAR(dist, 0.85, 1e-12);
}

TEST(Fit2D, HoughCircle)
{
    // Points on the circle of radius 4 about (15, 5); the cells of 2 x 2 bins
    // over [0, 20] x [0, 10] are centred at x 5, 15 and y 2.5, 7.5.
    std::vector<PI> pts = {PI(19, 5), PI(11, 5), PI(15, 9), PI(15, 1)};
    CPt2D<double> c(-1, -1);
    double r = -1;
    int votes = VOQ::HoughCircle(pts.data(), 4, 0, 20, 2, 0, 10, 2, 0, 8, 1, &c, &r);
    EXPECT_GE(votes, 3);
    EXPECT_EQ(c.x, 15);
    EXPECT_TRUE(c.y == 2.5 || c.y == 7.5);
    EXPECT_EQ(r, 4);

    // A grid with a cell centre on every integer finds the exact centre.
    votes = VOQ::HoughCircle(pts.data(), 4, -0.5, 29.5, 30, -0.5, 9.5, 10, 3.5, 4.5, 1, &c, &r);
    EXPECT_EQ(votes, 4);
    EXPECT_EQ(c, CPt2D<double>(15, 5));
    EXPECT_EQ(r, 4);
    // Votes shrink with the radius bin: four votes at radius 4 over radius
    // bins of width 1 from 0.5 count as int(4 * 1 / 4 + 0.5) = 1.
    EXPECT_EQ(VOQ::HoughCircle(pts.data(), 4, -0.5, 29.5, 30, -0.5, 9.5, 10, 0.5, 10.5, 10, &c, &r), 0);

    // Invalid radius range: nothing written.
    c = CPt2D<double>(-1, -1);
    r = -1;
    EXPECT_EQ(VOQ::HoughCircle(pts.data(), 4, 0, 20, 2, 0, 10, 2, 5, 5, 1, &c, &r), 0);
    EXPECT_EQ(VOQ::HoughCircle(pts.data(), 4, 0, 20, 2, 0, 10, 2, -5, 0, 1, &c, &r), 0);
    EXPECT_EQ(VOQ::HoughCircle(pts.data(), 4, 0, 20, 2, 0, 10, 2, 0, NAN, 1, &c, &r), 0);
    EXPECT_EQ(c, CPt2D<double>(-1, -1));
    EXPECT_EQ(r, -1);
    // Two points give at most two votes.
    EXPECT_EQ(VOQ::HoughCircle(pts.data(), 2, 0, 20, 2, 0, 10, 2, 0, 8, 1, &c, &r), 0);
}
