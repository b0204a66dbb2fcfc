/*
 * Tests for the camera record SCameraInfo, the radial distortion helpers, and the CRadDis
 * estimator. Grid images are made by mapping grid indices through fixed homographies, optionally
 * distorted with metrotest::Distort. The tests check that CRadDis refuses bad grids without
 * changing state, organises points into row and column lines, and recovers a known coefficient and
 * centre. Report text from std::cout is caught with CoutCapture.
 */
#include <gtest/gtest.h>
#include <iomanip>
#include <vector>

#include "MetrologyTestUtil.h"
#include "voq/metrology/Camera.h"

using namespace VOQ;
using metrotest::CoutCapture;

namespace {

using P2 = CPt2D<double>;

// A cols x rows grid seen by a plane-to-image homography, optionally
// distorted so that the model with (k, c) straightens it again.
std::vector<P2> GridImage(int cols, int rows, const double* H, double k, const P2& c, double r2)
{
    // Points come out row by row. Point (j, i) is mapped through H with a perspective divide, and
    // distortion is skipped entirely when k is 0.
    std::vector<P2> pts;
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) {
            const double w = H[6] * j + H[7] * i + H[8];
            const P2 p((H[0] * j + H[1] * i + H[2]) / w, (H[3] * j + H[4] * i + H[5]) / w);
            pts.push_back(k == 0 ? p : metrotest::Distort(p, k, c, r2));
        }
    return pts;
}

// Three views with different scale, skew and small perspective terms, so that the lines of the
// grid are not all parallel across the views.
const double kH1[9] = {40, 3, 120, -2, 38, 90, 0.0002, 0.0001, 1};
const double kH2[9] = {36, -4, 160, 5, 41, 70, -0.0003, 0.0002, 1};
const double kH3[9] = {42, 6, 100, 1, 35, 120, 0.0001, -0.0004, 1};

} // namespace

TEST(Camera, RecordDefaultsCopiesAndReport)
{
    SCameraInfo a;
    // A default-built record is all zeros.
    for (double v : a.dCamMat) EXPECT_EQ(v, 0);
    EXPECT_EQ(a.dRadDist, 0);
    EXPECT_EQ(a.ptRadCenter.x, 0);
    EXPECT_EQ(a.ptRadCenter.y, 0);
    for (int k = 0; k < 12; ++k) a.dCamMat[k] = k + 1;
    a.dRadDist = -0.25;
    a.ptRadCenter = P2(3, 4);
    SCameraInfo b(a), c;
    c = a;
    for (int k = 0; k < 12; ++k) EXPECT_EQ(c.dCamMat[k], b.dCamMat[k]);
    EXPECT_EQ(c.dRadDist, -0.25);
    EXPECT_EQ(c.ptRadCenter.y, 4);

    std::string text;
    {
        CoutCapture cap;
        SCameraInfo::PrintCamMat(a.dCamMat);
        // The setw(4) after PrintCamMat must right-align the 7 as three spaces then 7. This shows
        // that PrintCamMat restores the stream's alignment after printing.
        std::cout << std::setw(4) << 7; // alignment restored afterwards
        text = cap.Text();
    }
    const std::string f = "              "; // 14 spaces: one digit fills the field of 15
    // Each entry is left-aligned in a field of 15 and followed by a tab. A two-digit entry gets 13
    // spaces, which is f.substr(1).
    EXPECT_EQ(text, "Extrinsic camera matrix:\n"
                    "1" +
                        f + "\t2" + f + "\t3" + f + "\t4" + f + "\n" + "5" + f + "\t6" + f + "\t7" + f +
                        "\t8" + f + "\n" + "9" + f + "\t10" + f.substr(1) + "\t11" + f.substr(1) + "\t12" +
                        f.substr(1) + "\n   7");
}

TEST(Camera, DistortionModelAndR2)
{
    // R2 is the squared half-diagonal, ((w-1)^2 + (h-1)^2) / 4.
    EXPECT_DOUBLE_EQ(RadialNormR2(640, 480), (639.0 * 639 + 479.0 * 479) / 4);
    // Formed in 64 bits: no overflow for large images.
    EXPECT_DOUBLE_EQ(RadialNormR2(60000, 60000), 2.0 * 59999.0 * 59999.0 / 4);
    const P2 p(110, 50), c(100, 50);
    // The correction moves p by k * (r^2 / R2) * (p - c). Here r = 10 and R2 = 100, so the shift
    // is 0.5 * 1 * 10 = 5 along x, and y is unchanged.
    const P2 q = CorrRadialDistPt(p, 0.5, c, 100.0);
    EXPECT_DOUBLE_EQ(q.x, 110 + 0.5 * (100.0 / 100.0) * 10);
    EXPECT_DOUBLE_EQ(q.y, 50);
    // A zero coefficient returns the point exactly.
    const P2 z = CorrRadialDistPt(p, 0.0, c, 100.0);
    EXPECT_EQ(z.x, p.x);
}

TEST(Camera, AddImagePointsRefusals)
{
    CRadDis rd;
    const std::vector<P2> g = GridImage(5, 4, kH1, 0, P2(), 1);
    // A zero column count, a grid of only 3 points, and a grid whose points are all the same are
    // each refused, and none of them stores anything.
    EXPECT_FALSE(rd.AddImagePoints(g.data(), 0, 4));
    EXPECT_FALSE(rd.AddImagePoints(g.data(), 1, 3)); // 3 points
    const std::vector<P2> same(20, P2(5, 5));
    EXPECT_FALSE(rd.AddImagePoints(same.data(), 5, 4)); // no spread
    EXPECT_TRUE(rd.vvptImage.empty());
    EXPECT_EQ(rd.nCols, 0);
    ASSERT_TRUE(rd.AddImagePoints(g.data(), 5, 4));
    // A 5 x 4 grid gives 4 row lines followed by 5 column lines. Index 4 is the first column, and
    // its second point is g[5], which is row 1, column 0.
    EXPECT_EQ(rd.vvptLine.size(), 9u);
    EXPECT_EQ(rd.vvptLine[3].size(), 5u);   // the last row
    EXPECT_EQ(rd.vvptLine[4].size(), 4u);   // the first column
    EXPECT_EQ(rd.vvptLine[4][1].x, g[5].x); // its second point
    // Grid index 7 is row 1, column 2, stored as x = column and y = row.
    EXPECT_EQ(rd.vptGrid[7].x, 2);
    EXPECT_EQ(rd.vptGrid[7].y, 1);
    const CRadDis before = rd;
    // Once a 5 x 4 grid is held, a 4 x 5 grid is refused, and the stored lines and images stay as
    // they were.
    EXPECT_FALSE(rd.AddImagePoints(g.data(), 4, 5));
    EXPECT_EQ(rd.vvptImage.size(), before.vvptImage.size());
    EXPECT_EQ(rd.vvptLine.size(), before.vvptLine.size());
    rd.Clear();
    EXPECT_EQ(rd.nCols, 0);
    EXPECT_TRUE(rd.vptGrid.empty());
    // After Clear there is no data, so the error is 0.
    EXPECT_EQ(rd.GetError(0.1, 100), 0.0);
}

TEST(Camera, EstimateRefusalsAndSmallGrids)
{
    CRadDis rd;
    EXPECT_FALSE(rd.Estimate(640, 480)); // no image
    const std::vector<P2> g = GridImage(2, 3, kH1, 0, P2(), 1);
    ASSERT_TRUE(rd.AddImagePoints(g.data(), 2, 3));
    CoutCapture cap;
    EXPECT_FALSE(rd.Estimate(640, 480)); // six points: no fundamental matrix
    // The zero width is refused as well, and no failure prints anything.
    EXPECT_FALSE(rd.Estimate(0, 480));
    EXPECT_EQ(cap.Text(), "");

    // R2 = 0 (a 1 x 1 image): the coefficient cannot be fitted.
    CRadDis one;
    const std::vector<P2> g5 = GridImage(5, 5, kH1, 0, P2(), 1);
    ASSERT_TRUE(one.AddImagePoints(g5.data(), 5, 5));
    one.dRadDist = 0.5;
    // RadialNormR2(1, 1) is (0 + 0) / 4 = 0. The coefficient is then refused and the old value 0.5
    // is kept. The static line pointer is null again afterwards.
    EXPECT_FALSE(one.CalcRadialDist(1, 1));
    EXPECT_EQ(one.dRadDist, 0.5);
    EXPECT_EQ(CRadDis::s_pvvpt, nullptr);
}

TEST(Camera, UndistortedGridGivesZeroCoefficient)
{
    CRadDis rd;
    for (const double* H : {kH1, kH2, kH3}) {
        const std::vector<P2> g = GridImage(5, 5, H, 0, P2(), 1);
        ASSERT_TRUE(rd.AddImagePoints(g.data(), 5, 5));
    }
    CoutCapture cap;
    ASSERT_TRUE(rd.Estimate(640, 480));
    EXPECT_NEAR(rd.dRadDist, 0.0, 1e-6);
    // The report begins with "Radial distortion: ".
    EXPECT_EQ(cap.Text().rfind("Radial distortion: ", 0), 0u);
    EXPECT_EQ(CRadDis::s_pvvpt, nullptr);
}

TEST(Camera, DistortedGridRecoversCoefficientAndCentre)
{
    const P2 c(330, 250);
    const double k = -0.08;
    const double r2 = RadialNormR2(640, 480);
    CRadDis rd;
    for (const double* H : {kH1, kH2, kH3}) {
        // A 9 x 7 grid per view is distorted with k = -0.08 about (330, 250), normalised by the R2
        // of a 640 x 480 image.
        const std::vector<P2> g = GridImage(9, 7, H, k, c, r2);
        ASSERT_TRUE(rd.AddImagePoints(g.data(), 9, 7));
    }
    CoutCapture cap;
    ASSERT_TRUE(rd.Estimate(640, 480));
    EXPECT_NEAR(rd.ptRadCenter.x, c.x, 2.0);
    EXPECT_NEAR(rd.ptRadCenter.y, c.y, 2.0);
    EXPECT_NEAR(rd.dRadDist, k, 0.004);
    // The straightness measure is smallest near the fitted coefficient.
    EXPECT_LT(rd.GetError(rd.dRadDist, r2), rd.GetError(0.0, r2));
    EXPECT_LT(rd.GetError(rd.dRadDist, r2), rd.GetError(2 * k, r2));
}
